// Figures of the web build, all in one run: node tests/web/bench.mjs [--no-native] [--profile]
//   1. What a phone downloads: the bytes on the wire of a first visit, served as
//      tools/web/serve.mjs serves them (brotli), file by file, and the service worker's copies.
//   2. Page load to the first drawn frame on an emulated 6 Mbit/s link with 150 ms of latency
//      (Network.emulateNetworkConditions): a first visit (nothing kept) and a second, cached one
//      (the browser's cache and the service worker), five loads each, in headless Chromium on a
//      phone's screen (844 x 390 CSS pixels at pixel ratio 3).
//   3. Main-thread time of an animation frame, menu and Game1 (the player standing), at 1x and
//      4x CPU throttling (Emulation.setCPUThrottlingRate; 4x is a mid-range phone): each frame's
//      whole callback (timed around the page's requestAnimationFrame callbacks), the game's own
//      part of it (the window's events, the input feed, `engine.frame` and the sound's sync, as
//      WindowedGame::last_frame_cost() times them, and the page's state report), and the
//      drawing, which is the rest: the scene view, the screens and the WebGL calls, drawn on
//      the CPU here (SwiftShader). Median and 95th percentile of 120 frames after 30. Beside
//      them a fixed piece of work (20,000 square roots in JavaScript) timed in every frame: its
//      spread is the machine's and the throttle's, not the game's.
//   4. Game1's undrawn frames part by part, in the page (?scene=Game1&fast) and natively
//      (bench/frontend_bench's BM_WindowedUndrawnFrames, the same front end on SDL's offscreen
//      driver), each counted by the game's FrameCostLog (the same 2,400 frames after the same
//      120), five runs a side; the browser as a phone runs the page and with V8's optimising
//      compiler on all code from the start. --no-native leaves this part out.
// The page is served cross-origin isolated (COOP/COEP), so its clock steps by 5 µs, not 100 µs.
// REDLIGHT_WEB_DIR and REDLIGHT_CHROMIUM as for the browser tests; REDLIGHT_FRONTEND_BENCH
// (default build/default/bench/frontend_bench) the native benchmark.
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {fileURLToPath} from "node:url";
import puppeteer from "puppeteer-core";
import {createServer} from "../../tools/web/serve.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const webDir = process.env.REDLIGHT_WEB_DIR || path.join(repo, "build/web");
const nativeBench = process.env.REDLIGHT_FRONTEND_BENCH || path.join(repo, "build/default/bench/frontend_bench");
const withNative = !process.argv.includes("--no-native");
// --profile: a CPU profile of the page over Game1's counted frames at 4x, its self time ranked by
// function (a build linked with --profiling-funcs names the WebAssembly's functions).
const profile = process.argv.includes("--profile");
const profiles = [];
const sorted = (xs) => [...xs].sort((a, b) => a - b);
const median = (xs) => sorted(xs)[Math.floor(xs.length / 2)];
const p95 = (xs) => sorted(xs)[Math.min(xs.length - 1, Math.ceil(xs.length * 0.95) - 1)];
const phone = {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
               isLandscape: true};
const link = {offline: false, latency: 150, downloadThroughput: 6e6 / 8, uploadThroughput: 1e6 / 8};
const noLink = {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1};

const server = createServer(webDir, {isolated: true});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const origin = `http://127.0.0.1:${server.address().port}`;
const launch = (extra = []) => puppeteer.launch({
  executablePath: process.env.REDLIGHT_CHROMIUM || "/usr/bin/chromium", headless: true,
  protocolTimeout: 600000,
  args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio", ...extra,
         ...(process.getuid() === 0 ? ["--no-sandbox"] : [])]});

async function newPage(context) {
  const page = await context.newPage();
  await page.emulate({viewport: phone, userAgent: await context.browser().userAgent()});
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  return {page, cdp};
}
async function waitFor(page, check) {
  for (;;) {
    const s = await page.evaluate(() => window.redlight);
    if (s && s.error) throw new Error(s.error);
    if (s && check(s)) return s;
    await new Promise((r) => setTimeout(r, 10));
  }
}

const browser = await launch();

