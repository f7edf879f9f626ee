#!/usr/bin/env bash
# Installs what is needed, builds Vantrel with AddressSanitizer and UndefinedBehaviorSanitizer, checks
# the formatting and runs the whole test suite. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
git ls-files -co --exclude-standard -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'resources/*.cpp' |
  xargs -r clang-format --dry-run --Werror
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON >/dev/null
cmake --build build/asan
cd build/asan
ctest --output-on-failure -j "$(nproc)"
