// Game1's `engine.frame` in two builds of the page, the game's own maths functions against
// Emscripten's: node tests/web/maths_bench.mjs PLATFORM_DIR [--rounds N] [--shipped]
// PLATFORM_DIR is a page built with the platform's functions:
//   cmake --preset web -B build/web-platform-maths -DREDLIGHT_PORTABLE_MATHS=OFF \
//         -DREDLIGHT_WEB_OUTPUT=$PWD/build/web-platform-maths/site &&
//   cmake --build build/web-platform-maths --target redlight_web
// and the other one is REDLIGHT_WEB_DIR (default build/web). Each round loads both pages at
// once (?scene=Game1&fast, each in a context of its own), so that the machine's load falls on
// both alike, and takes each page's median one-second block of `engine.frame`; the figure is the
// median of the rounds' paired differences with a 95 % bootstrap interval. V8 compiles the
// WebAssembly optimised from the start unless --shipped is given: as shipped, V8's baseline code
// runs first and is replaced while the counted frames run, sooner or later with the machine's load,
// which moves a round by far more than the maths does.
import path from "node:path";
import {fileURLToPath} from "node:url";
import puppeteer from "puppeteer-core";
import {createServer} from "../../tools/web/serve.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback);
const platformDir = args.find((a, i) => !a.startsWith("--") && args[i - 1] !== "--rounds");
if (!platformDir) throw new Error("usage: node tests/web/maths_bench.mjs PLATFORM_DIR [--rounds N] [--shipped]");
const rounds = Number(option("--rounds", 24));
const dirs = {portable: process.env.REDLIGHT_WEB_DIR || path.join(repo, "build/web"), platform: platformDir};

const origins = {}, servers = [];
for (const [name, dir] of Object.entries(dirs)) {
  const server = createServer(dir, {isolated: true});
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  servers.push(server);
  origins[name] = `http://127.0.0.1:${server.address().port}`;
}
const browser = await puppeteer.launch({
  executablePath: process.env.REDLIGHT_CHROMIUM || "/usr/bin/chromium", headless: true,
  protocolTimeout: 600000,
  args: ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio",
         ...(args.includes("--shipped") ? [] : ["--js-flags=--no-liftoff --no-wasm-lazy-compilation"]),
         ...(process.getuid() === 0 ? ["--no-sandbox"] : [])]});

async function engineFrame(name) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.emulate({viewport: {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true,
                                 hasTouch: true, isLandscape: true},
                      userAgent: await browser.userAgent()});
  await page.goto(`${origins[name]}/?scene=Game1&fast`);
  for (;;) {
    const s = await page.evaluate(() => window.redlight);
    if (s && s.error) throw new Error(s.error);
    if (s && s.costs) {
      await context.close();
      return s.costs.engine.block_median;
    }
    await new Promise((r) => setTimeout(r, 20));
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return (s[Math.floor((s.length - 1) / 2)] + s[Math.ceil((s.length - 1) / 2)]) / 2;
};
const portable = [], platform = [];
for (let i = 0; i < rounds; ++i) {
  const [a, b] = await Promise.all([engineFrame("portable"), engineFrame("platform")]);
  portable.push(a);
  platform.push(b);
  console.log(`round ${i + 1}: portable ${a.toFixed(2)} µs, platform ${b.toFixed(2)} µs`);
}
await browser.close();
for (const server of servers) server.close();

const differences = portable.map((a, i) => a / platform[i] - 1);
// A fixed seed, so that the same rounds give the same interval.
let seed = 1;
const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const resampled = [];
for (let k = 0; k < 10000; ++k)
  resampled.push(median(differences.map(() => differences[Math.floor(random() * rounds)])));
resampled.sort((a, b) => a - b);
const pct = (x) => `${x >= 0 ? "+" : ""}${(100 * x).toFixed(1)} %`;
console.log(`engine.frame, median of ${rounds} rounds: portable ${median(portable).toFixed(2)} µs, ` +
            `platform ${median(platform).toFixed(2)} µs`);
console.log(`portable against platform, paired: ${pct(median(differences))} ` +
            `(95 % interval ${pct(resampled[249])} to ${pct(resampled[9749])}); ` +
            `portable faster in ${differences.filter((d) => d < 0).length} of ${rounds}`);
