#!/bin/sh
# Builds and runs the DOCX stage benchmark against the Release build in build/.
# Usage: bench/docx_bench.sh [paragraphs=500000] [rounds=5]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" -j4 --target tw_docx tw_core tw_opc >/dev/null
out="$root/build/docx_bench"
g++ -std=c++20 -O2 -I"$root/src" "$root/bench/docx_bench.cpp" \
  "$root/build/src/docx/libtw_docx.a" "$root/build/src/core/libtw_core.a" "$root/build/src/opc/libtw_opc.a" \
  $(pkg-config --libs libzip zlib icu-uc icu-i18n) -o "$out"
echo "machine: $(uname -m) $(nproc) cpus, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "compiler: $(g++ --version | head -1)"
echo "commit: $(git -C "$root" rev-parse --short HEAD)"
"$out" "$@"
