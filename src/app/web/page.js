"use strict";
// The page around the game: it loads the game's files with a bar that counts every byte, turns
// the URL parameters into the game's command line, keeps the settings in the browser's storage,
// holds the game (still and silent) while the page is hidden, the phone is upright or the
// drawing context is lost, keeps the screen awake in a level, and after the first visit lets a
// service worker keep the files for playing offline. Inlined into index.html when the page is
// built (tools/web/package.mjs), which also puts the files' content-hashed names here.

// The game's files: {js, wasm, data}, each {url, bytes} (bytes as the game sees them, after any
// compression on the wire is undone).
const kFiles = __REDLIGHT_FILES__;

// What the page knows of the game, for anyone watching it (the browser tests read this).
const redlight = window.redlight = {
  scene: "", level: false, paused: false, tappable: {}, texts: null, finished: false,
  status: null, error: null, firstFrameMs: null, menuReadyMs: null, finishedMs: null,
  costs: null, loading: {received: 0, total: 0, wasm: 0}, loadedMs: null, holds: [],
  offlineReady: false, awake: false, vibrations: 0,
};
const loading = document.getElementById("loading");
const message = document.getElementById("message");
const canvas = document.getElementById("canvas");
const stderrTail = [];

function fail(title, reason) {
  if (redlight.error !== null) return;  // the first reason is the one that matters
  redlight.error = reason;
  console.error("redlight: " + title + ": " + reason);
  loading.classList.remove("shown");
  message.textContent = "";
  const h = document.createElement("h1");
  h.textContent = title;
  const p = document.createElement("div");
  p.textContent = reason;
  message.append(h, p);
  message.classList.add("shown");
}

// The URL parameters as the game's command line: ?autoplay ?scene=NAME ?seed=N
// ?ads=finish|skip|fail|unsupported ?ad-seconds=S ?offline ?trace (the trace as JSON Lines on the
// console; ?trace=poses adds the poses) ?fast (fixed steps of ?dt=, default 1/60, as many per
// animation frame as fit) ?dt=SECONDS. A run's link carries the run in its fragment
// (#run=...): the game plays it back (--replay); any other fragment is left alone.
function commandLine(search, hash = "") {
  const flags = new Set(["autoplay", "offline", "fast"]);
  const values = new Set(["scene", "seed", "ads", "ad-seconds", "dt"]);
  const args = [];
  for (const [name, value] of new URLSearchParams(search)) {
    if (flags.has(name)) {
      if (value === "" || value === "1" || value === "true") args.push("--" + name);
      else if (value !== "0" && value !== "false")
        throw new Error("?" + name + " takes no value (or 1/0), not \"" + value + "\"");
    } else if (values.has(name)) {
      if (value === "") throw new Error("?" + name + "= needs a value");
      args.push("--" + name, value);
    } else if (name === "trace") {
      if (value !== "" && value !== "poses")
        throw new Error("?trace takes no value or \"poses\", not \"" + value + "\"");
      args.push("--trace", "-");
      if (value === "poses") args.push("--trace-poses");
    } else {
      throw new Error("unknown parameter ?" + name + " (the game reads ?autoplay ?scene= ?seed= " +
                      "?ads= ?ad-seconds= ?offline ?trace ?fast ?dt=)");
    }
  }
  if (hash.startsWith("#run=")) args.push("--replay", hash);
  return args;
}

function webgl2() {
  try {
    return !!document.createElement("canvas").getContext("webgl2");
  } catch (e) {
    return false;
  }
}

// ---- Sound: browsers start it only from a gesture; the page suspends it while the game is held.

const audioContext = () => (Module.SDL2 && Module.SDL2.audioContext) || null;

// Browsers start sound and fullscreen only from a gesture: the first tap or click does both. A
// later tap resumes sound the browser suspended (after the page was hidden, for instance).
function gesture(event) {
  const ctx = audioContext();
  if (ctx && ctx.state === "suspended" && holds.size === 0) ctx.resume().catch(() => {});
  if (gesture.done) return;
  gesture.done = true;
  if (matchMedia("(pointer: coarse)").matches && !document.fullscreenElement &&
      document.documentElement.requestFullscreen) {
    document.documentElement.requestFullscreen({navigationUI: "hide"}).then(() => {
      if (screen.orientation && screen.orientation.lock) return screen.orientation.lock("landscape");
    }).catch(() => {});
  }
}
for (const type of ["touchend", "mouseup", "keydown"])
  window.addEventListener(type, gesture, {capture: true});

