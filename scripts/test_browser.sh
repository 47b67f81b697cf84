#!/usr/bin/env bash
# The browser tests: builds the web page, installs the pinned playwright-core (npm ci), serves
# build/web/site with nginx as ./play --web does (scripts/serve_web.sh) on a free local port,
# and runs node's test runner on tests/browser against Debian's chromium. Installs no Debian
# package: it says what is missing. Extra arguments go to node --test (for example a test file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

missing=()
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
command -v python3 >/dev/null || missing+=(python3)
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || missing+=(nginx)
[ -n "${CHROMIUM:-}" ] || command -v chromium >/dev/null || missing+=(chromium)
if [ "${#missing[@]}" -gt 0 ]; then
  echo "The browser tests need Debian packages that are not installed. Run this, then try again:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

"$root/scripts/web_build.sh"

cd "$root/tests/browser"
# node_modules is kept between runs; npm ci only when the lock file changed.
if [ ! -f node_modules/.package-lock.json ] || ! cmp -s package-lock.json node_modules/.package-lock.json.ci; then
  npm ci --no-audit --no-fund --prefer-offline --loglevel=error
  cp package-lock.json node_modules/.package-lock.json.ci
fi

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
"$root/scripts/serve_web.sh" "$root/build/web/site" "$port" "$root/build/web/test-nginx" \
  >"$root/build/web/test-server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  if python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/', timeout=1)" 2>/dev/null; then
    break
  fi
  kill -0 "$server" 2>/dev/null || { cat "$root/build/web/test-server.log" >&2; exit 1; }
  sleep 0.1
done

# One file at a time: the start-up budget is measured on a machine not busy with another browser.
SITE_URL="http://127.0.0.1:$port/" node --test --test-concurrency=1 "$@"
