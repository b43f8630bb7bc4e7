"""PNG pictures as rows of RGB bytes, read and written with the standard library alone (zlib):
enough for the game's own captures (8-bit RGB or RGBA, not interlaced)."""
import struct
import zlib


class Picture:
    def __init__(self, width, height, rgb=None):
        self.width, self.height = width, height
        self.rgb = rgb if rgb is not None else bytearray(width * height * 3)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB or RGBA, not interlaced")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    out = Picture(width, height)
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif kind == 4:
                line[i] = (line[i] + _paeth(a, b, c)) & 255
        prev = line
        row = out.rgb
        base = y * width * 3
        if channels == 3:
            row[base:base + width * 3] = line
        else:
            for x in range(width):
                row[base + x * 3:base + x * 3 + 3] = line[x * 4:x * 4 + 3]
    return out


def write(path, picture):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    w, h = picture.width, picture.height
    raw = b"".join(b"\x00" + bytes(picture.rgb[y * w * 3:(y + 1) * w * 3]) for y in range(h))
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def montage(pictures, columns, gap=4, background=(255, 255, 255)):
    """The pictures in rows of `columns`, each cell the size of the largest."""
    cw = max(p.width for p in pictures)
    ch = max(p.height for p in pictures)
    rows = (len(pictures) + columns - 1) // columns
    out = Picture(columns * cw + (columns - 1) * gap, rows * ch + (rows - 1) * gap)
    out.rgb[:] = bytes(background) * (out.width * out.height)
    for k, p in enumerate(pictures):
        ox, oy = (k % columns) * (cw + gap), (k // columns) * (ch + gap)
        for y in range(p.height):
            d = ((oy + y) * out.width + ox) * 3
            out.rgb[d:d + p.width * 3] = p.rgb[y * p.width * 3:(y + 1) * p.width * 3]
    return out
