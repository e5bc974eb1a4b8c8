#!/bin/sh
# Builds and runs the IR writers benchmark against the Release build in build/.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -f "$root/build/src/core/libtw_core.a" ]; then
  cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
  cmake --build "$root/build" -j2 --target tw_core
fi
out="$root/build/ir_writers_bench"
g++ -std=c++20 -O2 -I"$root/src" "$root/bench/ir_writers_bench.cpp" \
  "$root/build/src/core/libtw_core.a" "$root/build/src/opc/libtw_opc.a" \
  $(pkg-config --libs icu-uc icu-i18n libzip zlib) -o "$out"
echo "machine: $(uname -m) $(nproc) cpus, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "compiler: $(g++ --version | head -1)"
echo "commit: $(git -C "$root" rev-parse --short HEAD)"
"$out" "$@"
