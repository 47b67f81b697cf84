#!/usr/bin/env bash
# Builds the simulator for node with emscripten into build/node-sim (build/node-sim/insect-sim.js,
# run as `node build/node-sim/insect-sim.js [options]`). Installs nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/node-sim"
command -v emcc >/dev/null || { echo "needs emscripten (Debian: emscripten)" >&2; exit 1; }
# Debian's emscripten finds its node modules (acorn and friends) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
if [ ! -f "$build/build.ninja" ]; then
  emcmake cmake -S "$root/web/node-sim" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}"
