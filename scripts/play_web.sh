#!/usr/bin/env bash
# Builds the web page and serves it at http://127.0.0.1:8080/ from Python's static server until
# interrupted. Open the address in a browser (on a phone: through a forwarded port).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v python3 >/dev/null || { echo "sudo apt-get install -y python3" >&2; exit 1; }
"$root/scripts/web_build.sh"
echo "The game is at http://127.0.0.1:8080/ (Ctrl-C stops the server)"
exec python3 -m http.server --bind 127.0.0.1 8080 --directory "$root/build/web/site"
