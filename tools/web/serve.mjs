// Serves the built page (build/web/) as a static host should: each file precompressed (brotli or
// gzip, whichever the browser asks for and the folder holds beside it), the content-hashed files
// cached for a year, the page, its service worker and its manifest revalidated every time.
// `make serve-web`, the browser tests and the browser benchmark all serve through this.
//
//   node tools/web/serve.mjs [--dir build/web] [--host 0.0.0.0] [--port 8080] [--isolated]
//
// --isolated adds the cross-origin isolation headers (COOP/COEP) that give the page a finer clock
// (the benchmark). Only GET and HEAD of files inside the folder are answered; anything else is
// 404 or 405, and a path that would leave the folder is refused before the disk is touched.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import {fileURLToPath} from "node:url";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".json": "application/json",
};

// Content-hashed names (redlight.0123456789ab.wasm) never change content: a year, immutable.
const hashed = /\.[0-9a-f]{12}\.[a-z]+$/;

export function cacheControl(name) {
  if (hashed.test(name)) return "public, max-age=31536000, immutable";
  if (name.endsWith(".png") || name.endsWith(".ico")) return "public, max-age=86400";
  return "no-cache";  // the page, sw.js, the manifest: always asked for again
}

// The encodings the request accepts (q=0 refuses one).
function accepted(header) {
  const out = new Set();
  for (const part of String(header || "").split(",")) {
    const [name, ...params] = part.trim().toLowerCase().split(";");
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    if (name && !(q && Number(q.slice(2)) === 0)) out.add(name);
  }
  return out;
}

// The file under `root` that `urlPath` names, or null when it names none (or leaves the folder).
function resolve(root, urlPath) {
  let name;
  try {
    name = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (name.includes("\0")) return null;
  if (name.endsWith("/")) name += "index.html";
  const file = path.resolve(root, "." + path.posix.normalize("/" + name));
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  return file;
}

function isFile(file) {
  try {
    return fs.statSync(file).isFile();
  } catch {
    return false;
  }
}

// An http.Server for `dir`; `log` gets one line per request when given.
export function createServer(dir, {isolated = false, log = null} = {}) {
  const root = fs.realpathSync(dir);
  return http.createServer((req, res) => {
    const url = new URL(req.url, "http://localhost");
    const done = (status, headers = {}) => {
      res.writeHead(status, headers).end();
      if (log) log(`${status} ${req.method} ${url.pathname}`);
    };
    if (req.method !== "GET" && req.method !== "HEAD") return done(405, {Allow: "GET, HEAD"});
    const file = resolve(root, url.pathname);
    if (!file || !isFile(file)) return done(404);
    // A link pointing out of the folder is not served either.
    let real;
    try {
      real = fs.realpathSync(file);
    } catch {
      return done(404);
    }
    if (!real.startsWith(root + path.sep)) return done(404);
    const name = path.basename(file);
    const headers = {
      "Content-Type": types[path.extname(name)] || "application/octet-stream",
      "Cache-Control": cacheControl(name),
      "X-Content-Type-Options": "nosniff",
      "Vary": "Accept-Encoding",
    };
    if (isolated) {
      headers["Cross-Origin-Opener-Policy"] = "same-origin";
      headers["Cross-Origin-Embedder-Policy"] = "require-corp";
    }
    let body = real;
    const wants = accepted(req.headers["accept-encoding"]);
    for (const [encoding, suffix] of [["br", ".br"], ["gzip", ".gz"]]) {
      if (wants.has(encoding) && isFile(real + suffix)) {
        headers["Content-Encoding"] = encoding;
        body = real + suffix;
        break;
      }
    }
    headers["Content-Length"] = fs.statSync(body).size;
    res.writeHead(200, headers);
    if (log) log(`200 ${req.method} ${url.pathname}${headers["Content-Encoding"] ? " " + headers["Content-Encoding"] : ""}`);
    if (req.method === "HEAD") return res.end();
    fs.createReadStream(body).pipe(res);
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const opt = {dir: "build/web", host: "0.0.0.0", port: "8080", isolated: false};
  for (let i = 0; i < args.length; ++i) {
    const a = args[i];
    if (a === "--isolated") opt.isolated = true;
    else if (["--dir", "--host", "--port"].includes(a) && i + 1 < args.length) opt[a.slice(2)] = args[++i];
    else {
      console.error(`serve.mjs: unknown argument ${JSON.stringify(a)} ` +
                    "(--dir DIR --host HOST --port PORT --isolated)");
      process.exit(2);
    }
  }
  const port = Number(opt.port);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`serve.mjs: --port ${JSON.stringify(opt.port)} is not a port number (0 to 65535)`);
    process.exit(2);
  }
  if (!isFile(path.join(opt.dir, "index.html"))) {
    console.error(`serve.mjs: ${opt.dir}/index.html is missing: run make web`);
    process.exit(1);
  }
  const server = createServer(opt.dir, {isolated: opt.isolated});
  server.on("error", (e) => {
    console.error(`serve.mjs: ${e.message}`);
    process.exit(1);
  });
  server.listen(port, opt.host, () => {
    const a = server.address();
    console.log(`serving ${opt.dir} on http://${a.address}:${a.port}/`);
  });
}
