#!/bin/sh
# Builds and runs the PPTX reader benchmark against the Release build in build/.
# Entry reads are counted by wrapping ZipArchive::read at link time.
# Usage: bench/pptx_bench.sh [slides=1000] [rounds=5]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j2 --target tw_pptx tw_core tw_opc >/dev/null
out="$root/build/pptx_bench"
g++ -std=c++20 -O2 -I"$root/src" "$root/bench/pptx_bench.cpp" \
  -Wl,--wrap=_ZNK8tarnwick3opc10ZipArchive4readB5cxx11Em \
  "$root/build/src/pptx/libtw_pptx.a" "$root/build/src/core/libtw_core.a" "$root/build/src/opc/libtw_opc.a" \
  $(pkg-config --libs libzip zlib icu-uc icu-i18n) -o "$out"
echo "machine: $(uname -m) $(nproc) cpus, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "compiler: $(g++ --version | head -1)"
echo "commit: $(git -C "$root" rev-parse --short HEAD)"
"$out" "$@"
