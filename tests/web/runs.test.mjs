// Runs that travel between the page and the desktop build (tests/web/harness.mjs): a level played
// by touch on the page replays natively to the page's own trace, a run recorded natively plays on
// the page to the native trace, a run's link opens as a replay under its banner with a way to
// play the level, a damaged link gets a message and no game, and the page keeps a won level's
// best run in its storage. Run: node --test tests/web/ (REDLIGHT_EXE: the native game, default
// build/default/src/redlight).
import {test} from "node:test";
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {decodePng, open, phone, poses, repo, sleep, state, tap, traceOf, until, exe, servedForTests} from "./harness.mjs";

const assets = path.join(repo, "assets");
// The first layout of every level (assets/levels/), in level order: what a game won without a
// retry plays.
const firstLayouts = fs.readdirSync(path.join(assets, "levels")).filter((f) => f.endsWith(".json"))
  .map((f) => JSON.parse(fs.readFileSync(path.join(assets, "levels", f), "utf8")))
  .sort((a, b) => a.level - b.level).map((level) => level.layouts[0].scene);

const served = servedForTests();

// Each test in a context of its own: its own storage, so no best run of another test shows.
async function openFresh(query, options = {}) {
  const context = await served.browser.createBrowserContext();
  const opened = await open(context, served.origin, query, options);
  return {...opened, context};
}

const frameLines = (lines) => lines.filter((l) => l.startsWith('{"frame"'));

// The native game's trace (with poses) of a replay of `linkOrFile`.
function nativeReplay(linkOrFile) {
  return frameLines(execFileSync(exe, ["--headless", "--replay", linkOrFile, "--trace", "-", "--trace-poses"],
                                 {maxBuffer: 1 << 28, env: {...process.env, REDLIGHT_ASSETS: assets}})
                        .toString().split("\n"));
}

// The frames both traces hold: the native replay's, and the page's up to its last line (the
// frame of a page still playing may be cut off in the middle: left out, with whatever followed).
function commonFrames(webLines, native, {pageEnded = false} = {}) {
  const web = frameLines(webLines);
  const frameOf = (l) => JSON.parse(l).frame;
  const last = Math.min(frameOf(native.at(-1)), frameOf(web.at(-1)) - (pageEnded ? 0 : 1));
  const upTo = (lines) => lines.filter((l) => frameOf(l) <= last);
  return [upTo(web), upTo(native)];
}

// The page's trace of a run against the native one, line for line: both builds compute with the
// same maths functions, so every line agrees to its last digit.
function sameTrace([web, native]) {
  assert.ok(native.length > 100, `only ${native.length} lines compared`);
  const i = web.findIndex((l, k) => l !== native[k]);
  assert.ok(i < 0 && web.length === native.length,
            i < 0 ? `${web.length} lines on the page against ${native.length} natively`
                  : `line ${i}: ${web[i]} on the page against ${native[i]} natively`);
}

