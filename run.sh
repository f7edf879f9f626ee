#!/usr/bin/env bash
# Builds Vantrel (release) and runs it. Without arguments it shows the bundled demo pictures.
# Without a display it runs under a virtual X server and saves screenshots instead.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF >/dev/null
cmake --build build/release -- --quiet

args=("$@")
if [ ${#args[@]} -eq 0 ]; then args=("$PWD/build/release/demo"); fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/vantrel "${args[@]}"
fi

echo "No display found: running Vantrel under a virtual X server (Xvfb) and saving screenshots."
exec ./scripts/run-virtual build/release/vantrel "${args[@]}"