// 1 and 2: loads on the slow link. A fresh context is a first visit; the same page loaded again
// is a cached one (the second of each pair also finds the service worker in charge).
const first = [], cached = [], firstBytes = [], cachedBytes = [], wire = new Map();
let workerBytes = 0;
for (let i = 0; i < 5; ++i) {
  const context = await browser.createBrowserContext();
  const {page, cdp} = await newPage(context);
  await cdp.send("Network.emulateNetworkConditions", link);
  const sizes = new Map();
  cdp.on("Network.responseReceived", (e) => sizes.set(e.requestId, e.response.url));
  cdp.on("Network.loadingFinished", (e) => {
    const url = sizes.get(e.requestId);
    if (i !== 0 || !url) return;
    const name = path.basename(new URL(url).pathname) || "index.html";
    wire.set(name, (wire.get(name) || 0) + e.encodedDataLength);
  });
  await page.goto(`${origin}/`);
  const s1 = await waitFor(page, (s) => s.firstFrameMs !== null);
  first.push(s1.firstFrameMs);
  firstBytes.push(s1.loadedMs);
  await waitFor(page, (s) => s.offlineReady);
  if (i === 0) {
    // What the service worker fetched to keep (from the browser's cache, mostly).
    const workers = await browser.targets().filter((t) => t.type() === "service_worker");
    for (const t of workers) {
      const w = await t.worker();
      if (w) workerBytes += await w.evaluate(async () => {
        let n = 0;
        for (const key of await caches.keys())
          for (const r of await (await caches.open(key)).matchAll()) n += (await r.arrayBuffer()).byteLength;
        return n;
      });
    }
  }
  await page.reload();
  const s2 = await waitFor(page, (s) => s.firstFrameMs !== null);
  cached.push(s2.firstFrameMs);
  cachedBytes.push(s2.loadedMs);
  await context.close();
}

// 3: frames in play at the display's pace.
async function frames(query, rate) {
  const context = await browser.createBrowserContext();
  const {page, cdp} = await newPage(context);
  // Every animation frame callback timed whole; the game's own part as the page reports it.
  await page.evaluateOnNewDocument(() => {
    window.frameSamples = [];
    const raf = window.requestAnimationFrame.bind(window);
    // A fixed piece of work timed in every frame beside the game's: the same amount of
    // computing each time, so what its time spreads by is the machine's (and the throttle's)
    // doing, not the work's.
    const fixed = () => {
      const start = performance.now();
      let x = 0;
      for (let i = 1; i <= 20000; ++i) x += Math.sqrt(i);
      window.fixedSink = x;
      return performance.now() - start;
    };
    window.requestAnimationFrame = (callback) => raf((t) => {
      const r = window.redlight;
      const before = r ? r.reportMs || 0 : 0;
      const start = performance.now();
      callback(t);
      const total = performance.now() - start;
      const control = fixed();
      if (r && r.firstFrameMs !== null && r.frameParts) {
        const [events, input, engine, after] = r.frameParts;
        const report = (r.reportMs || 0) - before;
        window.frameSamples.push({total, game: events + input + engine + after + report,
                                  events, input, engine, after, report, control});
      }
    });
  });
  await page.goto(`${origin}/${query}`);
  await waitFor(page, (s) => s.firstFrameMs !== null);
  await cdp.send("Emulation.setCPUThrottlingRate", {rate});
  await page.evaluate(() => { window.frameSamples.length = 0; });
  const profiled = profile && rate === 4 && query.includes("Game1");
  if (profiled) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", {interval: 200});
    await page.waitForFunction(() => window.frameSamples.length >= 30, {timeout: 0, polling: 200});
    await cdp.send("Profiler.start");
  }
  await page.waitForFunction(() => window.frameSamples.length >= 150, {timeout: 0, polling: 200});
  if (profiled) profiles.push((await cdp.send("Profiler.stop")).profile);
  const samples = (await page.evaluate(() => window.frameSamples)).slice(30, 150);
  await context.close();
  const of = (k) => samples.map((s) => (k === "draw" ? s.total - s.game : s[k]));
  return Object.fromEntries(["total", "game", "draw", "events", "input", "engine", "after", "report", "control"]
                                .map((k) => [k, [median(of(k)), p95(of(k))]]));
}
const play = {};
for (const [name, query] of [["menu", ""], ["Game1", "?scene=Game1"]])
  for (const rate of [1, 4]) play[`${name} ${rate}x`] = await frames(query, rate);

// 4: undrawn frames against native.
async function undrawn(extra) {
  const b = extra ? await launch(extra) : browser;
  const runs = [];
  for (let i = 0; i < 5; ++i) {
    const context = await b.createBrowserContext();
    const {page} = await newPage(context);
    await page.goto(`${origin}/?scene=Game1&fast`);
    const s = await waitFor(page, (s) => s.costs !== null);
    if (!(await page.evaluate(() => crossOriginIsolated))) throw new Error("the page is not isolated");
    runs.push(s.costs);
    await context.close();
  }
  if (extra) await b.close();
  return runs;
}
let shipped, optimised, native;
if (withNative) {
  shipped = await undrawn(null);
  optimised = await undrawn(["--js-flags=--no-liftoff --no-wasm-lazy-compilation"]);
  const out = execFileSync(nativeBench, ["--benchmark_filter=BM_WindowedUndrawnFrames", "--benchmark_format=json"],
                           {env: {...process.env, REDLIGHT_ASSETS: path.join(repo, "assets")},
                            stdio: ["ignore", "pipe", "ignore"], maxBuffer: 1 << 24});
  native = JSON.parse(out.toString()).benchmarks.filter((b) => b.run_type === "iteration");
  if (native.length === 0) throw new Error(`${nativeBench} ran no BM_WindowedUndrawnFrames`);
}
await browser.close();
server.close();