// ---- Holds: the page tells the game to stand still (no game time passes, as under a video
// advert) and silent while any of these holds; in a level the pause menu then waits for a tap.

const kHold = {hidden: 1, upright: 2, context: 4};
const holds = new Set();
function holdBits() {
  let bits = 0;
  for (const h of holds) bits |= kHold[h];
  return bits;
}
function setHold(reason, on) {
  if (on === holds.has(reason)) return;
  if (on) holds.add(reason);
  else holds.delete(reason);
  redlight.holds = [...holds].sort();
  // Silence at once: a hidden page runs no animation frames, so the game would only hear of it
  // when shown again.
  const ctx = audioContext();
  if (ctx) {
    if (holds.size > 0 && ctx.state === "running") ctx.suspend().catch(() => {});
    if (holds.size === 0 && ctx.state === "suspended") ctx.resume().catch(() => {});
  }
  if (Module._redlight_page_hold) Module._redlight_page_hold(holdBits());
  keepAwake();
}

const upright = matchMedia("(orientation: portrait) and (pointer: coarse)");
function watchHolds() {
  setHold("upright", upright.matches);
  upright.addEventListener("change", () => setHold("upright", upright.matches));
  setHold("hidden", document.hidden);
  document.addEventListener("visibilitychange", () => setHold("hidden", document.hidden));
}

// A lost WebGL context (an app switch or memory pressure on a phone) comes back only when asked
// for: the default is prevented, the game held, and on its return the renderer makes every GL
// resource again.
canvas.addEventListener("webglcontextlost", (event) => {
  event.preventDefault();
  setHold("context", true);
});
canvas.addEventListener("webglcontextrestored", () => {
  if (Module._redlight_context_restored && !Module._redlight_context_restored()) {
    fail("The game cannot draw", "The browser gave the drawing context back, but the game " +
         "could not set it up again. Reload the page.");
    return;
  }
  setHold("context", false);
});

// ---- The screen kept awake while a level is played (the Wake Lock API, where there is one).

let wakeLock = null, wakeRequest = null;
function keepAwake() {
  const want = redlight.level && !redlight.paused && holds.size === 0;
  if (!("wakeLock" in navigator)) return;
  if (want && !wakeLock && !wakeRequest) {
    wakeRequest = navigator.wakeLock.request("screen").then((lock) => {
      wakeRequest = null;
      wakeLock = lock;
      redlight.awake = true;
      lock.addEventListener("release", () => {
        wakeLock = null;
        redlight.awake = false;
      });
      keepAwake();  // wanted no more while it was asked for
    }, () => {
      wakeRequest = null;  // refused (no permission, a hidden page): asked again on a change
    });
  } else if (!want && wakeLock) {
    wakeLock.release().catch(() => {});
  }
}

// ---- The network as the browser sees it: the game's network gate also reads it.

const online = () => navigator.onLine !== false;
for (const type of ["online", "offline"])
  window.addEventListener(type, () => Module._redlight_page_online && Module._redlight_page_online(online() ? 1 : 0));

// ---- Fullscreen as the browser has it: the settings screen shows it and toggles it.

document.addEventListener("fullscreenchange", () => {
  if (Module._redlight_page_fullscreen) Module._redlight_page_fullscreen(document.fullscreenElement ? 1 : 0);
});
function toggleFullscreen() {
  const root = document.documentElement;
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else if (root.requestFullscreen) root.requestFullscreen({navigationUI: "hide"}).catch(() => {});
}

// ---- Settings: the game keeps them in the browser's storage the moment it saves them (see
// app/stored_text.hpp), and saves them when the page is hidden or closed.

function saveSettings() {
  if (redlight.scene && Module._redlight_save_settings) Module._redlight_save_settings();
}
document.addEventListener("visibilitychange", () => { if (document.hidden) saveSettings(); });
window.addEventListener("pagehide", saveSettings);

// ---- Share run: the link to the run just won, on a panel over the win scene, to copy or to hand
// to the phone's share sheet. The link is this page's address with the run in its fragment.

