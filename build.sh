#!/usr/bin/env bash
# Installs the toolchain when missing and builds both deliverable sets into dist/x64 and dist/x86.
cd "$(dirname "$0")"
. tools/lib/fail-loudly.sh
tools/install-deps.sh build
jobs=$(nproc)
for arch in x64 x86; do
  cmake -S . -B build/$arch -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-$arch.cmake -DPENDRA_TESTS=OFF >/dev/null
  cmake --build build/$arch -j "$jobs"
done
tools/check-exports.sh
