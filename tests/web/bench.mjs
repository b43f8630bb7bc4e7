// Figures of the web build, against the native one: node tests/web/bench.mjs
//   - Game1's frame: the game's step without drawing, in the browser (?scene=Game1&fast, the
//     player standing) and natively headless (the same level, the same 1/60 s steps), each the
//     median of five runs of 2,400 frames;
//   - page load to the first drawn frame and to the menu taking taps, in headless Chromium on
//     a phone's screen (median of five loads);
//   - the bytes a phone downloads: every file the page loads, raw and gzip-compressed.
// REDLIGHT_WEB_DIR, REDLIGHT_EXE and REDLIGHT_CHROMIUM as for the browser tests.
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import {fileURLToPath} from "node:url";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const webDir = process.env.REDLIGHT_WEB_DIR || path.join(repo, "build/web");
const exe = process.env.REDLIGHT_EXE || path.join(repo, "build/default/src/redlight");
const files = ["index.html", "redlight.js", "redlight.wasm", "redlight.data"];
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = http.createServer((req, res) => {
  const name = new URL(req.url, "http://localhost").pathname.replace(/^\/+/, "") || "index.html";
  if (!files.includes(name)) return res.writeHead(404).end();
  const types = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm"};
  res.writeHead(200, {"Content-Type": types[path.extname(name)] || "application/octet-stream"});
  fs.createReadStream(path.join(webDir, name)).pipe(res);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const origin = `http://127.0.0.1:${server.address().port}`;
const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio"];
if (process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({executablePath: process.env.REDLIGHT_CHROMIUM || "/usr/bin/chromium",
                                        headless: true, args});

async function open(query) {
  const page = await browser.newPage();
  await page.emulate({viewport: {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true,
                                 hasTouch: true, isLandscape: true},
                      userAgent: await browser.userAgent()});
  await page.goto(`${origin}/${query}`);
  return page;
}
async function waitFor(page, check) {
  for (;;) {
    const s = await page.evaluate(() => window.redlight);
    if (s.error) throw new Error(s.error);
    if (check(s)) return s;
    await new Promise((r) => setTimeout(r, 20));
  }
}

const frames = 2400;
const browserFrame = [], nativeFrame = [], firstFrame = [], menuReady = [];
for (let i = 0; i < 5; ++i) {
  const page = await open("?scene=Game1&fast");
  const s = await waitFor(page, (s) => s.steps >= frames);
  browserFrame.push(s.stepMs / s.steps);
  await page.close();
  // Natively: the same level and steps, the load taken out by a run of one second.
  const wall = (seconds) => {
    const t0 = performance.now();
    execFileSync(exe, ["--headless", "--scene", "Game1", "--seconds", String(seconds)],
                 {env: {...process.env, REDLIGHT_ASSETS: path.join(repo, "assets")}, stdio: "ignore"});
    return performance.now() - t0;
  };
  nativeFrame.push((wall(1 + frames / 60) - wall(1)) / frames);
  const menu = await open("");
  const m = await waitFor(menu, (s) => s.menuReadyMs !== null);
  firstFrame.push(m.firstFrameMs);
  menuReady.push(m.menuReadyMs);
  await menu.close();
}
await browser.close();
server.close();

const us = (ms) => (ms * 1000).toFixed(0) + " µs";
console.log(`Game1 frame, browser:  ${us(median(browserFrame))}   (runs: ${browserFrame.map(us).join(", ")})`);
console.log(`Game1 frame, native:   ${us(median(nativeFrame))}   (runs: ${nativeFrame.map(us).join(", ")})`);
console.log(`ratio:                 ${(median(browserFrame) / median(nativeFrame)).toFixed(2)}x`);
console.log(`load to first frame:   ${median(firstFrame).toFixed(0)} ms   (${firstFrame.map((x) => x.toFixed(0)).join(", ")})`);
console.log(`load to menu taking taps: ${median(menuReady).toFixed(0)} ms`);
let raw = 0, gz = 0;
for (const f of files) {
  const data = fs.readFileSync(path.join(webDir, f));
  const z = zlib.gzipSync(data, {level: 9}).length;
  raw += data.length;
  gz += z;
  console.log(`  ${f.padEnd(14)} ${String(data.length).padStart(9)} B   gzip ${String(z).padStart(9)} B`);
}
console.log(`download:              ${(raw / 1048576).toFixed(2)} MiB raw, ${(gz / 1048576).toFixed(2)} MiB gzip`);
