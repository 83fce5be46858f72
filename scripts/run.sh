#!/usr/bin/env bash
# Installs what is missing, builds Kestrum and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Only the program and its platform library: the tests are the test command's.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
cmake --build build/release -j "$(nproc)" --target Kestrum
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kestrum is built (build/release/bin/Kestrum) but there is no display to show its window on: set DISPLAY or start it from a desktop session." >&2
  exit 1
fi
exec build/release/bin/Kestrum
