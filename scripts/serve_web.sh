#!/usr/bin/env bash
# Serves a built site folder with Debian's nginx as the current user, in the foreground, on
# 127.0.0.1:PORT until interrupted (Ctrl-C, or SIGTERM): the configuration is web/nginx.conf
# filled in for this site, and nginx's pid, logs and temporary files go in RUN_DIR.
#   scripts/serve_web.sh SITE_DIR PORT RUN_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$#" -ne 3 ]; then
  echo "usage: scripts/serve_web.sh SITE_DIR PORT RUN_DIR" >&2
  exit 2
fi
nginx=$(command -v nginx || true)
[ -n "$nginx" ] || { [ -x /usr/sbin/nginx ] && nginx=/usr/sbin/nginx; }
if [ -z "$nginx" ]; then
  echo "Serving the page needs Debian's nginx. Run this, then try again:" >&2
  echo "  sudo apt-get install -y nginx" >&2
  exit 1
fi
[ -f "$1/index.html" ] || { echo "serve_web.sh: $1 has no index.html (build it: scripts/web_build.sh)" >&2; exit 1; }
case "$2" in
  ''|*[!0-9]*) echo "serve_web.sh: the port must be a number, not '$2'" >&2; exit 2 ;;
esac
site=$(cd "$1" && pwd)
mkdir -p "$3/tmp"
run=$(cd "$3" && pwd)
# The paths go into the configuration between double quotes: nothing there may end the string
# or the directive.
for path in "$site" "$run"; do
  case "$path" in
    *'"'*|*';'*|*'$'*|*'\'*|*'{'*|*'}'*)
      echo "serve_web.sh: cannot serve from a path with \" ; \$ \\ { or } in it: $path" >&2
      exit 2 ;;
  esac
done

conf=$(<"$root/web/nginx.conf")
brotli_module=/usr/lib/nginx/modules/ngx_http_brotli_static_module.so
if [ -f "$brotli_module" ]; then
  conf=${conf//@LOAD_BROTLI@/load_module $brotli_module;}
  conf=${conf//@BROTLI_STATIC@/brotli_static on;}
else
  conf=${conf//@LOAD_BROTLI@/# no brotli: libnginx-mod-http-brotli-static is not installed}
  conf=${conf//@BROTLI_STATIC@/}
fi
# Started by root, nginx's workers would switch to "nobody", who may not read the site: they
# stay the invoking user. Anyone else's nginx cannot switch and runs as them anyway.
if [ "$(id -u)" -eq 0 ]; then
  conf=${conf//@USER@/user $(id -un) $(id -gn);}
else
  conf=${conf//@USER@/}
fi
conf=${conf//@RUN@/$run}
conf=${conf//@SITE@/$site}
conf=${conf//@PORT@/$2}
printf '%s\n' "$conf" >"$run/nginx.conf"
# -e: the error log before the configuration is read (the built-in one is under /var/log).
exec "$nginx" -p "$run" -e "$run/error.log" -c "$run/nginx.conf"
