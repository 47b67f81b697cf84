#!/usr/bin/env bash
# Lighthouse's scores for the page (mobile preset: a phone's screen, a slow 4G line and a slow
# processor, all simulated), on Debian's chromium against the site served by nginx as
# ./play --web serves it. Not part of ./test: a run takes about 15 s and its performance score
# depends on the machine. The full report: build/web/lighthouse.html.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
chromium=${CHROMIUM:-$(command -v chromium || true)}
[ -n "$chromium" ] || { echo "Lighthouse needs Debian's chromium: sudo apt-get install -y chromium" >&2; exit 1; }

"$root/scripts/web_build.sh"
cd "$root/tests/browser"
if [ ! -f node_modules/.package-lock.json ] || ! cmp -s package-lock.json node_modules/.package-lock.json.ci; then
  npm ci --no-audit --no-fund --prefer-offline --loglevel=error
  cp package-lock.json node_modules/.package-lock.json.ci
fi

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
"$root/scripts/serve_web.sh" "$root/build/web/site" "$port" "$root/build/web/lighthouse-nginx" \
  >"$root/build/web/lighthouse-server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/', timeout=1)" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$root/build/web/lighthouse-server.log" >&2; exit 1; }
  sleep 0.1
done

flags="--headless --use-angle=swiftshader --enable-unsafe-swiftshader"
[ "$(id -u)" -ne 0 ] || flags="$flags --no-sandbox"
report="$root/build/web/lighthouse"
CHROME_PATH=$chromium npx --no-install lighthouse "http://127.0.0.1:$port/" --quiet \
  --only-categories=performance,accessibility,best-practices,seo --chrome-flags="$flags" \
  --output=json --output=html --output-path="$report"
node -e '
  const report = require(process.argv[1]);
  for (const [name, category] of Object.entries(report.categories)) {
    console.log(`${name.padEnd(15)} ${Math.round(category.score * 100)}`);
    for (const ref of category.auditRefs) {
      const audit = report.audits[ref.id];
      if (ref.weight > 0 && audit.score !== null && audit.score < 1) {
        console.log(`  ${ref.id}: ${audit.displayValue ?? audit.score}`);
      }
    }
  }' "$report.report.json"
