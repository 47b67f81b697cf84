#!/usr/bin/env bash
# One game on every build: runs the native simulator and the one built for node with emscripten
# (scripts/node_sim_build.sh) on the same runs, and compares their traces, progress lines and
# settings files byte for byte. Usage: scripts/test_node_sim.sh [NATIVE_INSECT_SIM]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native=${1:-$root/build/release/insect-sim}
[ -x "$native" ] || { echo "no native simulator at $native (build the release preset)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! "$root/scripts/node_sim_build.sh" >"$work/build.log" 2>&1; then
  echo "FAIL: the simulator for node does not build:" >&2
  grep -E "error|FAILED" "$work/build.log" | head -n 20 >&2 || tail -n 20 "$work/build.log" >&2
  exit 1
fi
web="$root/build/node-sim/insect-sim.js"
tiny="$root/tests/scenes/sim_tiny.json"
scripts="$root/tests/scripts"
failed=0
runs=0

# compare NAME ARGS...: the same arguments to both builds, each with its own trace and settings.
compare() {
  local name=$1
  shift
  local side
  for side in native web; do
    mkdir -p "$work/$side"
    local program=("$native")
    [ "$side" = web ] && program=(node "$web")
    rm -f "$work/$side/settings.json"
    (cd "$root" && "${program[@]}" "$@" --settings "$work/$side/settings.json" \
        --trace "$work/$side/trace.jsonl" >"$work/$side/out.txt" 2>"$work/$side/err.txt") ||
      echo "exit $?" >>"$work/$side/out.txt"
    [ -f "$work/$side/settings.json" ] || echo "(no settings file)" >"$work/$side/settings.json"
  done
  runs=$((runs + 1))
  local what
  for what in trace.jsonl out.txt settings.json; do
    if ! cmp -s "$work/native/$what" "$work/web/$what"; then
      echo "FAIL $name: the native and the web build differ in $what:" >&2
      diff <(head -c 2000000 "$work/native/$what") <(head -c 2000000 "$work/web/$what") |
        head -n 6 >&2 || true
      failed=$((failed + 1))
      return
    fi
  done
  if [ ! -s "$work/native/trace.jsonl" ]; then
    echo "FAIL $name: the run wrote no trace" >&2
    failed=$((failed + 1))
    return
  fi
  echo "same: $name ($(wc -l <"$work/native/trace.jsonl") trace lines)"
}

# The bot on the shipped levels, bounded so that a longer level table stays quick.
for seed in 1 2; do
  compare "autoplay seed $seed" --autoplay --seed "$seed" --levels 8 --seconds 600 --quiet
done
compare "autoplay seed 2 at 30 fps" --autoplay --seed 2 --fps 30 --levels 8 --seconds 600 --quiet
# Every kind of event, positions of moving objects included: the game's own maths must agree too.
compare "autoplay seed 3, all events" --autoplay --seed 3 --levels 3 --seconds 300 --quiet \
  --trace-events motion,collider,invoke,state --motion-every 5
# Every test script, on the scene and screen it was written for.
for script in "$scripts"/*.txt; do
  base=$(basename "$script")
  case "$base" in
    sim_*) compare "$base" --scene "$tiny" --input "$script" ;;
    desktop_*) compare "$base" --input "$script" --screen 540x960 ;;
    *) compare "$base" --input "$script" ;;
  esac
done

if [ "$failed" -gt 0 ]; then
  echo "$failed of $runs runs differ between the native and the web build" >&2
  exit 1
fi
echo "the native and the web simulator agree byte for byte on $runs runs"