test("a level played by touch on the page (stick, jump, pause) replays natively to the page's trace",
     async () => {
  const {page, lines, problems, context} = await openFresh("?scene=Game1&trace=poses&seed=7");
  await until(page, "Game1", (s) => s.scene === "Game1");
  await until(page, "the first poses", () => poses(lines, "Keldra").length > 0, 180);
  const start = poses(lines, "Keldra").at(-1).position;
  // The stick pushed forward by a finger on the left half, the jump button tapped on the way.
  const x = phone.width * 0.2, y = phone.height * 0.7;
  await page.touchscreen.touchStart(x, y);
  for (let i = 1; i <= 5; ++i) await page.touchscreen.touchMove(x + 3 * i, y - 12 * i);
  await until(page, "the player running", () => poses(lines, "Keldra").at(-1).position[2] > start[2] + 1.0);
  await page.touchscreen.touchEnd();
  // The jump button's centre (screens/touch_layout.hpp), in CSS pixels.
  const s = Math.min(phone.width / 1280, phone.height / 720);
  const safe = phone.width / phone.height >= 1.95 ? 0.1 * phone.height : 0;
  await page.touchscreen.tap(phone.width - safe - 160 * s, phone.height - 170 * s);
  const inputs = () => traceOf(lines).filter((e) => e.event === "input" && e.device === "touch");
  await until(page, "the jump", () => inputs().some((e) => e.action2));
  await tap(page, "pause");
  await until(page, "the pause", (st) => st.paused);
  await tap(page, "resume");
  await until(page, "the game going on", (st) => !st.paused);
  const link = await page.evaluate(() => Module.ccall("redlight_run_link", "string"));
  assert.match(link, /^#run=[A-Za-z0-9_-]+$/);
  assert.deepEqual(problems, []);
  await sleep(1000);  // the console's last lines on their way
  await context.close();

  const native = nativeReplay(link);
  const both = commonFrames(lines, native);
  assert.ok(both[1].some((l) => l.includes('"event":"input"') && l.includes('"action2"')), "the jump compared");
  sameTrace(both);
});

// A won Game1, recorded by the desktop build in a window (the autoplay player, recorded as a
// player is), kept as the best run: its "run=..." text.
let nativeRun = null;
function nativeBestRun() {
  if (nativeRun) return nativeRun;
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "redlight-runs-"));
  // Game1 takes the autoplay player some 41 s: 2,600 frames reach Win1.
  execFileSync(exe, ["--autoplay", "--scene", "Game1", "--size", "214x120", "--dt", "0.016666667",
                     "--frames", "2600"],
               {maxBuffer: 1 << 28, stdio: ["ignore", "ignore", "pipe"],
                env: {...process.env, REDLIGHT_ASSETS: assets, XDG_CONFIG_HOME: home,
                      SDL_VIDEODRIVER: "offscreen", LP_NUM_THREADS: "2"}});
  nativeRun = fs.readFileSync(path.join(home, "redlight", "best-Game1.run"), "utf8").trim();
  fs.rmSync(home, {recursive: true, force: true});
  assert.match(nativeRun, /^run=[A-Za-z0-9_-]+$/);
  return nativeRun;
}

test("a run recorded by the desktop build plays on the page to the native trace", async () => {
  const run = nativeBestRun();
  const {page, lines, problems, context} = await openFresh(`?fast&trace=poses#${run}`);
  await until(page, "the replay's end", (s) => s.finished, 240);
  assert.equal((await state(page)).status, 0);
  assert.deepEqual(problems, []);
  await context.close();
  const native = nativeReplay("#" + run);
  assert.ok(native.some((l) => l.includes('"name":"Win1"')), "the native replay reaches Win1");
  sameTrace(commonFrames(lines, native, {pageEnded: true}));
});

