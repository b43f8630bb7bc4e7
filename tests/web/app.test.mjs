// The page as a phone app (tests/web/harness.mjs): installable, playable offline after one visit,
// a loading bar that counts the bytes as they come, settings kept across a reload, still and
// silent while hidden or upright, drawn again after a lost context, and targets for a thumb.
import {test} from "node:test";
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import path from "node:path";
import {looks, open as openIn, phone, poses, repo, sleep, state, tap, traceOf, until, exe, servedForTests} from "./harness.mjs";


const served = servedForTests();

test("installable with a manifest, icons and a service worker; a second load offline plays Game1 from the cache",
     async () => {
  // Not in a private context: Chromium installs nothing from one.
  const {page, problems} = await openIn(served.browser, served.origin, "");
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
  await page.goto(`${served.origin}/?scene=Game1&trace`, {timeout: 300000});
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
  const context = await served.browser.createBrowserContext();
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
  const {page, problems} = await openIn(context, served.origin, "", {before});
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

// The page's own texts of the last drawn frame, with their sizes in CSS pixels of line height.
async function texts(page) {
  await page.evaluate(() => { window.redlight.texts = null; Module._redlight_report_texts(); });
  return (await until(page, "the texts", (s) => s.texts !== null)).texts;
}
// The page's texts joined, as lines wrapped on the screen read on.
const textOn = async (page, words) => (await texts(page)).map((t) => t.text).join(" ").includes(words);

test("settings: kept at the change through a reload; an unreadable stored value shown with a reset", async () => {
  const context = await served.browser.createBrowserContext();
  let {page, problems} = await openIn(context, served.origin, "?scene=Game1");
  await tap(page, "pause");
  await tap(page, "settings");
  await tap(page, "volume-down");
  await tap(page, "mute");
  // Reloaded at once: nothing waits for the page to be hidden.
  await page.reload();
  await until(page, "Game1 again", (s) => s.scene === "Game1" && s.firstFrameMs !== null);
  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem("redlight.settings.json")));
  assert.equal(stored.muted, true);
  assert.ok(Math.abs(stored.volume - 0.7) < 1e-6, `volume ${stored.volume}`);
  await tap(page, "pause");
  await tap(page, "settings");
  assert.ok(await textOn(page, "70%"), "the settings screen shows the kept volume");
  assert.deepEqual(problems, []);
  await page.close();

  // A stored value the game cannot read: the settings screen says why and offers a reset.
  ({page, problems} = await openIn(context, served.origin, "?scene=Game1", {before: async (p) => {
    await p.evaluateOnNewDocument(() => localStorage.setItem("redlight.settings.json", '{"volume": "loud"}'));
  }}));
  await tap(page, "pause");
  await tap(page, "settings");
  assert.ok(await textOn(page, "could not be read"), "the trouble is shown");
  assert.ok(await textOn(page, "/volume: expected a number from 0 to 1"));
  await tap(page, "reset-settings");
  await until(page, "the reset", (s) => !s.tappable["reset-settings"]);
  const reset = JSON.parse(await page.evaluate(() => localStorage.getItem("redlight.settings.json")));
  assert.ok(Math.abs(reset.volume - 0.8) < 1e-6, `volume ${reset.volume}`);
  assert.equal(reset.muted, false);
  assert.ok(!(await textOn(page, "could not be read")));
  await context.close();
});

// Counts the sound the page makes: every block SDL's audio node fills, and those that are not
// silent.
const countSound = async (page) => page.evaluateOnNewDocument(() => {
  window.soundBlocks = {all: 0, loud: 0};
  const make = AudioContext.prototype.createScriptProcessor;
  AudioContext.prototype.createScriptProcessor = function (...args) {
    const node = make.apply(this, args);
    let handler = null;
    Object.defineProperty(node, "onaudioprocess", {
      get: () => handler,
      set: (h) => {
        handler = h;
        node.addEventListener("audioprocess", (e) => {
          ++window.soundBlocks.all;
          const data = e.outputBuffer.getChannelData(0);
          if (data.some((v) => v !== 0)) ++window.soundBlocks.loud;
        });
      },
    });
    node.addEventListener("audioprocess", (e) => handler && handler(e));
    return node;
  };
});