const ms = (xs) => xs.map((x) => x.toFixed(0)).join(", ");
console.log("1. bytes on the wire, first visit (brotli where asked):");
let total = 0;
for (const [name, bytes] of [...wire].sort((a, b) => b[1] - a[1])) {
  total += bytes;
  console.log(`   ${name.padEnd(28)} ${String(bytes).padStart(9)} B`);
}
console.log(`   all                          ${String(total).padStart(9)} B = ${(total / 1e6).toFixed(2)} MB` +
            `  (goal under 1.5 MB; the service worker then keeps ${(workerBytes / 1e6).toFixed(2)} MB ` +
            "of files, fetched from the browser's cache)");
console.log("2. load to the first drawn frame, 6 Mbit/s and 150 ms:");
console.log(`   first visit  median ${median(first).toFixed(0)} ms   (${ms(first)}); every byte in at ${median(firstBytes).toFixed(0)} ms`);
console.log(`   cached       median ${median(cached).toFixed(0)} ms   (${ms(cached)}); every byte in at ${median(cachedBytes).toFixed(0)} ms`);
console.log("3. main-thread time of an animation frame, ms (median / p95 of 120 frames):");
console.log("   case         whole frame      game's own       drawing          fixed work       | events, input, engine.frame, after it, the page's report");
const f = ([a, b]) => `${a.toFixed(2).padStart(6)} / ${b.toFixed(2).padStart(6)}`;
for (const [name, r] of Object.entries(play))
  console.log(`   ${name.padEnd(12)} ${f(r.total)}  ${f(r.game)}  ${f(r.draw)}  ${f(r.control)}  | ` +
              ["events", "input", "engine", "after", "report"].map((k) => f(r[k])).join(", "));
for (const p of profiles) {
  // Self time by function: each sample's time goes to the function on top of its stack.
  const byId = new Map(p.nodes.map((n) => [n.id, n]));
  const self = new Map();
  let all = 0;
  p.samples.forEach((id, i) => {
    const dt = (p.timeDeltas[i] || 0) / 1000;
    const {functionName, url} = byId.get(id).callFrame;
    const name = functionName || (url ? `(anonymous ${path.basename(url)})` : "(no name)");
    self.set(name, (self.get(name) || 0) + dt);
    all += dt;
  });
  console.log(`   profile of Game1 at 4x: ${all.toFixed(0)} ms sampled over 120 frames; self time, ms a frame:`);
  for (const [name, ms] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25))
    console.log(`     ${(ms / 120).toFixed(3).padStart(7)}  ${(100 * ms / all).toFixed(1).padStart(5)} %  ${name.slice(0, 90)}`);
}
if (withNative) {
  const fmt = (x) => x.toFixed(1).padStart(6);
  const web = (runs, part) => ["block_median", "mean", "p99"].map((k) => median(runs.map((c) => c[part][k])));
  const nat = (part) => ["us", "mean_us", "p99_us"].map((k) => median(native.map((b) => b[`${part}_${k}`] ?? NaN)));
  console.log("4. Game1 undrawn, µs a frame (median block, mean, p99 of a frame)");
  console.log("   part      browser as shipped     browser optimised      native                 ratio (shipped, optimised)");
  for (const part of ["engine", "rest", "events", "input", "after"]) {
    const a = web(shipped, part), b = web(optimised, part), n = nat(part);
    console.log(`   ${part.padEnd(9)} ${a.map(fmt).join("")}   ${b.map(fmt).join("")}   ${n.map(fmt).join("")}   ` +
                `${(a[0] / n[0]).toFixed(2)}x ${(b[0] / n[0]).toFixed(2)}x`);
  }
}
const files = fs.readdirSync(webDir).filter((n) => /^redlight\.[0-9a-f]{12}\.(js|wasm|data)$/.test(n));
for (const n of files) {
  const raw = fs.statSync(path.join(webDir, n)).size;
  const br = fs.existsSync(path.join(webDir, n + ".br")) ? fs.statSync(path.join(webDir, n + ".br")).size : raw;
  console.log(`   ${n.padEnd(28)} ${String(raw).padStart(9)} B raw, ${String(br).padStart(9)} B brotli`);
}
