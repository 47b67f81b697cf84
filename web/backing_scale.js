// BackingScale: how many canvas pixels to draw per CSS pixel. Phones with very sharp screens
// are often fill-bound: a frame's time goes on the pixels, not on the game. When frames run long
// the ratio steps down from devicePixelRatio to 2, then to 1.5 (text at 1.5 is still sharp);
// when frames are quick again it steps back up. A step up that turns out slow again waits twice
// as long before the next try, so the page does not swing between two sharpnesses.
// A plain script for the page (window.BackingScale), and a CommonJS module for tests in node.
"use strict";

(function (root) {
  const kWindow = 30;            // frames a judgement is made on
  const kSlowMs = 22;            // median interval above this: frames run long (below ~45 fps)
  const kFastMs = 18;            // median interval below this: frames are quick (~55 fps or more)
  const kIgnoredMs = 1000;       // a longer interval is a stall (a compile, a swap), not a load
  const kFastWindowsToRise = 4;  // quick windows in a row before a step up...
  const kMaxFastWindows = 64;    // ...doubled after each step up that was slow again

  // The ratios to draw at, sharpest first: the device's, then 2 and 1.5 where they are lower.
  function levelsFor(deviceRatio) {
    const levels = [deviceRatio];
    for (const step of [2, 1.5]) {
      if (step < levels[levels.length - 1] - 0.01) levels.push(step);
    }
    return levels;
  }

  class BackingScale {
    constructor(deviceRatio) {
      this.levels = levelsFor(deviceRatio > 0 ? deviceRatio : 1);
      this.level = 0;
      this.intervals = [];
      this.fastWindows = 0;
      this.fastWindowsToRise = kFastWindowsToRise;
      this.risenAt = -1;  // the window count at the last step up, or -1
      this.windows = 0;
    }

    get ratio() {
      return this.levels[this.level];
    }

    // The device's ratio changed (zoom, another screen): start again at its sharpest.
    setDeviceRatio(deviceRatio) {
      const levels = levelsFor(deviceRatio > 0 ? deviceRatio : 1);
      if (levels.join() === this.levels.join()) return;
      this.levels = levels;
      this.level = 0;
      this.intervals = [];
      this.fastWindows = 0;
    }

    // One frame's interval in milliseconds. Returns true when the ratio changed.
    frame(intervalMs) {
      if (!(intervalMs > 0) || intervalMs > kIgnoredMs) return false;
      this.intervals.push(intervalMs);
      if (this.intervals.length < kWindow) return false;
      const sorted = this.intervals.sort((a, b) => a - b);
      const median = sorted[sorted.length >> 1];
      this.intervals = [];
      this.windows++;
      if (median > kSlowMs) {
        this.fastWindows = 0;
        if (this.level + 1 >= this.levels.length) return false;
        // Slow within a few windows of a step up: that ratio is too much for this device.
        if (this.risenAt >= 0 && this.windows - this.risenAt <= 4) {
          this.fastWindowsToRise = Math.min(kMaxFastWindows, this.fastWindowsToRise * 2);
        }
        this.risenAt = -1;
        this.level++;
        return true;
      }
      if (median < kFastMs && this.level > 0) {
        if (++this.fastWindows < this.fastWindowsToRise) return false;
        this.fastWindows = 0;
        this.risenAt = this.windows;
        this.level--;
        return true;
      }
      this.fastWindows = 0;
      return false;
    }
  }

  BackingScale.levelsFor = levelsFor;
  BackingScale.framesPerWindow = kWindow;
  if (typeof module === "object" && module.exports) module.exports = BackingScale;
  else root.BackingScale = BackingScale;
})(typeof window === "object" ? window : globalThis);
