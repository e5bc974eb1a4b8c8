#!/bin/sh
# Builds and runs the XML tokenizer benchmark against the Release build in build/.
# Usage: bench/xml_bench.sh [megabytes=60] [rounds=5]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -f "$root/build/src/opc/libtw_opc.a" ]; then
  cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
  cmake --build "$root/build" -j4 --target tw_opc
fi
out="$root/build/xml_bench"
g++ -std=c++20 -O2 -I"$root/src" "$root/bench/xml_bench.cpp" "$root/build/src/opc/libtw_opc.a" \
  $(pkg-config --libs libzip zlib) -o "$out"
echo "machine: $(uname -m) $(nproc) cpus, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "compiler: $(g++ --version | head -1)"
echo "commit: $(git -C "$root" rev-parse --short HEAD)"
"$out" "$@"