function shareLink(fragment) {
  const link = location.origin + location.pathname + fragment;
  const panel = document.getElementById("share") || document.createElement("div");
  panel.id = "share";
  panel.className = "panel shown";
  panel.setAttribute("role", "dialog");
  panel.replaceChildren();
  const h = document.createElement("h1");
  h.textContent = "Share this run";
  const text = document.createElement("input");
  text.readOnly = true;
  text.value = link;
  text.setAttribute("aria-label", "The run's link");
  const said = document.createElement("div");
  said.className = "said";
  const buttons = document.createElement("div");
  const button = (label, action) => {
    const b = document.createElement("button");
    b.textContent = label;
    b.addEventListener("click", action);
    buttons.append(b);
  };
  button("Copy link", () => {
    const copied = () => { said.textContent = "Copied: paste it to whoever should watch."; };
    const byHand = () => {
      text.select();
      if (document.execCommand && document.execCommand("copy")) copied();
      else said.textContent = "Select the link and copy it.";
    };
    if (navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(link).then(copied, byHand);
    else byHand();
  });
  if (typeof navigator.share === "function")
    button("Share…", () => navigator.share({title: "A run of redlight", url: link}).catch(() => {}));
  button("Close", () => panel.classList.remove("shown"));
  panel.append(h, text, buttons, said);
  if (!panel.isConnected) document.body.append(panel);
  text.focus();
  text.select();
}

// ---- What the game prints (the trace with ?trace, the autoplay player's lines) goes to the
// console in one message per animation frame, its lines unchanged: a message per line would cost
// more than the frames that wrote them.

const printed = [];
function flushPrinted() {
  console.log(printed.join("\n"));
  printed.length = 0;
}

// Canvas pixels to the page's CSS pixels.
const cssScale = () => canvas.clientWidth / Math.max(1, canvas.width);

var Module = {
  canvas: canvas,
  print: (line) => {
    if (printed.push(line) === 1) queueMicrotask(flushPrinted);
  },
  printErr: (line) => {
    console.warn(line);
    stderrTail.push(line);
    if (stderrTail.length > 6) stderrTail.shift();
  },
  locateFile: (name) => ({"redlight.wasm": kFiles.wasm.url, "redlight.data": kFiles.data.url})[name] || name,
  preRun: [() => {
    ENV.REDLIGHT_ASSETS = "/assets";  // where redlight.data is unpacked
  }],
  // What the page holds of the game's state when the game starts.
  redlightStart: () => ({holds: holdBits(), online: online(),
                         fullscreen: !!document.fullscreenElement,
                         vibrate: typeof navigator.vibrate === "function" &&
                                  matchMedia("(pointer: coarse)").matches,
                         fullscreenAvailable: !!document.documentElement.requestFullscreen}),
  // The game's state after a frame, when it changed: its scene, whether a level is played, its
  // pause, and where a tap lands on something (rectangles in the page's CSS pixels).
  redlightState: (state) => {
    const now = performance.now();
    if (redlight.firstFrameMs === null) {
      redlight.firstFrameMs = now;
      loading.classList.remove("shown");
      registerServiceWorker();
    }
    if (state.tappable.length > 0 && redlight.menuReadyMs === null) redlight.menuReadyMs = now;
    const k = cssScale();
    redlight.scene = state.scene;
    redlight.level = state.level;
    redlight.paused = state.paused;
    redlight.tappable = {};
    for (const t of state.tappable)
      redlight.tappable[t.name] = t.rect.map((v) => v * k);
    keepAwake();
  },
  // Every text of the last drawn frame with its size, when asked for (the browser tests).
  redlightTexts: (texts) => {
    const k = cssScale();
    redlight.texts = texts.map((t) => ({text: t.text, size: t.size * k}));
  },
  // After every animation frame: the state reports to the page before this one and their time,
  // and the frame's own parts before this report, drawing left out (ms: the window's events,
  // the input feed, engine.frame, what follows it), for the benchmark.
  redlightReports: (reports, reportMs, parts) => {
    redlight.reports = reports;
    redlight.reportMs = reportMs;
    redlight.frameParts = parts;
  },
  // With ?fast: what the run's first frames cost, part by part, once they are counted.
  redlightCosts: (costs) => { redlight.costs = costs; },
  redlightVibrate: (ms) => {
    if (typeof navigator.vibrate === "function" && navigator.vibrate(ms)) ++redlight.vibrations;
  },
  redlightToggleFullscreen: toggleFullscreen,
  // "Share run" tapped on a win scene: `fragment` is "#run=...".
  redlightShare: shareLink,
  // "Play this level" under a replay: the run's link leaves the address (a reload then starts
  // the game, not the replay again); the rest of the address stays.
  redlightReplayLeft: () => history.replaceState(history.state, "", location.pathname + location.search),
  redlightFailed: (reason) => {
    const detail = stderrTail.filter((l) => !l.includes(reason)).join("\n");
    fail("The game cannot start", (reason + (detail ? "\n" + detail : "")).replace(/--([a-z-]+)/g, "?$1"));
  },
  redlightFinished: (status) => {
    redlight.status = status;
    redlight.finished = true;
    redlight.finishedMs = performance.now();
  },
  onAbort: (what) => fail("The game stopped", String(what)),
};

// ---- Loading: the script, the WebAssembly and the data fetched side by side, every byte counted
// on the bar as it arrives; the WebAssembly is compiled while it streams in.

function showProgress() {
  const {received, total} = redlight.loading;
  const percent = total > 0 ? Math.min(100, Math.floor(100 * received / total)) : 0;
  const bar = loading.querySelector(".bar");
  bar.setAttribute("aria-valuenow", String(percent));
  loading.querySelector(".fill").style.width = percent + "%";
  const mb = (b) => (b / 1048576).toFixed(1);
  loading.querySelector(".count").textContent = `${mb(received)} of ${mb(total)} MB`;
}

// Fetches `file`, counting its bytes on the bar as they arrive (`kind` names it in the counts).
// Returns the response itself, for the WebAssembly (compiled from its own response, a browser
// keeps the compiled code for the next visit), or a copy that holds the body read so far.
async function fetchCounted(file, kind) {
  const response = await fetch(file.url);
  if (!response.ok) throw new Error(`${file.url}: the server answered ${response.status}`);
  const count = (n) => {
    redlight.loading.received += n;
    if (kind === "wasm") redlight.loading.wasm += n;
    showProgress();
  };
  if (!response.body || typeof ReadableStream !== "function") {
    const whole = await response.arrayBuffer();
    count(whole.byteLength);
    return new Response(whole, {headers: response.headers});
  }
  // A second reading of the same body, counted and thrown away, beside the one that is used.
  const reader = response.clone().body.getReader();
  (async () => {
    for (;;) {
      const {done, value} = await reader.read();
      if (done) return;
      count(value.byteLength);
    }
  })().catch(() => {});
  return response;
}

function load() {
  redlight.loading.total = kFiles.js.bytes + kFiles.wasm.bytes + kFiles.data.bytes;
  showProgress();
  const wasm = fetchCounted(kFiles.wasm, "wasm").then((r) =>
    typeof WebAssembly.compileStreaming === "function"
        ? WebAssembly.compileStreaming(r)
        : r.arrayBuffer().then((b) => WebAssembly.compile(b)));
  const data = fetchCounted(kFiles.data, "data").then((r) => r.arrayBuffer());
  // Read through once for the count; the script then runs from the browser's copy, which also
  // keeps its compiled code.
  const js = fetchCounted(kFiles.js, "js").then((r) => r.arrayBuffer());
  Module.getPreloadedPackage = () => {
    const bytes = Module.redlightData;
    Module.redlightData = null;  // the game holds it from here on
    return bytes;
  };
  Module.instantiateWasm = (imports, done) => {
    wasm.then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
        .catch((e) => fail("The game did not load", "Its WebAssembly could not be started: " + e.message));
    return {};
  };
  const offline = () => (online() ? "" : " The device has no network; once the game has been " +
                         "played here with one, it starts without.");
  wasm.catch(() => {});  // reported below, once
  Promise.all([js, data, wasm]).then(([, bytes]) => {
    redlight.loadedMs = performance.now();
    Module.redlightData = bytes;
    const tag = document.createElement("script");
    tag.src = kFiles.js.url;
    tag.onerror = () => fail("The game did not load", "Its script could not be run.");
    document.body.appendChild(tag);
  }, (e) => fail("The game did not load", e.message + "." + offline()));
}

// ---- Offline play: after the first visit a service worker keeps the files (sw.js).

function registerServiceWorker() {
  // Served from a plain http:// address other than this machine, a browser allows no service
  // worker: the game then plays online only, as before.
  if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
  navigator.serviceWorker.register("sw.js")
      .then(() => navigator.serviceWorker.ready)
      .then(() => { redlight.offlineReady = true; })
      .catch((e) => console.info("redlight: no offline play here: " + e.message));
}

(function start() {
  try {
    Module.arguments = commandLine(location.search, location.hash);
  } catch (e) {
    fail("This address asks for something the game cannot do", e.message);
    return;
  }
  if (!webgl2()) {
    fail("This browser cannot show the game", "It needs WebGL 2 (OpenGL ES 3.0), which this " +
         "browser or device does not offer or has switched off.");
    return;
  }
  watchHolds();
  load();
})();
