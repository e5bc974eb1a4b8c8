#!/bin/sh
# Builds and runs the PDF text extraction benchmark against the Release build in build/.
# Usage: bench/pdf_text_bench.sh [pages=500] [rounds=3]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -f "$root/build/src/pdf/libtw_pdf.a" ]; then
  cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
fi
cmake --build "$root/build" -j4 --target tw_pdf >/dev/null
out="$root/build/pdf_text_bench"
g++ -std=c++20 -O2 -ffp-contract=off -I"$root/src" "$root/bench/pdf_text_bench.cpp" \
  "$root/build/src/pdf/libtw_pdf.a" "$root/build/src/core/libtw_core.a" "$root/build/src/opc/libtw_opc.a" \
  $(pkg-config --libs libqpdf freetype2 icu-uc icu-i18n libzip zlib) -o "$out"
echo "machine: $(uname -m) $(nproc) cpus, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "compiler: $(g++ --version | head -1)"
echo "commit: $(git -C "$root" rev-parse --short HEAD)"
"$out" "$@"
