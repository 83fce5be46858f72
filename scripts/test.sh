#!/usr/bin/env bash
# Installs what is missing, builds both deliverables and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
# The 32-bit deliverable needs Debian's i386 packages; without them its
# end-to-end tests are skipped rather than failed.
source scripts/i386.sh
i386_binary=
if i386_buildable; then
  i386_binary=$PWD/build/i386/bin/Zarvane
fi

# The tests run against a debug build under AddressSanitizer and UBSan.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZARVANE_SANITIZE=ON \
  -DZARVANE_I386_BINARY="$i386_binary"
cmake --build build/test -j "$jobs"

if [ -n "$i386_binary" ]; then
  build_i386 -DZARVANE_PROBE=ON
else
  echo "test.sh: the i386 Qt 6 and ALSA packages are missing, so Zarvane (32-bit) is not built; Kestrum and the tests are." >&2
fi

ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 600

# No test may lean on what another left in its process: every GoogleTest
# executable again, its tests in random order, 20 times over (the real-time
# sound ones twice; `scripts/shuffle-tests.py --all` gives them 20 too).
python3 scripts/shuffle-tests.py build/test
