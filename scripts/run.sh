#!/usr/bin/env bash
# Installs what is needed, builds the release preset and starts Korvane on the
# sample database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
if [ -x build/release/gui/mainwindow/korvane ]; then
  exec build/release/gui/mainwindow/korvane "$PWD/data/sample/Morphy.cbf"
else
  echo "Korvane's main window is not built yet; the engine is at build/release/engine/protocol/vlek."
fi