test("hidden, upright or with its drawing context lost, the game stands still and silent; back, it waits on the pause menu",
     async () => {
  const context = await served.browser.createBrowserContext();
  const {page, lines, problems} = await openIn(context, served.origin, "?scene=Game1&trace=poses&dt=0.0166666675",
                                               {before: countSound});
  const robot = () => poses(lines, "Robot").length;
  await until(page, "poses", () => robot() > 5);
  await page.waitForFunction(() => window.soundBlocks.loud > 0, {timeout: 60000, polling: 100});
  // Held (a hidden page runs no frames, so its report of the pause waits for its return): no
  // game time passes, no sound is made.
  const stands = async (what) => {
    await until(page, `${what}: the hold`, (s) => s.holds.length > 0);
    const held = robot(), loud = await page.evaluate(() => window.soundBlocks.loud);
    await sleep(1500);
    assert.equal(robot(), held, `${what}: no game time passes`);
    assert.equal(await page.evaluate(() => window.soundBlocks.loud), loud, `${what}: no sound made`);
    return held;
  };
  const resumes = async (what, held) => {
    await until(page, `${what}: the hold let go`, (s) => s.holds.length === 0);
    // The first frame back reports the pause menu (a loaded machine may take a while to draw it).
    await until(page, `${what}: back, the game waiting on the pause menu`, (s) => s.paused);
    await sleep(500);
    assert.ok((await state(page)).paused, `${what}: back, the game waits on the pause menu`);
    assert.equal(robot(), held, `${what}: back, still no game time before the player resumes`);
    await tap(page, "resume");
    await until(page, `${what}: the game going on`, (s) => !s.paused);
    await until(page, `${what}: new poses`, () => robot() > held + 3);
  };

  // Another tab in front: the page is really hidden.
  const other = await context.newPage();
  await other.bringToFront();
  assert.equal(await page.evaluate(() => document.visibilityState), "hidden");
  let held = await stands("hidden");
  await page.bringToFront();
  await other.close();
  await resumes("hidden", held);

  // Turned upright: the panel asks to turn the phone back, the game waits behind it.
  await page.setViewport({...phone, width: phone.height, height: phone.width, isLandscape: false});
  await until(page, "the upright hold", (s) => s.holds.includes("upright"));
  assert.ok(await page.evaluate(() => getComputedStyle(document.getElementById("rotate")).display !== "none"));
  held = await stands("upright");
  await until(page, "upright: the pause menu under the panel", (s) => s.paused);
  await page.setViewport(phone);
  await resumes("upright", held);

  // The drawing context lost and given back: drawn again, the rules' trace as it would be.
  await page.evaluate(() => {
    window.lose = document.getElementById("canvas").getContext("webgl2").getExtension("WEBGL_lose_context");
    window.lose.loseContext();
  });
  await until(page, "the lost context held", (s) => s.holds.includes("context"));
  held = await stands("context lost");
  await until(page, "context lost: the pause", (s) => s.paused);
  await page.evaluate(() => window.lose.restoreContext());
  await resumes("context lost", held);
  const drawn = await looks(page);
  assert.ok(drawn.colours > 40 && drawn.red > 50, `drawn again: ${JSON.stringify(drawn)}`);

  // Frame for frame what the native game writes for the same steps (none of the holds took one).
  const web = traceOf(lines).filter((e) => /^(scene|state|text)$/.test(e.event));
  const last = web.at(-1).frame;
  const native = execFileSync(exe, ["--headless", "--scene", "Game1", "--dt", "0.0166666675", "--seconds",
                                    String(Math.ceil(last / 60) + 1), "--trace", "-"],
                              {maxBuffer: 1 << 26, env: {...process.env, REDLIGHT_ASSETS: path.join(repo, "assets")}})
      .toString().split("\n").filter((l) => l.startsWith('{"frame"')).map((l) => JSON.parse(l))
      .filter((e) => /^(scene|state|text)$/.test(e.event) && e.frame <= last);
  assert.deepEqual(web.map((e) => JSON.stringify(e)), native.map((e) => JSON.stringify(e)));
  assert.deepEqual(problems, []);
  await context.close();
});

// Landscape phones: CSS pixels and pixel ratio.
const phones = [
  {...phone},
  {...phone, width: 915, height: 412, deviceScaleFactor: 2.625},
  {...phone, width: 740, height: 360, deviceScaleFactor: 4},
];

// Every tap target on the page at least 48 CSS pixels each way, every text at least 14 to the em
// (its line 16.3), checked on each screen a player meets.
async function thumbSized(page, where) {
  const s = await state(page);
  const names = Object.keys(s.tappable);
  assert.ok(names.length > 0, `${where}: something to tap`);
  for (const name of names) {
    const [x0, y0, x1, y1] = s.tappable[name];
    assert.ok(x1 - x0 >= 47.9 && y1 - y0 >= 47.9,
              `${where}: "${name}" is ${(x1 - x0).toFixed(1)} x ${(y1 - y0).toFixed(1)} CSS px`);
  }
  for (const t of await texts(page))
    assert.ok(t.size * 0.86 >= 13.9, `${where}: "${t.text}" is ${(t.size * 0.86).toFixed(1)} CSS px to the em`);
  return names;
}

