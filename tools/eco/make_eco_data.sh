#!/usr/bin/env bash
# Remakes the shipped ECO data in data/ from ../shared/data/eco with the
# program's own code: builds the generator and runs it.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
eco="${1:-$root/../shared/data/eco}"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target korvane_make_eco_data -j4 >/dev/null
"$root/build/release/tools/eco/korvane_make_eco_data" "$eco" "$root/data"
