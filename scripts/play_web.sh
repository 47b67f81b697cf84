#!/usr/bin/env bash
# Builds the web page and serves it at http://127.0.0.1:8080/ with Debian's nginx, as the
# current user, until Ctrl-C (scripts/serve_web.sh: precompressed files, cache headers). Open the
# address in a browser (on a phone: through a forwarded port, for example adb reverse tcp:8080
# tcp:8080). PORT=8081 ./play --web serves on another port.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${PORT:-8080}
command -v python3 >/dev/null || { echo "sudo apt-get install -y python3" >&2; exit 1; }
"$root/scripts/web_build.sh"
echo "The game is at http://127.0.0.1:$port/ (Ctrl-C stops the server)"
exec "$root/scripts/serve_web.sh" "$root/build/web/site" "$port" "$root/build/web/nginx"
