#!/bin/sh
# Builds one C++ benchmark of bench/ against the Release libraries in build/
# and runs it, after a line each on the machine, the compiler and the commit.
# Usage: bench/cpp_bench.sh NAME "SRC FOLDERS" "PKG-CONFIG MODULES" [ARGS...]
# (folders in link order, e.g. "pdf core opc"); BENCH_LDFLAGS adds link flags.
set -e
name=$1 dirs=$2 pkgs=$3
shift 3
root=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$root/build/build.ninja" ] || cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
targets="" libs=""
for d in $dirs; do
  targets="$targets tw_$d"
  libs="$libs $root/build/src/$d/libtw_$d.a"
done
cmake --build "$root/build" -j4 --target $targets >/dev/null
out="$root/build/$name"
g++ -std=c++20 -O2 -ffp-contract=off -I"$root/src" -I"$root/tests/cpp" "$root/bench/$name.cpp" $BENCH_LDFLAGS $libs \
  $(pkg-config --libs $pkgs) -o "$out"
echo "machine: $(uname -m) $(nproc) cpus, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "compiler: $(g++ --version | head -1)"
echo "commit: $(git -C "$root" rev-parse --short HEAD)"
"$out" "$@"
