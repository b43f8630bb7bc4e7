// The web build played in headless Chromium on a phone's screen (844 x 390 CSS pixels at pixel
// ratio 3, touch, landscape), WebGL 2 drawn on the CPU. Run: node --test tests/web/
// REDLIGHT_WEB_DIR (default build/web) is the built page, REDLIGHT_EXE (default
// build/default/src/redlight) the native game the browser's run is compared with,
// REDLIGHT_CHROMIUM (default /usr/bin/chromium) the browser.
import {after, before, test} from "node:test";
import assert from "node:assert/strict";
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
const chromium = process.env.REDLIGHT_CHROMIUM || "/usr/bin/chromium";
const phone = {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
               isLandscape: true};

let server, origin, browser;

before(async () => {
  for (const f of ["index.html", "redlight.js", "redlight.wasm", "redlight.data"])
    assert.ok(fs.existsSync(path.join(webDir, f)), `${webDir}/${f} is missing: run make web`);
  const types = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm"};
  server = http.createServer((req, res) => {
    const name = new URL(req.url, "http://localhost").pathname.replace(/^\/+/, "") || "index.html";
    const file = path.join(webDir, path.normalize(name));
    if (!file.startsWith(webDir + path.sep) || !fs.existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream"});
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio"];
  // Chromium's sandbox cannot start as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  browser = await puppeteer.launch({executablePath: chromium, headless: true, args,
                                    protocolTimeout: 300000});
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// Opens the game with URL parameters `query`; `lines` collects what it prints (one entry per
// line), `problems` the page's errors.
async function open(query) {
  const page = await browser.newPage();
  await page.emulate({viewport: phone, userAgent: await browser.userAgent()});
  const lines = [], problems = [];
  page.on("console", (m) => {
    if (m.type() === "log") lines.push(...m.text().split("\n"));
    if (m.type() === "error" && !m.text().startsWith("Failed to load resource")) problems.push(m.text());
  });
  page.on("pageerror", (e) => problems.push(String(e)));
  await page.goto(`${origin}/${query}`);
  return {page, lines, problems};
}

const state = (page) => page.evaluate(() => window.redlight);

async function until(page, what, check, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const s = await state(page);
    if (check(s)) return s;
    if (s.error) assert.fail(`the page says: ${s.error}`);
    if (Date.now() > end) assert.fail(`${what} did not happen within ${seconds} s: ${JSON.stringify(s)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function tap(page, name) {
  const s = await until(page, `a tappable "${name}"`, (s) => s.tappable && s.tappable[name]);
  const [x0, y0, x1, y1] = s.tappable[name];
  await page.touchscreen.tap((x0 + x1) / 2, (y0 + y1) / 2);
}

const traceOf = (lines) => lines.filter((l) => l.startsWith('{"frame"')).map((l) => JSON.parse(l));
const poses = (lines, object) =>
  traceOf(lines).filter((e) => e.event === "pose" && e.object === object);

test("autoplay plays from the menu to Win4 as the native build does, frame for frame", async () => {
  const {page, lines, problems} = await open("?autoplay&fast&trace&seed=3");
  await until(page, "the end of the game", (s) => s.finished, 240);
  const s = await state(page);
  assert.equal(s.status, 0);
  assert.equal(s.scene, "Win4");
  assert.deepEqual(problems, []);
  // Scene loads, state changes (catches, falls, wins), clicks and adverts: the same lines on
  // the same frames. Poses and animation values may differ in their last digit (the browser's
  // sine and cosine are not the desktop's), so they are left out.
  const discrete = (text) => text.filter((l) => /"event":"(scene|state|click|ad)"/.test(l));
  const native = execFileSync(exe, ["--headless", "--autoplay", "--seed", "3", "--trace", "-"],
                              {maxBuffer: 1 << 28, env: {...process.env, REDLIGHT_ASSETS: path.join(repo, "assets")}})
                     .toString().split("\n").filter((l) => l.startsWith('{"frame"'));
  const web = lines.filter((l) => l.startsWith('{"frame"'));
  assert.ok(discrete(native).some((l) => l.includes('"state":"Dying"')), "native run has catches");
  assert.deepEqual(discrete(web), discrete(native));
  const scenes = traceOf(web).filter((e) => e.event === "scene").map((e) => e.name);
  assert.deepEqual(scenes.slice(0, 2), ["Menu", "Game1"]);
  assert.equal(scenes.at(-1), "Win4");
  await page.close();
});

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

// The page's screenshot as RGBA pixels (puppeteer writes 8-bit RGB or RGBA PNGs, not
// interlaced).
function decodePng(png) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < png.length) {
    const length = png.readUInt32BE(pos), type = png.toString("ascii", pos + 4, pos + 8);
    const data = png.subarray(pos + 8, pos + 8 + length);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      assert.equal(data[8], 8, "8-bit PNG");
      channels = {2: 3, 6: 4}[data[9]];
    } else if (type === "IDAT") {
      idat.push(data);
    }
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      line[i] = (line[i] + predictor) & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) out[(y * width + x) * 4 + k] = line[x * channels + k];
      out[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    prev = line;
  }
  return {width, height, pixels: out};
}

test("a level's frame is drawn, with the red finish line in it", async () => {
  const {page, problems} = await open("?scene=Game1");
  await until(page, "Game1 on screen", (s) => s.scene === "Game1" && s.firstFrameMs !== null);
  await new Promise((r) => setTimeout(r, 1000));
  const {width, height, pixels} = decodePng(await page.screenshot({type: "png"}));
  assert.equal(width, phone.width * phone.deviceScaleFactor);
  const colours = new Set();
  let red = 0;
  for (let i = 0; i < pixels.length; i += 4 * 7) {
    const r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
    colours.add((r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
    if (r > 150 && g < 90 && b < 90) ++red;
  }
  assert.ok(colours.size > 40, `a drawn scene, not a blank canvas (${colours.size} colours)`);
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
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    const original = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === "webgl2" ? null : original.call(this, kind, ...rest);
    };
  });
  const errors = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  await page.goto(`${origin}/`);
  const shown = await page.evaluate(() => document.getElementById("message").innerText);
  assert.match(shown, /WebGL 2/);
  assert.ok(errors.some((e) => e.includes("WebGL 2")), "said in the console too");
  await page.close();
});
