// The web build played in headless Chromium on a phone's screen (tests/web/harness.mjs): the
// whole game by autoplay against the native build, touch play, a drawn level, bad addresses.
// Run: node --test tests/web/ REDLIGHT_EXE (default build/default/src/redlight) is the native
// game the browser's run is compared with.
import {test} from "node:test";
import assert from "node:assert/strict";
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import {looks, open as openIn, phone, poses, repo, state, tap, traceOf, until, exe, servedForTests} from "./harness.mjs";

// Where the game ends: the last level's win scene, as the level files say (assets/levels/).
const levelFiles = path.join(repo, "assets/levels");
const lastWin = fs.readdirSync(levelFiles).filter((f) => f.endsWith(".json"))
                    .map((f) => JSON.parse(fs.readFileSync(path.join(levelFiles, f), "utf8")))
                    .reduce((a, b) => (b.level > a.level ? b : a)).win_scene;

const served = servedForTests();
const open = (query) => openIn(served.browser, served.origin, query);

// Both builds compute with the same maths functions (cmake/portable_maths.cmake), so the page's
// run of the whole game is the native build's to the last bit: every line of its trace, poses,
// sticks and animation values included, on the same frame.
for (const seed of [1, 2, 3]) {
  test(`autoplay, seed ${seed}: from the menu to the last win scene, the native build's trace byte for byte`, async () => {
    const {page, lines, problems} = await open(`?autoplay&fast&trace&seed=${seed}`);
    await until(page, "the end of the game", (s) => s.finished, 240);
    const s = await state(page);
    assert.equal(s.status, 0);
    assert.equal(s.scene, lastWin);
    assert.deepEqual(problems, []);
    await page.close();
    const native = execFileSync(exe, ["--headless", "--autoplay", "--seed", String(seed), "--trace", "-"],
                                {maxBuffer: 1 << 28, env: {...process.env, REDLIGHT_ASSETS: path.join(repo, "assets")}})
                       .toString().split("\n").filter((l) => l.startsWith('{"frame"'));
    const web = lines.filter((l) => l.startsWith('{"frame"'));
    assert.ok(native.some((l) => l.includes('"state":"Dying"')), "the native run has catches");
    const first = web.findIndex((l, i) => l !== native[i]);
    if (first >= 0 || web.length !== native.length) {
      const at = first >= 0 ? first : Math.min(web.length, native.length);
      assert.fail(`the traces part at line ${at + 1} of ${native.length} (native) and ${web.length} (page):\n` +
                  `native: ${native[at]}\npage:   ${web[at]}`);
    }
    const scenes = traceOf(web).filter((e) => e.event === "scene").map((e) => e.name);
    assert.deepEqual(scenes.slice(0, 2), ["Menu", "Game1"]);
    assert.equal(scenes.at(-1), lastWin);
  });
}

test("played by touch: Start, the advert's skip, Game1, the stick moves the player, pause", async () => {
  const {page, lines, problems} = await open("?trace=poses&ad-seconds=60");
  // The advert service is ready once it shows its banner; Start asks it for a video.
  await until(page, "the banner", () => lines.some((l) => l.includes('"banner_show"')));
  await new Promise((r) => setTimeout(r, 500));
  await tap(page, "StartButton");
  await tap(page, "advert-close");
  await until(page, "Game1", (s) => s.scene === "Game1");
  await until(page, "the first poses", () => poses(lines, "Keldra").length > 0);
  const start = poses(lines, "Keldra").at(-1).position;
  // A finger on the left half, dragged up: the stick pushed forward for a second and a half.
  const x = phone.width * 0.2, y = phone.height * 0.7;
  await page.touchscreen.touchStart(x, y);
  for (let i = 1; i <= 5; ++i) await page.touchscreen.touchMove(x, y - 12 * i);
  // Held until the player has run a few steps (a loaded machine draws few frames a second).
  await until(page, "the player running", () => poses(lines, "Keldra").at(-1).position[2] > start[2] + 1.5);
  await page.touchscreen.touchEnd();
  const end = poses(lines, "Keldra").at(-1).position;
  assert.ok(end[2] - start[2] > 1.0, `the player ran forward: from ${start} to ${end}`);
  assert.ok(Math.abs(end[0] - start[0]) < Math.abs(end[2] - start[2]), "mostly straight ahead");
  const inputs = traceOf(lines).filter((e) => e.event === "input" && e.scene === "Game1");
  assert.ok(inputs.some((e) => e.device === "touch" && e.left && e.left[1] > 0.5),
            "the touch stick pushed forward");
  // The pause button holds the game; its menu's resume lets it go on.
  await tap(page, "pause");
  await until(page, "the pause", (s) => s.paused);
  await tap(page, "resume");
  await until(page, "the game going on", (s) => !s.paused);
  assert.deepEqual(problems, []);
  await page.close();
});

test("a level's frame is drawn, with the red finish line in it", async () => {
  const {page, problems} = await open("?scene=Game1");
  await until(page, "Game1 on screen", (s) => s.scene === "Game1" && s.firstFrameMs !== null);
  await new Promise((r) => setTimeout(r, 1000));
  const {width, height, colours, red} = await looks(page);
  assert.equal(width, phone.width * phone.deviceScaleFactor);
  assert.ok(colours > 40, `a drawn scene, not a blank canvas (${colours} colours)`);
  assert.ok(red > 50, `red finish-line pixels in view (${red} sampled)`);
  assert.ok(height > 0);
  assert.deepEqual(problems, []);
  await page.close();
});

test("a hidden page pauses the game; shown again, the pause overlay resumes it", async () => {
  const {page, lines, problems} = await open("?scene=Game1&trace=poses");
  await until(page, "poses", () => poses(lines, "Robot").length > 5);
  const setHidden = (hidden) => page.evaluate((hidden) => {
    Object.defineProperty(document, "hidden", {value: hidden, configurable: true});
    Object.defineProperty(document, "visibilityState",
                          {value: hidden ? "hidden" : "visible", configurable: true});
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await setHidden(true);
  await until(page, "the pause", (s) => s.paused);
  const held = poses(lines, "Robot").length;
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal(poses(lines, "Robot").length, held, "no game time passes while hidden");
  await setHidden(false);
  await new Promise((r) => setTimeout(r, 500));
  assert.ok((await state(page)).paused, "shown again, the game waits on the pause overlay");
  await tap(page, "resume");
  await until(page, "the game going on", (s) => !s.paused);
  await until(page, "new poses", () => poses(lines, "Robot").length > held + 3);
  assert.deepEqual(problems, []);
  await page.close();
});

test("bad URL parameters and a browser without WebGL 2 get a message, not a blank page",
     async () => {
  for (const [query, words] of [["?seed=abc", "?seed"], ["?speed=2", "unknown parameter ?speed"],
                                ["?ads=never", "?ads"], ["?scene=Nowhere", "Nowhere"],
                                ["?dt=5", "?dt"]]) {
    const {page} = await open(query);
    await until(page, `the message for ${query}`, (s) => s.error !== null);
    const shown = await page.evaluate(() => document.getElementById("message").innerText);
    assert.ok(shown.includes(words), `${query} shows: ${shown}`);
    await page.close();
  }
  const page = await served.browser.newPage();
  await page.evaluateOnNewDocument(() => {
    const original = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === "webgl2" ? null : original.call(this, kind, ...rest);
    };
  });
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  await page.goto(`${served.origin}/`);
  const shown = await page.evaluate(() => document.getElementById("message").innerText);
  assert.match(shown, /WebGL 2/);
  assert.ok(errors.some((e) => e.includes("WebGL 2")), "said in the console too");
  await page.close();
});
