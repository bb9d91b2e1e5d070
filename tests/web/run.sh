#!/usr/bin/env bash
# The browser test: builds the web target, serves it on 127.0.0.1 and plays it in headless
# Chromium (puppeteer-core from npm, pinned, against Debian's chromium) in a landscape phone
# viewport with touch: once by touch (browser_test.mjs touch), Firefox by mouse, bad links and
# broken downloads (failures), a second visit with the server gone (offline), a new build served
# in place of the old (update), a first visit over a slow network, timed (slow), once the whole
# chapter by the bot (autoplay), whose milestones must come in the order of a native run's and
# whose frame work must stay within kMaxRatio times the native run's.
#   tests/web/run.sh [NATIVE_LAB]   NATIVE_LAB: a native lab binary (default build-ci/lab)
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$(pwd)"
kPuppeteer=24.9.0 # 24.x runs on Debian's node 18; nothing downloads a browser

scripts/web.sh
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
need=()
command -v chromium >/dev/null || need+=(chromium)
command -v npm >/dev/null || need+=(npm)
# Firefox draws WebGL here only in a window: a virtual display (xvfb-run) holds it.
command -v firefox-esr >/dev/null || need+=(firefox-esr)
command -v xvfb-run >/dev/null || need+=(xvfb xauth)
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
npm_dir="$root/build-web/npm"
if [ "$(node -p "try { require('$npm_dir/node_modules/puppeteer-core/package.json').version } catch { '' }")" != "$kPuppeteer" ]; then
  mkdir -p "$npm_dir"
  PUPPETEER_SKIP_DOWNLOAD=1 npm install --prefix "$npm_dir" --no-audit --no-fund --loglevel=error "puppeteer-core@$kPuppeteer" >/dev/null
fi
export LAB_NPM="$npm_dir"

native="${1:-$root/build-ci/lab}"
if [ ! -x "$native" ]; then
  cmake --build "$root/build-web/host" -j"$(nproc)" --target lab >/dev/null
  native="$root/build-web/host/lab"
fi
out="$root/build-web/test"
rm -rf "$out"
mkdir -p "$out"

# The native chapter: the milestones to match (the frame work of both sides is measured in turns
# by the browser test's chapter below).
(cd "$out" && "$native" --headless --autoplay --trace --stats >native-trace.txt 2>native-log.txt)

site="$root/build-web/site" # what a host serves; the build tree is beside it
python3 "$root/web/serve.py" "$site" 127.0.0.1 0 >"$out/serve.txt" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q 'served at' "$out/serve.txt" && break; sleep 0.1; done
url="$(sed -n 's/^Lab is served at //p' "$out/serve.txt")"
[ -n "$url" ] || { cat "$out/serve.txt" >&2; exit 1; }

export LAB_WEB_SHOTS="$out"
status=0
echo "browser test: touch play on $url"
node "$root/tests/web/browser_test.mjs" "$url" touch || status=1
echo "browser test: a desktop window's mouse"
node "$root/tests/web/browser_test.mjs" "$url" mouse || status=1
echo "browser test: Firefox, by mouse"
xvfb-run -a -s "-screen 0 1280x800x24" node "$root/tests/web/browser_test.mjs" "$url" firefox || status=1
echo "browser test: bad links and broken downloads"
LAB_WEB_BUILD="$site" node "$root/tests/web/browser_test.mjs" "$url" failures || status=1
echo "browser test: a second visit offline"
LAB_WEB_BUILD="$site" node "$root/tests/web/browser_test.mjs" - offline || status=1
echo "browser test: a new build in place of the old"
LAB_WEB_BUILD="$site" node "$root/tests/web/browser_test.mjs" - update || status=1
echo "browser test: Play and Skip before the level's data is in"
node "$root/tests/web/browser_test.mjs" "$url" waiting || status=1
echo "browser test: a first visit over a slow network"
node "$root/tests/web/browser_test.mjs" "$url" slow || status=1
echo "browser test: the chapter by the bot"
node "$root/tests/web/browser_test.mjs" "$url" autoplay "$out/native-trace.txt" "$native" | tee "$out/autoplay.txt" || status=1
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
# The frame work of the same chapter in the page and natively, run in turns just now, the best
# of three each (a shared machine only ever adds time). JavaScript exceptions made it 3.2 to 4.0
# times; docs/web.md has the steps since and the ratios measured.
kMaxRatio=1.4
per_frame() { sed -n "s/^measure $1 .* \([0-9.]*\) ms of frame work per frame.*/\1/p" | sort -n | head -1; }
web_ms="$(per_frame page <"$out/autoplay.txt")"
native_ms="$(per_frame native <"$out/autoplay.txt")"
if [ -n "$web_ms" ] && [ -n "$native_ms" ]; then
  ratio="$(awk -v w="$web_ms" -v n="$native_ms" 'BEGIN { printf "%.2f", w / n }')"
  if awk -v r="$ratio" -v m="$kMaxRatio" 'BEGIN { exit !(r <= m) }'; then
    echo "ok   frame work browser/native ${ratio}x ($web_ms against $native_ms ms), at most ${kMaxRatio}x"
  else
    echo "FAIL frame work browser/native ${ratio}x ($web_ms against $native_ms ms), over ${kMaxRatio}x"
    status=1
  fi
else
  echo "FAIL no frame work figures to compare (browser: '$web_ms', native: '$native_ms')"
  status=1
fi
[ "$status" -eq 0 ] && echo "browser test: passed (screenshots in $out)" || echo "browser test: FAILED (screenshots in $out)"
exit "$status"
