// The game's icons, drawn here rather than kept as pictures: the red light over the field and its
// red finish line, at dusk. PNGs of any size (the installed app's icons, the home-screen icon)
// and favicon.ico (its 16, 32 and 48 px pictures as PNGs inside the ICO container).
//
//   node tools/web/icons.mjs OUT_DIR     writes them all into OUT_DIR (the packager does this)
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import {fileURLToPath} from "node:url";

const mix = (a, b, t) => a.map((x, i) => x + (b[i] - x) * t);
const smooth = (e0, e1, x) => {
  const t = Math.min(1, Math.max(0, (x - e0) / (e1 - e0)));
  return t * t * (3 - 2 * t);
};

// The picture at (u, v), both 0..1 from the top left, as [r, g, b] 0..1. `full`: drawn to the
// edges (a maskable icon, which the system crops to its own shape); otherwise the picture sits
// on a rounded square and the corners are clear.
function shade(u, v, full) {
  const horizon = 0.56;
  let c;
  if (v < horizon) {
    // Dusk: deep blue overhead into a warm glow at the horizon.
    c = mix([0.07, 0.09, 0.2], [0.95, 0.52, 0.3], Math.pow(v / horizon, 1.6));
  } else {
    // The field in perspective: bands that narrow toward the horizon, darker far off.
    const depth = (v - horizon) / (1 - horizon);
    const band = Math.floor(3.2 / (depth + 0.08)) % 2;
    c = band ? [0.2, 0.55, 0.22] : [0.16, 0.47, 0.19];
    c = mix([0.32, 0.42, 0.3], c, smooth(0, 0.35, depth));
    // The red finish line across the field.
    const line = 0.7;
    if (Math.abs(v - line) < 0.028) c = [0.86, 0.1, 0.12];
    // The lanes' white edges, meeting toward the horizon.
    const x = (u - 0.5) / (0.25 + 0.75 * depth);
    if (Math.abs(Math.abs(x) - 0.62) < 0.018 / (0.25 + 0.75 * depth)) c = mix(c, [0.95, 0.95, 0.9], 0.8);
  }
  // The red light: a glowing disc above the field, a ring of light round it.
  const dx = u - 0.5, dy = v - 0.33, r = Math.hypot(dx, dy);
  const glow = Math.exp(-Math.pow(Math.max(0, r - 0.19) / 0.09, 2));
  c = mix(c, [1, 0.25, 0.2], 0.55 * glow);
  if (r < 0.2) {
    const lit = 1 - 0.35 * smooth(0, 0.2, Math.hypot(dx + 0.05, dy + 0.06));
    c = mix([0.55, 0.02, 0.04], [1, 0.2, 0.16], lit);
  }
  if (Math.abs(r - 0.2) < 0.012) c = [0.25, 0.02, 0.03];
  if (full) return [...c, 1];
  // The rounded square for plain icons and the favicon.
  const q = [Math.max(0, Math.abs(u - 0.5) - 0.32), Math.max(0, Math.abs(v - 0.5) - 0.32)];
  const outside = Math.hypot(q[0], q[1]) - 0.16;
  return [...c, outside > 0 ? 0 : 1];
}

// RGBA pixels of a `size` square, each pixel the mean of 4 x 4 samples.
function render(size, full) {
  const px = Buffer.alloc(size * size * 4);
  const n = 4;
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      const sum = [0, 0, 0, 0];
      for (let j = 0; j < n; ++j) {
        for (let i = 0; i < n; ++i) {
          const s = shade((x + (i + 0.5) / n) / size, (y + (j + 0.5) / n) / size, full);
          for (let k = 0; k < 3; ++k) sum[k] += s[k] * s[3];
          sum[3] += s[3];
        }
      }
      const o = (y * size + x) * 4, a = sum[3] / (n * n);
      for (let k = 0; k < 3; ++k) px[o + k] = Math.round(255 * (sum[3] > 0 ? sum[k] / sum[3] : 0));
      px[o + 3] = Math.round(255 * a);
    }
  }
  return px;
}

const crcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buffer) {
  let c = 0xffffffff;
  for (const b of buffer) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// The icon as an 8-bit RGBA PNG.
export function iconPng(size, {full = false} = {}) {
  const px = render(size, full);
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; ++y) px.copy(raw, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8;  // bits per channel
  ihdr[9] = 6;  // RGBA
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr),
                        chunk("IDAT", zlib.deflateSync(raw, {level: 9})), chunk("IEND", Buffer.alloc(0))]);
}

// An ICO file holding PNG pictures of the given sizes.
export function faviconIco(sizes = [16, 32, 48]) {
  const pngs = sizes.map((s) => iconPng(s));
  const head = Buffer.alloc(6 + 16 * sizes.length);
  head.writeUInt16LE(1, 2);  // an icon
  head.writeUInt16LE(sizes.length, 4);
  let offset = head.length;
  sizes.forEach((s, i) => {
    const e = 6 + 16 * i;
    head[e] = s;
    head[e + 1] = s;
    head.writeUInt16LE(1, e + 4);   // planes
    head.writeUInt16LE(32, e + 6);  // bits per pixel
    head.writeUInt32LE(pngs[i].length, e + 8);
    head.writeUInt32LE(offset, e + 12);
    offset += pngs[i].length;
  });
  return Buffer.concat([head, ...pngs]);
}

// Every icon the page and its manifest name, by file name.
export function allIcons() {
  return {
    "icon-192.png": iconPng(192),
    "icon-512.png": iconPng(512),
    "icon-maskable-512.png": iconPng(512, {full: true}),
    "apple-touch-icon.png": iconPng(180, {full: true}),
    "favicon.ico": faviconIco(),
  };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const out = process.argv[2];
  if (!out) {
    console.error("usage: node tools/web/icons.mjs OUT_DIR");
    process.exit(2);
  }
  fs.mkdirSync(out, {recursive: true});
  for (const [name, data] of Object.entries(allIcons())) fs.writeFileSync(path.join(out, name), data);
}
