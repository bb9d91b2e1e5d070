#!/usr/bin/env bash
# Builds SDL2, Bullet and Recast/Detour for emscripten into a prefix, once: the prefix's name
# carries every version and this recipe's own hash, so a change of any of them builds anew and
# an unchanged one is reused between runs (SDL's configure alone takes minutes).
#   scripts/web_libs.sh PREFIX_ROOT RECAST_TARBALL   prints the finished prefix on stdout
set -euo pipefail
root="$1"
recast_tarball="$2"
jobs="${LAB_WEB_JOBS:-6}"
export NODE_PATH=/usr/share/nodejs

src_version() { apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | head -1; }
sdl_version="$(src_version libsdl2)"
bullet_version="$(src_version bullet)"
[ -n "$sdl_version" ] && [ -n "$bullet_version" ] || {
  echo "web_libs: no deb-src entry serves libsdl2 and bullet (see scripts/web.sh)" >&2; exit 1; }
emcc_version="$(emcc -dumpversion)"
# Contents only: a checkout in another folder finds the same libraries.
recipe_hash="$(cat "$0" "$recast_tarball" | sha256sum | cut -c1-12)"
# The exception mode is part of the key: objects built for JavaScript exceptions and for
# WebAssembly ones do not link into one module.
exceptions=wasm
key="emcc-${emcc_version}_eh-${exceptions}_sdl-${sdl_version}_bullet-${bullet_version}_${recipe_hash}"
prefix="$root/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$root/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/lib/pkgconfig" "$prefix/include"
log="$work/log"
mkdir -p "$log"
cflags="-O2 -fwasm-exceptions"

fetch_source() { # package -> unpacked folder
  (cd "$work" && apt-get source -qq --download-only "$1" >/dev/null 2>&1 && \
    dpkg-source -x --no-check "$1"_*.dsc "src-$1" >/dev/null)
}

build_sdl() {
  fetch_source libsdl2
  emcmake cmake -S "$work/src-libsdl2" -B "$work/build-sdl" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
  cmake --build "$work/build-sdl" -j"$jobs"
  cmake --install "$work/build-sdl"
}

build_bullet() {
  fetch_source bullet
  emcmake cmake -S "$work/src-bullet" -B "$work/build-bullet" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="$cflags" -DCMAKE_C_FLAGS="$cflags" \
    -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_BULLET2_DEMOS=OFF \
    -DBUILD_PYBULLET=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF
  cmake --build "$work/build-bullet" -j"$jobs" --target LinearMath BulletCollision BulletDynamics
  find "$work/build-bullet" -name 'lib*.a' \
    \( -name 'libLinearMath*' -o -name 'libBulletCollision*' -o -name 'libBulletDynamics*' \) \
    -exec cp {} "$prefix/lib/" \;
  local inc="$prefix/include/bullet"
  mkdir -p "$inc"
  (cd "$work/src-bullet/src" && cp btBulletCollisionCommon.h btBulletDynamicsCommon.h "$inc/" && \
    find LinearMath BulletCollision BulletDynamics -name '*.h' -exec cp --parents {} "$inc/" \;)
  cat > "$prefix/lib/pkgconfig/bullet.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include/bullet
Name: bullet
Description: Bullet collision and rigid bodies, built for emscripten
Version: ${bullet_version%%+*}
Libs: -L\${libdir} -lBulletDynamics -lBulletCollision -lLinearMath
Cflags: -I\${includedir}
EOF
}

build_recast() {
  tar xzf "$recast_tarball" -C "$work"
  local src
  src="$(find "$work" -maxdepth 1 -type d -name 'recastnavigation*' | head -1)"
  # The tarball's own top file names folders it leaves out; this one builds the three libraries.
  mkdir -p "$work/recast-top"
  cat > "$work/recast-top/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(RecastForWeb CXX)
foreach(lib Recast Detour DetourCrowd)
  file(GLOB sources $src/\${lib}/Source/*.cpp)
  add_library(\${lib} STATIC \${sources})
  target_include_directories(\${lib} PUBLIC $src/Recast/Include $src/Detour/Include $src/DetourCrowd/Include)
  install(TARGETS \${lib} ARCHIVE DESTINATION lib)
  install(DIRECTORY $src/\${lib}/Include/ DESTINATION include/recastnavigation)
endforeach()
EOF
  emcmake cmake -S "$work/recast-top" -B "$work/build-recast" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS="$cflags" -DCMAKE_INSTALL_PREFIX="$prefix"
  cmake --build "$work/build-recast" -j"$jobs"
  cmake --install "$work/build-recast"
}

build_sdl >"$log/sdl.txt" 2>&1 & sdl_pid=$!
build_bullet >"$log/bullet.txt" 2>&1 & bullet_pid=$!
build_recast >"$log/recast.txt" 2>&1 & recast_pid=$!
failed=0
for lib in sdl bullet recast; do
  pid_var="${lib}_pid"
  if ! wait "${!pid_var}"; then
    echo "web_libs: building $lib failed; the end of $log/$lib.txt:" >&2
    tail -20 "$log/$lib.txt" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
touch "$prefix/.complete"
rm -rf "$work"
echo "$prefix"
