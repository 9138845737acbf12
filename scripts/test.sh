#!/usr/bin/env bash
# Installs what is needed, builds both presets with warnings as errors and
# runs every test in both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
for preset in release asan; do
  echo "=== $preset"
  cmake --preset "$preset" -DKORVANE_WERROR=ON >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
