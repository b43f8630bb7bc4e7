// The page's server (tools/web/serve.mjs) on a small folder of its own: precompressed copies when
// the browser asks for them, a year's cache for content-hashed names and none for the rest, and
// nothing outside the folder, however the path is spelt.
import {after, before, test} from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import {createServer} from "../../tools/web/serve.mjs";

let dir, server, port;
before(async () => {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), "redlight-serve-"));
  dir = path.join(top, "site");
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(top, "secret.txt"), "not for the web");
  fs.symlinkSync(path.join(top, "secret.txt"), path.join(dir, "link.txt"));
  fs.writeFileSync(path.join(dir, "index.html"), "<!doctype html>page");
  const wasm = Buffer.alloc(4096, 7);
  fs.writeFileSync(path.join(dir, "redlight.0123456789ab.wasm"), wasm);
  fs.writeFileSync(path.join(dir, "redlight.0123456789ab.wasm.br"), zlib.brotliCompressSync(wasm));
  fs.writeFileSync(path.join(dir, "redlight.0123456789ab.wasm.gz"), zlib.gzipSync(wasm));
  server = createServer(dir);
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  port = server.address().port;
});
after(() => {
  server.close();
  fs.rmSync(path.dirname(dir), {recursive: true, force: true});
});

// A raw request (the path exactly as given, no client-side clean-up of dots).
function get(urlPath, headers = {}, method = "GET") {
  return new Promise((resolve, reject) => {
    const req = http.request({host: "127.0.0.1", port, path: urlPath, method, headers}, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolve({status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks)}));
    });
    req.on("error", reject);
    req.end();
  });
}

test("each file in the encoding the browser asks for, with its type and cache lifetime", async () => {
  const cases = [
    // path, Accept-Encoding, encoding sent, Cache-Control
    ["/redlight.0123456789ab.wasm", "gzip, deflate, br", "br", "public, max-age=31536000, immutable"],
    ["/redlight.0123456789ab.wasm", "gzip", "gzip", "public, max-age=31536000, immutable"],
    ["/redlight.0123456789ab.wasm", "br;q=0, gzip", "gzip", "public, max-age=31536000, immutable"],
    ["/redlight.0123456789ab.wasm", "", undefined, "public, max-age=31536000, immutable"],
    ["/", "br", undefined, "no-cache"],
    ["/index.html", "gzip", undefined, "no-cache"],
  ];
  for (const [p, accept, encoding, cache] of cases) {
    const r = await get(p, {"Accept-Encoding": accept});
    assert.equal(r.status, 200, `${p} (${accept})`);
    assert.equal(r.headers["content-encoding"], encoding, `${p} (${accept})`);
    assert.equal(r.headers["cache-control"], cache, p);
    assert.equal(r.headers["vary"], "Accept-Encoding");
    assert.equal(Number(r.headers["content-length"]), r.body.length);
    const body = encoding === "br" ? zlib.brotliDecompressSync(r.body)
               : encoding === "gzip" ? zlib.gunzipSync(r.body) : r.body;
    if (p.endsWith(".wasm")) {
      assert.equal(r.headers["content-type"], "application/wasm");
      assert.deepEqual(body, Buffer.alloc(4096, 7));
    } else {
      assert.match(r.headers["content-type"], /^text\/html/);
    }
  }
  const head = await get("/index.html", {}, "HEAD");
  assert.equal(head.status, 200);
  assert.equal(head.body.length, 0);
  assert.equal((await get("/index.html", {}, "POST")).status, 405);
});

test("nothing outside the folder, however the path is spelt", async () => {
  for (const p of ["/../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt", "/%2e%2e%2fsecret.txt",
                   "//../secret.txt", "/link.txt", "/nothing.js", "/index.html%00.png", "/%zz"]) {
    const r = await get(p);
    assert.equal(r.status, 404, p);
    assert.ok(!r.body.toString().includes("not for the web"), p);
  }
});