test("a run's link plays the run under its banner, and Play this level lets the player take over",
     async () => {
  const run = nativeBestRun();
  const {page, problems, context} = await openFresh(`#${run}`);
  await until(page, "the replay", (s) => s.scene === "Game1" && s.tappable["play-level"]);
  // The banner: yellow text on a dark strip above the bottom edge.
  const {width, height, pixels} = decodePng(await page.screenshot({type: "png"}));
  let yellow = 0;
  for (let py = Math.floor(height * 0.55); py < height * 0.9; ++py)
    for (let px = Math.floor(width * 0.25); px < width * 0.75; ++px) {
      const i = (py * width + px) * 4;
      if (pixels[i] > 200 && pixels[i + 1] > 170 && pixels[i + 2] < 90) ++yellow;
    }
  assert.ok(yellow > 150, `no replay banner (${yellow} yellow pixels)`);
  await tap(page, "play-level");
  await until(page, "the level played", (s) => s.scene === "Game1" && !s.tappable["play-level"]);
  // The run's link leaves the address: a reload starts the game, not the replay again.
  assert.equal(await page.evaluate(() => location.hash), "", "the run's link is still in the address");
  // The player's own game: the touch stick pushed forward, recorded as the player's level run
  // (a replay records none), which the desktop build plays with the stick forward.
  const x = phone.width * 0.2, y = phone.height * 0.7;
  await page.touchscreen.touchStart(x, y);
  for (let i = 1; i <= 5; ++i) await page.touchscreen.touchMove(x, y - 12 * i);
  const runLink = () => page.evaluate(() => Module.ccall("redlight_run_link", "string"));
  for (let waited = 0; (await runLink()) === "" && waited < 60000; waited += 200) await sleep(200);
  await sleep(3000);
  const link = await runLink();
  assert.match(link, /^#run=/, "no level run of the player's");
  await page.touchscreen.touchEnd();
  assert.deepEqual(problems, []);
  await context.close();
  const forward = nativeReplay(link).map((l) => JSON.parse(l))
                      .filter((e) => e.event === "input" && e.device === "touch" && e.left && e.left[1] > 0.5);
  assert.ok(forward.length > 0, "the player's stick was not in the run");
});

test("Share run on the win scene shows the won level's link, which the desktop build plays to the win",
     async () => {
  // The autoplay player wins Game1; the page is held on Win1's first frame (a new scene ends a
  // fast batch), before the player's wait there is over and it goes on to the next level. A fast
  // game is over in a few seconds, so the hold is set up before the page's scripts run: whatever
  // the page makes `Module`, its state callback is wrapped as it is set.
  const holdOnWin = (page) => page.evaluateOnNewDocument(() => {
    let module;
    Object.defineProperty(window, "Module", {configurable: true, get: () => module, set: (m) => {
      if (m && m.redlightState && !m.redlightState.holdsOnWin) {
        const told = m.redlightState;
        m.redlightState = (s) => {
          told(s);
          if (s.scene === "Win1" && !window.heldOnWin) {
            window.heldOnWin = true;
            m.ccall("redlight_page_hold", null, ["number"], [1]);
          }
        };
        m.redlightState.holdsOnWin = true;
      }
      module = m;
    }});
  });
  const {page, problems, context} = await openFresh("?autoplay&fast&scene=Game1", {before: holdOnWin});
  await until(page, "Share run on Win1", (s) => s.scene === "Win1" && s.tappable["share-run"], 240);
  await tap(page, "share-run");
  const link = await page.waitForFunction(() => {
    const panel = document.querySelector("#share.shown input");
    return panel && panel.value;
  }, {timeout: 60000}).then((h) => h.jsonValue());
  assert.ok(link.startsWith(`${served.origin}/#run=`), link);
  assert.deepEqual(problems, []);
  await context.close();
  const native = nativeReplay(link.slice(link.indexOf("#")));
  assert.ok(native.some((l) => l.includes('"name":"Win1"')), "the shared run wins Game1 natively");
});

test("a damaged or foreign link gets a message saying so, and no game", async () => {
  const run = nativeBestRun();
  const cut = "#" + run.slice(0, run.length - 9);
  const changed = "#" + run.slice(0, 40) + (run[40] === "A" ? "B" : "A") + run.slice(41);
  for (const fragment of [cut, changed, "#run=", "#run=not*base64", "#run=AAAAAAAAAAAAAAAA"]) {
    const {page, context} = await openFresh(fragment);
    const s = await page.waitForFunction(() => window.redlight.error, {timeout: 120000})
                        .then(() => state(page));
    assert.match(s.error, /link/, `${fragment.slice(0, 30)}...: ${s.error}`);
    assert.equal(s.scene, "", "a game started");
    await context.close();
  }
});

test("each level won on the page is kept in its storage as its best run", async () => {
  const {page, context} = await openFresh("?autoplay&fast&scene=Game1");
  await until(page, "the end of the game", (s) => s.finished, 240);
  const kept = await page.evaluate(() => Object.fromEntries(
    Object.keys(localStorage).filter((k) => k.startsWith("redlight.best-")).map((k) => [k, localStorage.getItem(k)])));
  assert.deepEqual(Object.keys(kept).sort(),
                   firstLayouts.map((g) => `redlight.best-${g}.run`).sort());
  for (const text of Object.values(kept)) assert.match(text, /^run=[A-Za-z0-9_-]+\n?$/);
  // The desktop build plays the kept run to its win.
  const native = nativeReplay("#" + kept["redlight.best-Game1.run"].trim());
  assert.ok(native.some((l) => l.includes('"name":"Win1"')), "the kept run wins Game1 natively");
  await context.close();
});
