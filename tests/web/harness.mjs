// What the browser tests share: the built page served as a phone gets it (tools/web/serve.mjs:
// precompressed, with its cache headers), one headless Chromium on a phone's screen (844 x 390
// CSS pixels at pixel ratio 3, touch, landscape; WebGL 2 drawn on the CPU), and helpers to open
// the game, wait on what the page reports (window.redlight) and tap what it says is tappable.
// REDLIGHT_WEB_DIR (default build/web) is the built page, REDLIGHT_CHROMIUM (default
// /usr/bin/chromium) the browser.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import {fileURLToPath} from "node:url";
import {after, before} from "node:test";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";
import {createServer} from "../../tools/web/serve.mjs";

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const webDir = process.env.REDLIGHT_WEB_DIR || path.join(repo, "build/web");
const chromium = process.env.REDLIGHT_CHROMIUM || "/usr/bin/chromium";
// The native game the page's runs are compared with (REDLIGHT_EXE).
export const exe = process.env.REDLIGHT_EXE || path.join(repo, "build/default/src/redlight");
export const phone = {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
                      isLandscape: true};

// The served page and the browser, started once per test file.
export async function startBrowser() {
  assert.ok(fs.existsSync(path.join(webDir, "index.html")), `${webDir}/index.html is missing: run make web`);
  const server = createServer(webDir);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio"];
  // Chromium's sandbox cannot start as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args,
                                          protocolTimeout: 300000});
  return {
    server, origin, browser,
    async close() {
      await browser.close();
      server.close();
    },
  };
}

// The served page and the browser of one test file: started before its first test and closed
// after its last; `browser` and `origin` are set from then on.
export function servedForTests() {
  const served = {};
  before(async () => Object.assign(served, await startBrowser()));
  after(async () => {
    if (served.close) await served.close();
  });
  return served;
}

// Console errors that are the browser's own notices, not the page's faults: a file the test cut
// off, and a touch Chromium sent as uncancelable because the page answered the one before late (a
// loaded machine drawing on the CPU); the canvas scrolls nothing anyway (touch-action: none).
const browserNotice = (text) => text.startsWith("Failed to load resource") ||
                                text.startsWith("Ignored attempt to cancel a touch");

// Opens the game at `query` in a new page of `context` (the browser, or an incognito context);
// `lines` collects what it prints (one entry per line), `problems` the page's errors.
// `before(page)` runs before the page loads (emulation, scripts to inject).
export async function open(context, origin, query, {viewport = phone, before = null} = {}) {
  const page = await context.newPage();
  const browser = typeof context.browser === "function" ? context.browser() : context;
  await page.emulate({viewport, userAgent: await browser.userAgent()});
  const lines = [], problems = [];
  page.on("console", (m) => {
    if (m.type() === "log") lines.push(...m.text().split("\n"));
    if (m.type() === "error" && !browserNotice(m.text())) problems.push(m.text());
  });
  page.on("pageerror", (e) => problems.push(String(e)));
  if (before) await before(page);
  await page.goto(`${origin}/${query}`, {timeout: 300000});
  return {page, lines, problems};
}

export const state = (page) => page.evaluate(() => window.redlight);

// Seconds are generous: a loaded machine draws a phone's screen on the CPU at a frame or two a
// second.
export async function until(page, what, check, seconds = 180) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const s = await state(page);
    if (s && check(s)) return s;
    if (s && s.error) assert.fail(`the page says: ${s.error}`);
    if (Date.now() > end) assert.fail(`${what} did not happen within ${seconds} s: ${JSON.stringify(s)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function tap(page, name) {
  const s = await until(page, `a tappable "${name}"`, (s) => s.tappable && s.tappable[name]);
  const [x0, y0, x1, y1] = s.tappable[name];
  await page.touchscreen.tap((x0 + x1) / 2, (y0 + y1) / 2);
}

export const traceOf = (lines) => lines.filter((l) => l.startsWith('{"frame"')).map((l) => JSON.parse(l));
export const poses = (lines, object) =>
  traceOf(lines).filter((e) => e.event === "pose" && e.object === object);

// The page's screenshot as RGBA pixels (puppeteer writes 8-bit RGB or RGBA PNGs, not
// interlaced).
export function decodePng(png) {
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

// How many distinct colours (4 bits a channel) and red finish-line pixels a screenshot holds,
// sampling every seventh pixel.
export async function looks(page) {
  const {width, height, pixels} = decodePng(await page.screenshot({type: "png"}));
  const colours = new Set();
  let red = 0;
  for (let i = 0; i < pixels.length; i += 4 * 7) {
    const r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
    colours.add((r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
    if (r > 150 && g < 90 && b < 90) ++red;
  }
  return {width, height, colours: colours.size, red};
}