test("for a thumb: tap targets and texts at three phone shapes", async () => {
  for (const shape of phones) {
    const where = (screen) => `${shape.width}x${shape.height}@${shape.deviceScaleFactor} ${screen}`;
    const context = await served.browser.createBrowserContext();
    const {page, lines, problems} = await openIn(context, served.origin, "?ad-seconds=60&trace", {viewport: shape});
    await until(page, "the banner", () => lines.some((l) => l.includes('"banner_show"')));
    assert.ok(!(await thumbSized(page, where("menu"))).includes("quit"), "no Quit where a page cannot quit");
    await tap(page, "settings");
    await thumbSized(page, where("menu's settings"));
    await tap(page, "back");
    await tap(page, "StartButton");
    await until(page, "the advert", (s) => s.tappable["advert-close"]);
    await thumbSized(page, where("advert"));
    await tap(page, "advert-close");
    await until(page, "Game1", (s) => s.scene === "Game1" && s.tappable.pause);
    await thumbSized(page, where("level"));
    await tap(page, "pause");
    await thumbSized(page, where("pause menu"));
    await tap(page, "settings");
    await thumbSized(page, where("settings"));
    await context.close();
    // The game-over panel, the clock run out at full speed.
    const over = await openIn(served.browser, served.origin, "?scene=Game1&fast", {viewport: shape});
    await until(over.page, "the game-over panel", (s) => s.tappable.RetryButton, 400);
    await thumbSized(over.page, where("game over"));
    assert.deepEqual([...problems, ...over.problems], []);
    await over.page.close();
  }
});

test("a phone's habits: vibration, the screen kept awake, the tab's title, the true fullscreen, touch help",
     async () => {
  const context = await served.browser.createBrowserContext();
  const spies = async (page) => page.evaluateOnNewDocument(() => {
    window.buzzes = [];
    navigator.vibrate = (ms) => { window.buzzes.push(ms); return true; };
    window.awake = [];
    if (navigator.wakeLock) {
      const request = navigator.wakeLock.request.bind(navigator.wakeLock);
      navigator.wakeLock.request = (kind) => request(kind).then((lock) => {
        window.awake.push("on");
        lock.addEventListener("release", () => window.awake.push("off"));
        return lock;
      });
    }
  });
  const {page, problems} = await openIn(context, served.origin, "?scene=Game1", {before: spies});
  await until(page, "the level", (s) => s.scene === "Game1");
  assert.equal(await page.title(), "Level 1 - redlight");
  // A short buzz as the robot turns to watch; moving then, caught: a long one.
  await page.waitForFunction(() => window.buzzes.length >= 1, {timeout: 300000, polling: 100});
  assert.deepEqual(await page.evaluate(() => window.buzzes), [60]);
  const x = phone.width * 0.2, y = phone.height * 0.7;
  await page.touchscreen.touchStart(x, y);
  for (let i = 1; i <= 5; ++i) await page.touchscreen.touchMove(x, y - 12 * i);
  await page.waitForFunction(() => window.buzzes.includes(400), {timeout: 300000, polling: 100});
  await page.touchscreen.touchEnd();
  await page.close();

  // Played by touch: the screen kept awake, touch controls explained, fullscreen as it is.
  const play = await openIn(context, served.origin, "?scene=Game1", {before: spies});
  await until(play.page, "the level", (s) => s.scene === "Game1" && s.tappable.pause);
  await until(play.page, "kept awake", (s) => s.awake);
  await tap(play.page, "pause");
  assert.equal((await state(play.page)).awake, false, "paused: the screen may sleep");
  await tap(play.page, "settings");
  assert.ok(await textOn(play.page, "drag the stick"), "touch controls explained");
  assert.ok(!(await textOn(play.page, "WASD")));
  const fullscreen = await play.page.evaluate(() => !!document.fullscreenElement);
  const label = (await texts(play.page)).map((t) => t.text);
  assert.ok(label.includes(fullscreen ? "On" : "Off"));
  await tap(play.page, "fullscreen");
  await play.page.waitForFunction((was) => !!document.fullscreenElement !== was, {timeout: 10000}, fullscreen);
  await sleep(300);
  const now = (await texts(play.page)).map((t) => t.text);
  assert.equal(now.filter((t) => t === "On").length, label.filter((t) => t === "On").length + (fullscreen ? -1 : 1),
               "the settings screen shows the fullscreen the browser has");
  assert.deepEqual([...problems, ...play.problems], []);
  await context.close();
});
