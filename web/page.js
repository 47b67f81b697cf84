// The page around the game: sizes the canvas' backing store to its CSS size times
// devicePixelRatio, turns every lifted finger (or released primary mouse button) into a release
// for the game in backing pixels, says in words when the game cannot go on, and, only when the
// address asks for it (?test or #test), installs the read-only test hook window.__insect.
"use strict";

(function () {
  const canvas = document.getElementById("canvas");
  const query = new URLSearchParams(location.search);
  const fragment = location.hash.slice(1).split("&");
  const asked = (name) => query.has(name) || fragment.includes(name);
  const testing = asked("test");

  let stopped = false;
  function showProblem(message) {
    if (stopped) return;
    stopped = true;
    document.getElementById("problem-text").textContent = message;
    document.body.classList.add("stopped");
    console.warn("insect-runner: " + message);
  }
  window.insectShowProblem = showProblem;
  window.insectFirstFrame = () => document.body.classList.add("running");
  document.getElementById("reload").addEventListener("click", () => location.reload());

  // The backing store follows the canvas' CSS size and the screen's pixel ratio, which changes
  // with the browser's zoom and when the window moves to another screen.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const box = canvas.getBoundingClientRect();
    const width = Math.max(1, Math.round(box.width * ratio));
    const height = Math.max(1, Math.round(box.height * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
  }
  function watchPixelRatio() {
    const ratio = window.matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)");
    ratio.addEventListener("change", () => { fit(); watchPixelRatio(); }, { once: true });
  }
  window.addEventListener("resize", fit);
  if (window.ResizeObserver) new ResizeObserver(fit).observe(canvas);
  watchPixelRatio();
  fit();

  // A lifted finger is the game's release, and so is the primary mouse button's.
  let running = false;
  canvas.addEventListener("pointerup", (event) => {
    if (event.pointerType === "mouse" && event.button !== 0) return;
    event.preventDefault();
    if (!running || stopped) return;
    const box = canvas.getBoundingClientRect();
    const x = (event.clientX - box.left) * (canvas.width / box.width);
    const y = (event.clientY - box.top) * (canvas.height / box.height);
    Module._insect_release(x, y);
  });
  // No scrolling, pinch or double-tap zoom, and no menu on a long press (touch-action: none
  // does most of it; older mobile browsers need the touch events held back too).
  for (const type of ["touchstart", "touchmove", "touchend", "dblclick", "contextmenu", "gesturestart"]) {
    canvas.addEventListener(type, (event) => event.preventDefault(), { passive: false });
  }

  canvas.addEventListener("webglcontextlost", () => {
    showProblem("The game's graphics stopped: the browser took back its WebGL context " +
                "(this happens when the device runs short of graphics memory). Reload to play on.");
  });

  const args = [];
  if (testing) args.push("--test");
  // Three game steps a displayed frame: quicker than real time, and as quick in steps on a slow
  // machine as on a fast one, where a test's taps would otherwise land late.
  if (testing && asked("fast")) args.push("--steps-per-frame", "3");

  window.Module = {
    arguments: args,
    canvas: canvas,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => showProblem("The game stopped with an error (" + what + "). Reload to try again."),
    onRuntimeInitialized: () => {
      running = true;
      if (testing) installTestHook();
    },
  };

  // Creating the WebGL context blocks the page for a third of a second on some machines, so it
  // starts as soon as the loader has asked for the code and the data (its first run dependency),
  // while they download and compile. The game asks for the same attributes and gets this context.
  let contextStarted = false;
  window.Module.monitorRunDependencies = () => {
    if (contextStarted) return;
    contextStarted = true;
    setTimeout(() => {
      if (!stopped) canvas.getContext("webgl2", { alpha: false, depth: true, stencil: false, antialias: true });
    }, 0);
  };

  // Read-only: every function answers from the running game and changes nothing. Points are in
  // CSS pixels of the page, where a test taps.
  function installTestHook() {
    const call = (name, types, values) => Module.ccall(name, "string", types, values);
    const toCss = (text) => {
      if (!text) return null;
      const [x, y] = JSON.parse(text);
      const box = canvas.getBoundingClientRect();
      return [box.left + x * (box.width / canvas.width), box.top + y * (box.height / canvas.height)];
    };
    window.__insect = Object.freeze({
      // Recorder events (trace lines, each with its "seq"), those numbered `since` and after.
      events: (since = 0) => JSON.parse(call("insect_test_events", ["number"], [since])),
      label: () => call("insect_test_label", [], []),
      // The game's frame (step) number, and how many frames the page has drawn.
      frame: () => Module.ccall("insect_test_frame", "number", [], []),
      drawn: () => Module.ccall("insect_test_frames_drawn", "number", [], []),
      // Where an object (an enemy's zone, a hostage) is on the page, or null when off screen.
      screenOf: (id) => toCss(call("insect_test_screen_of", ["string"], [id])),
      // The centre of the active control with this name ("play", "next", "replay"), or null.
      control: (name) => toCss(call("insect_test_control", ["string"], [name])),
      // Milliseconds of recent frames: our callback's work, and the interval between frames.
      frameTimes: () => JSON.parse(call("insect_test_frame_times", [], [])),
      backing: () => [canvas.width, canvas.height],
    });
  }
})();
