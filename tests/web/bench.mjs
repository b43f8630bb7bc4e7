// Figures of the web build, against the native one: node tests/web/bench.mjs
//   - Game1's undrawn frames part by part, the player standing, 1/60 s steps, in the browser
//     (?scene=Game1&fast) and natively (bench/frontend_bench's BM_WindowedUndrawnFrames: the
//     same front end on SDL's offscreen driver), each counted by the game's FrameCostLog (the
//     same 2,400 frames after the same 120), five runs a side: `engine.frame` alone, and the rest
//     of the frame (the window's events, the input feed, the sound's sync). The browser runs
//     twice: as a phone runs the page, and with V8's optimising compiler on all code from the
//     start (as code that has run a while). The page is served cross-origin isolated, so its
//     clock has steps of 5 µs rather than 100 µs;
//   - the page's state report, once per animation frame, in play at the display's pace;
//   - page load to the first drawn frame and to the menu taking taps, in headless Chromium on
//     a phone's screen (median of five loads);
//   - the bytes a phone downloads: every file the page loads, raw and gzip-compressed.
// REDLIGHT_WEB_DIR and REDLIGHT_CHROMIUM as for the browser tests; REDLIGHT_FRONTEND_BENCH
// (default build/default/bench/frontend_bench) the native benchmark.
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import {fileURLToPath} from "node:url";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const webDir = process.env.REDLIGHT_WEB_DIR || path.join(repo, "build/web");
const nativeBench = process.env.REDLIGHT_FRONTEND_BENCH || path.join(repo, "build/default/bench/frontend_bench");
const files = ["index.html", "redlight.js", "redlight.wasm", "redlight.data"];
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = http.createServer((req, res) => {
  const name = new URL(req.url, "http://localhost").pathname.replace(/^\/+/, "") || "index.html";
  if (!files.includes(name)) return res.writeHead(404).end();
  const types = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm"};
  // Cross-origin isolated: the page's clock then has steps of 5 µs (else 100 µs).
  res.writeHead(200, {"Content-Type": types[path.extname(name)] || "application/octet-stream",
                      "Cross-Origin-Opener-Policy": "same-origin",
                      "Cross-Origin-Embedder-Policy": "require-corp"});
  fs.createReadStream(path.join(webDir, name)).pipe(res);
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const origin = `http://127.0.0.1:${server.address().port}`;
const launch = (extra) => puppeteer.launch({
  executablePath: process.env.REDLIGHT_CHROMIUM || "/usr/bin/chromium", headless: true,
  args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio", ...extra,
         ...(process.getuid() === 0 ? ["--no-sandbox"] : [])]});

async function open(browser, query) {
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

// Five runs of Game1's undrawn frames in one browser; with `loads`, five loads of the menu and
// five runs of Game1 played at the display's pace (the page's state report) too.
async function browserRuns(extra, loads) {
  const browser = await launch(extra);
  const runs = [];
  for (let i = 0; i < 5; ++i) {
    const page = await open(browser, "?scene=Game1&fast");
    const s = await waitFor(page, (s) => s.costs !== null);
    if (!(await page.evaluate(() => crossOriginIsolated))) throw new Error("the page is not isolated");
    runs.push(s.costs);
    await page.close();
    if (!loads) continue;
    const menu = await open(browser, "");
    const m = await waitFor(menu, (s) => s.menuReadyMs !== null);
    loads.first.push(m.firstFrameMs);
    loads.menu.push(m.menuReadyMs);
    await menu.close();
    // The page's state report in play, drawn frames at the display's pace: 20 reports after 5.
    const play = await open(browser, "?scene=Game1");
    const a = await waitFor(play, (s) => s.reports >= 5);
    const b = await waitFor(play, (s) => s.reports >= a.reports + 20);
    loads.report.push((b.reportMs - a.reportMs) / (b.reports - a.reports));
    await play.close();
  }
  await browser.close();
  return runs;
}

// As a phone runs the page: V8 starts on its baseline compiler and optimises hot code as it
// goes; ?fast plays the 42 s counted in a tenth of a second, mostly before that. And with the
// optimising compiler on every function from the start, as a page that has played a while.
const loads = {first: [], menu: [], report: []};
const shipped = await browserRuns([], loads);
const optimised = await browserRuns(["--js-flags=--no-liftoff --no-wasm-lazy-compilation"]);
server.close();

// Natively: the same front end, level, steps, frames and counting, five runs.
const out = execFileSync(nativeBench, ["--benchmark_filter=BM_WindowedUndrawnFrames",
                                       "--benchmark_format=json"],
                         {env: {...process.env, REDLIGHT_ASSETS: path.join(repo, "assets")},
                          stdio: ["ignore", "pipe", "ignore"], maxBuffer: 1 << 24});
const native = JSON.parse(out.toString()).benchmarks.filter((b) => b.run_type === "iteration");
if (native.length === 0) throw new Error(`${nativeBench} ran no BM_WindowedUndrawnFrames`);

// Per frame, µs, the median of the five runs of: each run's median one-second block, its mean,
// its 99th-percentile single frame.
const fmt = (x) => x.toFixed(1).padStart(6);
const web = (runs, part) => ["block_median", "mean", "p99"].map((k) => median(runs.map((c) => c[part][k])));
const nat = (part) => ["us", "mean_us", "p99_us"].map((k) => median(native.map((b) => b[`${part}_${k}`] ?? NaN)));
console.log("Game1 undrawn, µs a frame (median, mean, p99 of a frame)");
console.log("part      browser as shipped     browser optimised      native                 ratio (shipped, optimised)");
for (const part of ["engine", "rest", "events", "input", "after"]) {
  const a = web(shipped, part), b = web(optimised, part), n = nat(part);
  console.log(`${part.padEnd(9)} ${a.map(fmt).join("")}   ${b.map(fmt).join("")}   ${n.map(fmt).join("")}   ` +
              `${(a[0] / n[0]).toFixed(2)}x ${(b[0] / n[0]).toFixed(2)}x`);
}
const runs = (xs) => xs.map((x) => x.toFixed(1)).join(", ");
console.log(`engine.frame runs: shipped ${runs(shipped.map((c) => c.engine.block_median))}; ` +
            `optimised ${runs(optimised.map((c) => c.engine.block_median))}; ` +
            `native ${runs(native.map((b) => b.engine_us))}`);
console.log(`the page's state report, once per animation frame in play: ` +
            `${(median(loads.report) * 1000).toFixed(1)} µs   (${runs(loads.report.map((x) => x * 1000))})`);
console.log(`load to first frame:   ${median(loads.first).toFixed(0)} ms   (${runs(loads.first)})`);
console.log(`load to menu taking taps: ${median(loads.menu).toFixed(0)} ms`);
let raw = 0, gz = 0;
for (const f of files) {
  const data = fs.readFileSync(path.join(webDir, f));
  const z = zlib.gzipSync(data, {level: 9}).length;
  raw += data.length;
  gz += z;
  console.log(`  ${f.padEnd(14)} ${String(data.length).padStart(9)} B   gzip ${String(z).padStart(9)} B`);
}
console.log(`download:              ${(raw / 1048576).toFixed(2)} MiB raw, ${(gz / 1048576).toFixed(2)} MiB gzip`);
