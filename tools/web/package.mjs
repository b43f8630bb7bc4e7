// Makes the page's folder (build/web/) from what the Emscripten link wrote: the game's script,
// WebAssembly and data under content-hashed names (redlight.0123456789ab.wasm: a browser may keep
// them for ever), the page with its script inlined and those names in it, the service worker with
// the list of files to keep for offline play, the web app manifest and the icons (drawn by
// icons.mjs), and beside every file that shrinks a precompressed .br and .gz copy for the server
// to send (tools/web/serve.mjs, or any static host that serves such copies).
//
//   node tools/web/package.mjs --stage LINK_DIR --page src/app/web --out build/web
//
// LINK_DIR holds redlight.js, redlight.wasm and redlight.data; the page folder index.html,
// page.js, sw.js and manifest.webmanifest. Files of earlier builds are removed from OUT; the page
// is written last, so a server never hands out a page whose files are not there yet.
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import {allIcons} from "./icons.mjs";

function options(argv) {
  const out = {};
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i], value = argv[i + 1];
    if (!["--stage", "--page", "--out"].includes(key) || value === undefined) {
      console.error(`package.mjs: unexpected ${JSON.stringify(key)}: use --stage DIR --page DIR --out DIR`);
      process.exit(2);
    }
    out[key.slice(2)] = value;
  }
  for (const k of ["stage", "page", "out"]) {
    if (!out[k]) {
      console.error(`package.mjs: --${k} DIR is missing`);
      process.exit(2);
    }
  }
  return out;
}

const read = (file) => {
  try {
    return fs.readFileSync(file);
  } catch (e) {
    console.error(`package.mjs: cannot read ${file}: ${e.message}`);
    process.exit(1);
  }
};

// Written beside and renamed into place: a server never sends half a file.
function write(file, data) {
  const partial = `${file}.partial-${process.pid}`;
  fs.writeFileSync(partial, data);
  fs.renameSync(partial, file);
}

const hash = (data) => crypto.createHash("sha256").update(data).digest("hex").slice(0, 12);

// The .br and .gz copies of `name`, when they are smaller than it (PNGs are not worth it).
// Content-hashed files already compressed are left as they are.
function precompress(dir, name, data) {
  const kept = [];
  for (const [suffix, pack] of [
    [".br", (d) => zlib.brotliCompressSync(d, {params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: d.length}})],
    [".gz", (d) => zlib.gzipSync(d, {level: 9})],
  ]) {
    const file = path.join(dir, name + suffix);
    if (/\.[0-9a-f]{12}\./.test(name) && fs.existsSync(file)) {
      kept.push(name + suffix);
      continue;
    }
    const packed = pack(data);
    if (packed.length < data.length * 0.95) {
      write(file, packed);
      kept.push(name + suffix);
    } else if (fs.existsSync(file)) {
      fs.rmSync(file);
    }
  }
  return kept;
}

const opt = options(process.argv.slice(2));
fs.mkdirSync(opt.out, {recursive: true});

const game = {};
for (const [kind, ext] of [["js", "js"], ["wasm", "wasm"], ["data", "data"]]) {
  const data = read(path.join(opt.stage, `redlight.${ext}`));
  game[kind] = {name: `redlight.${hash(data)}.${ext}`, data};
}
const files = Object.fromEntries(Object.entries(game).map(([k, f]) => [k, {url: f.name, bytes: f.data.length}]));

const icons = allIcons();
const manifest = read(path.join(opt.page, "manifest.webmanifest"));
const pageScript = read(path.join(opt.page, "page.js")).toString()
    .replace("__REDLIGHT_FILES__", JSON.stringify(files));
const template = read(path.join(opt.page, "index.html")).toString();
if (!template.includes('<script src="page.js"></script>') || !pageScript.includes("const kFiles = {")) {
  console.error("package.mjs: index.html must load page.js and page.js must define kFiles = __REDLIGHT_FILES__");
  process.exit(1);
}
// The page's script inlined: no further round trip before the files are asked for. (A function
// as the replacement, so that "$" in the script is taken as it is.)
const page = Buffer.from(template.replace('<script src="page.js"></script>',
                                          () => `<script>\n${pageScript}</script>`));

const version = hash(Buffer.concat([game.js.data, game.wasm.data, game.data.data, page, manifest]));
const precache = ["./", game.js.name, game.wasm.name, game.data.name, "manifest.webmanifest",
                  ...Object.keys(icons)];
const worker = Buffer.from(read(path.join(opt.page, "sw.js")).toString()
    .replace("__REDLIGHT_VERSION__", version)
    .replace("__REDLIGHT_PRECACHE__", JSON.stringify(precache)));

const outputs = {
  [game.js.name]: game.js.data, [game.wasm.name]: game.wasm.data, [game.data.name]: game.data.data,
  "sw.js": worker, "manifest.webmanifest": manifest, ...icons,
};
const keep = new Set(["index.html"]);
for (const [name, data] of Object.entries(outputs)) {
  if (!/\.[0-9a-f]{12}\./.test(name) || !fs.existsSync(path.join(opt.out, name)))
    write(path.join(opt.out, name), data);
  keep.add(name);
  if (!name.endsWith(".png")) for (const c of precompress(opt.out, name, data)) keep.add(c);
}
for (const c of precompress(opt.out, "index.html", page)) keep.add(c);
write(path.join(opt.out, "index.html"), page);

// What earlier builds left: other hashed files, the unhashed names of older pages.
for (const name of fs.readdirSync(opt.out)) {
  if (keep.has(name)) continue;
  if (/^redlight\.([0-9a-f]{12}\.)?(js|wasm|data)(\.br|\.gz)?$/.test(name) || /\.partial-\d+$/.test(name))
    fs.rmSync(path.join(opt.out, name));
}
const wire = [...keep].filter((n) => n.endsWith(".br") || n.endsWith(".png") || n.endsWith(".ico"))
    .reduce((sum, n) => sum + fs.statSync(path.join(opt.out, n)).size, 0);
console.log(`package.mjs: ${opt.out}: ${game.wasm.name} and the rest, version ${version} ` +
            `(${(wire / 1048576).toFixed(2)} MiB as brotli)`);
