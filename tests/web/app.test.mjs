// The page as a phone app (tests/web/harness.mjs): installable, playable offline after one visit,
// a loading bar that counts the bytes as they come, settings kept across a reload, still and
// silent while hidden or upright, drawn again after a lost context, and targets for a thumb.
import {after, before, test} from "node:test";
import assert from "node:assert/strict";
import {looks, open as openIn, sleep, startBrowser, state, tap, traceOf, until} from "./harness.mjs";

let web, browser, origin;
before(async () => {
  web = await startBrowser();
  ({browser, origin} = web);
});
after(async () => {
  if (web) await web.close();
});

test("installable with a manifest, icons and a service worker; a second load offline plays Game1 from the cache",
     async () => {
  // Not in a private context: Chromium installs nothing from one.
  const {page, problems} = await openIn(browser, origin, "");
  await until(page, "the menu and the service worker ready", (s) => s.menuReadyMs !== null && s.offlineReady);
  const cdp = await page.createCDPSession();
  const {installabilityErrors} = await cdp.send("Page.getInstallabilityErrors");
  assert.deepEqual(installabilityErrors, [], "Chromium finds nothing against installing it");
  const manifest = await cdp.send("Page.getAppManifest");
  assert.deepEqual(manifest.errors, []);
  const m = JSON.parse(manifest.data);
  assert.equal(m.display, "fullscreen");
  assert.equal(m.orientation, "landscape");
  assert.ok(m.icons.some((i) => i.sizes === "512x512" && i.purpose === "maskable"));
  const icons = await page.evaluate(async (names) => Promise.all(names.map(async (n) => {
    const r = await fetch(n);
    return [n, r.status, r.headers.get("Content-Type")];
  })), ["favicon.ico", ...m.icons.map((i) => i.src)]);
  for (const [name, status, type] of icons) {
    assert.equal(status, 200, name);
    assert.match(type, /^image\//, name);
  }

  // The network cut: the page, its files and the level come from the service worker's copy.
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions",
                 {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  const lines = [];
  page.on("console", (msg) => { if (msg.type() === "log") lines.push(...msg.text().split("\n")); });
  await page.goto(`${origin}/?scene=Game1&trace`);
  await until(page, "Game1 drawn from the cache", (s) => s.scene === "Game1" && s.firstFrameMs !== null, 90);
  assert.equal(await page.evaluate(() => navigator.onLine), false);
  // Played: the level's clock counts down frame after frame.
  const clock = () => traceOf(lines).filter((e) => e.event === "text" && /^\d\d:\d\d$/.test(e.value));
  await until(page, "the clock counting down", () => new Set(clock().map((e) => e.value)).size >= 3, 90);
  const drawn = await looks(page);
  assert.ok(drawn.colours > 40, `a drawn level (${drawn.colours} colours)`);
  assert.deepEqual(problems, []);
  await cdp.send("Network.emulateNetworkConditions",
                 {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  await page.close();
});

test("the loading bar rises with the bytes of the WebAssembly as they arrive (6 Mbit/s, 150 ms)", async () => {
  const context = await browser.createBrowserContext();
  const before = async (page) => {
    const cdp = await page.createCDPSession();
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions", {offline: false, latency: 150,
                   downloadThroughput: 6e6 / 8, uploadThroughput: 1e6 / 8});
    // What the bar shows, with the bytes counted so far, every 20 ms until the game runs.
    await page.evaluateOnNewDocument(() => {
      window.barSamples = [];
      const timer = setInterval(() => {
        const bar = document.querySelector("#loading .bar");
        const r = window.redlight;
        if (!bar || !r) return;
        window.barSamples.push({value: Number(bar.getAttribute("aria-valuenow")), ...r.loading});
        if (r.loadedMs !== null) clearInterval(timer);
      }, 20);
    });
  };
  const {page, problems} = await openIn(context, origin, "", {before});
  await until(page, "the menu", (s) => s.firstFrameMs !== null, 120);
  const samples = await page.evaluate(() => window.barSamples);
  const files = await page.evaluate(() => window.redlight.loading);
  const wasmBytes = await page.evaluate(() => performance.getEntriesByType("resource")
      .filter((e) => e.name.endsWith(".wasm")).map((e) => e.decodedBodySize)[0]);
  assert.equal(files.received, files.total, "every byte counted");
  assert.equal(files.wasm, wasmBytes, "the WebAssembly's bytes, as the game gets them");
  const during = samples.filter((s) => s.wasm > 0 && s.wasm < wasmBytes);
  const values = new Set(during.map((s) => s.value));
  assert.ok(values.size >= 5, `the bar moves while the WebAssembly arrives: ${[...values]}`);
  for (const s of during) {
    assert.ok(s.value < 100, `not full before the end: ${JSON.stringify(s)}`);
    assert.ok(Math.abs(s.value - 100 * s.received / s.total) <= 1, `the bar is the bytes: ${JSON.stringify(s)}`);
  }
  for (let i = 1; i < samples.length; ++i) assert.ok(samples[i].value >= samples[i - 1].value, "never back");
  assert.deepEqual(problems, []);
  await context.close();
});
