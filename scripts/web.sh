#!/usr/bin/env bash
# Builds Lab for the web: the files to host in build-web/site/ (index.html, lab.js, lab.wasm,
# lab.data, level.data, music.data, the page's files), the build tree in build-web/; with --serve, serves
# the site so a phone's browser can play it. On a fresh Debian 12 machine it installs
# what it needs with apt-get (as root or through sudo).
#
#   scripts/web.sh                  build
#   scripts/web.sh --serve          build, then serve on http://127.0.0.1:8080/
#   scripts/web.sh --serve --host 0.0.0.0 [--port N]   let a phone on the same network open it
#   scripts/web.sh --recast FILE    Recast/Detour's source tarball (default: ../shared/third-party)
#
# SDL2, Bullet and Recast/Detour are built for emscripten once into a cache keyed by their
# versions: $LAB_WEB_CACHE, by default ~/.cache/lab-web.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

serve=0
host=127.0.0.1
port=8080
recast=""
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) serve=1 ;;
    --host) host="${2:?--host needs an address}"; shift ;;
    --port) port="${2:?--port needs a number}"; shift ;;
    --recast) recast="${2:?--recast needs a file}"; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web.sh: unknown option $1 (see --help)" >&2; exit 64 ;;
  esac
  shift
done
if [ -z "$recast" ]; then
  recast="$(ls "$root"/../shared/third-party/recastnavigation-*.tar.gz /work/shared/third-party/recastnavigation-*.tar.gz 2>/dev/null | head -1 || true)"
fi
[ -f "$recast" ] || { echo "web.sh: no Recast/Detour source tarball (give one with --recast FILE)" >&2; exit 66; }

jobs="${LAB_WEB_JOBS:-$(nproc)}"
cache="${LAB_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lab-web}"
out="$root/build-web"
export NODE_PATH=/usr/share/nodejs # Debian's emcc needs its own node modules (acorn)

# --- what the build needs
scripts/setup.sh # the host build makes the textures and sounds
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
need=()
for p in emscripten vorbis-tools dpkg-dev python3-fonttools; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
# SDL2 and Bullet come as Debian source packages: apt needs a deb-src entry.
src_list=/etc/apt/sources.list.d/lab-deb-src.sources
refresh=0
if ! apt-cache showsrc libsdl2 2>/dev/null | grep -q '^Version:'; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
  refresh=1
fi
if [ ${#need[@]} -gt 0 ] || [ "$refresh" -eq 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  [ ${#need[@]} -eq 0 ] || "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

# --- the libraries, in the background (SDL's configure alone takes minutes)
mkdir -p "$cache" "$out"
libs_log="$out/libraries.log"
LAB_WEB_JOBS="$jobs" scripts/web_libs.sh "$cache" "$recast" >"$out/libraries.prefix" 2>"$libs_log" &
libs_pid=$!

# --- meanwhile the host build draws the textures and renders the sounds
host_dir="$out/host"
cmake -S . -B "$host_dir" -DCMAKE_BUILD_TYPE=Release -DLAB_TESTS=OFF -DLAB_BENCH=OFF >/dev/null
cmake --build "$host_dir" -j"$jobs" --target lab_sounds generated_textures >/dev/null

# Music and long clips go compressed (Ogg Vorbis); the short effects stay WAV, which decodes
# at once. The audio library takes either under the same clip name.
package="$out/package/generated"
mkdir -p "$package/sounds" "$package/textures"
cp -a "$host_dir/generated/textures/." "$package/textures/"
# The page's icons are the page's, not the game's data.
site="$out/site"
mkdir -p "$site"
# What the build tree held before the site had a folder of its own would pass for hosted files.
rm -f "$out"/{index.html,sw.js,page.css,page.js,manifest.webmanifest,lab.js,lab.wasm,lab.data} "$out"/app_icon_*.png
mv -f "$package/textures/"app_icon_*.png "$site/"
rm -f "$package/textures/.stamp"
# Over about a quarter of a second: the level's effects come over the network while the title
# runs, and Vorbis makes them a fifth of the size; the clicks stay WAV.
kLongClipBytes=24000
for wav in "$host_dir"/generated/sounds/*.wav; do
  name="$(basename "$wav" .wav)"
  if [ "$(stat -c %s "$wav")" -gt "$kLongClipBytes" ]; then
    rm -f "$package/sounds/$name.wav"
    [ "$package/sounds/$name.ogg" -nt "$wav" ] || oggenc -Q -q 3 -o "$package/sounds/$name.ogg" "$wav"
  else
    rm -f "$package/sounds/$name.ogg"
    cp -p "$wav" "$package/sounds/$name.wav"
  fi
done

if ! wait "$libs_pid"; then
  cat "$libs_log" >&2
  exit 1
fi
prefix="$(tail -1 "$out/libraries.prefix")"

# --- the game for the browser
emcmake cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DLAB_WEB_PREFIX="$prefix" -DLAB_WEB_GENERATED="$package" >/dev/null 2> >(grep -v '^configure: ' >&2)
# A failed link leaves the last build's lab.wasm in place: the build's own status decides.
build_ok=1
cmake --build "$out" -j"$jobs" >"$out/build.log" 2>&1 || build_ok=0
grep -Ev '^\[|^(gmake|make)(\[[0-9]+\])?: |Wunused-private-field|private field|^ +[0-9]* *\| |^ +\^|^In file included|^[0-9]+ warnings? generated' "$out/build.log" || true
[ "$build_ok" -eq 1 ] && [ -f "$site/lab.wasm" ] && [ -f "$site/lab.data" ] || { echo "web.sh: the web build failed (build-web/build.log)" >&2; exit 1; }

total=0
first=0
for f in index.html page.css page.js lab.js lab.wasm lab.data; do
  first=$((first + $(gzip -6 -c "$site/$f" | wc -c)))
done
for f in "$site"/*; do
  total=$((total + $(gzip -6 -c "$f" | wc -c)))
done
echo "web.sh: build-web/site/ is ready to host ($((total / 1024)) KiB to download, gzipped; $((first / 1024)) KiB before the title)"

if [ "$serve" -eq 1 ]; then
  if [ "$host" != 127.0.0.1 ] && [ "$host" != localhost ]; then
    echo "web.sh: on a phone in the same network, open one of: $(hostname -I 2>/dev/null | tr ' ' '\n' | grep -v '^$' | sed "s|.*|http://&:$port/|" | tr '\n' ' ')"
  fi
  exec python3 web/serve.py "$site" "$host" "$port"
fi
