#!/usr/bin/env bash
# Installs the build into a scratch prefix and uses what was installed:
# the desktop entry passes desktop-file-validate; vlek, run from another
# folder, answers "uci" and finds its default book in share/vlek (its
# "bk" lists the book's moves at the start position);
# korvane starts (Qt's minimal platform, which saves every picture it
# draws as outputNNNN.png in the working folder) on the installed sample
# database, opens it and draws its window; and nothing is written under
# the prefix while the programs run.
# Usage: install_test.sh <build folder>
set -euo pipefail

build=$1
work=$(mktemp -d)
korvane_pid=""
stop_korvane() {
  if [ -n "$korvane_pid" ]; then
    kill "$korvane_pid" 2>/dev/null || true
    wait "$korvane_pid" 2>/dev/null || true
    korvane_pid=""
  fi
}
trap 'stop_korvane; rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > "$work/install.log"

for file in bin/korvane bin/vlek share/korvane/graphics/standard_40_40.bmp \
            share/korvane/help/index.html share/korvane/sample/Morphy.cbf \
            share/korvane/sample/Morphy.cbi share/applications/korvane.desktop \
            share/icons/hicolor/64x64/apps/korvane.png share/vlek/qvbook.bin \
            share/vlek/LICENSE.txt; do
  [ -e "$prefix/$file" ] || fail "$file was not installed"
done
[ -x "$prefix/bin/korvane" ] && [ -x "$prefix/bin/vlek" ] || fail "programs not executable"
[ ! -e "$prefix/share/korvane/desktop" ] || fail "the desktop folder is in the data folder"
[ ! -e "$prefix/share/korvane/vlek_book" ] || fail "the book's games are in the data folder"
[ ! -e "$prefix/bin/qvbook.bin" ] && [ ! -e "$prefix/bin/LICENSE.txt" ] \
  || fail "the default book is beside the programs, not in share/vlek"

desktop-file-validate "$prefix/share/applications/korvane.desktop" \
  || fail "desktop-file-validate refused the desktop entry"

# The tree under the prefix, with sizes and times, before the programs run.
listing() { (cd "$prefix" && find . -printf '%p %s %T@\n' | sort); }
before=$(listing)

# vlek answers the UCI handshake.
mkdir -p "$work/engine"
reply=$(cd "$work/engine" && printf 'uci\nquit\n' | timeout 20 "$prefix/bin/vlek")
grep -q '^id name' <<<"$reply" || fail "vlek gave no id: $reply"
grep -q '^uciok' <<<"$reply" || fail "vlek did not answer uciok: $reply"
# ... and opened the installed book: "bk" lists the moves of the start
# position with their counts, 1.e4 among them.
reply=$(cd "$work/engine" && printf 'bk\nquit\n' | timeout 20 "$prefix/bin/vlek")
grep -Eq '(^|: ) e4 +flags +[0-9]+ original count +[1-9]' <<<"$reply" \
  || fail "the installed vlek found no book moves: $reply"
[ ! -e "$work/engine/qvbook.bin" ] || fail "vlek wrote a book into its working folder"

# korvane on the installed sample database, with a home of its own.
run=$work/run
mkdir -p "$run/home"
export HOME=$run/home XDG_DATA_HOME=$run/home/data XDG_CONFIG_HOME=$run/home/config
export XDG_CACHE_HOME=$run/home/cache XDG_RUNTIME_DIR=$run/home/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
(cd "$run" && QT_QPA_PLATFORM=minimal:enable_fonts QT_DEBUG_BACKINGSTORE=1 \
   exec "$prefix/bin/korvane" "$prefix/share/korvane/sample/Morphy.cbf" > "$run/log.txt" 2>&1) &
korvane_pid=$!
settings=$XDG_DATA_HOME/Korvane/korvane.ini
for _ in $(seq 1 150); do
  [ -s "$settings" ] && ls "$run"/output*.png > /dev/null 2>&1 && break
  kill -0 "$korvane_pid" 2>/dev/null || { cat "$run/log.txt" >&2; fail "korvane ended early"; }
  sleep 0.2
done
sleep 1
kill -0 "$korvane_pid" 2>/dev/null || { cat "$run/log.txt" >&2; fail "korvane ended"; }
stop_korvane

# Only a database that opened saves the settings before the program ends:
# they stand in the user's folder.
[ -s "$settings" ] || fail "no settings in the user's folder: the sample database did not open"
grep -q "$prefix/share/korvane" "$settings" || fail "the settings do not name the data folder"
# The window was drawn: the last picture holds the board, the list and the panels.
last=$(ls "$run"/output*.png | tail -1)
size=$(stat -c %s "$last")
[ "$size" -gt 30000 ] || fail "the window's picture is nearly empty ($size bytes)"

after=$(listing)
[ "$before" = "$after" ] || fail "something was written under the prefix: $(diff <(echo "$before") <(echo "$after"))"
echo "installed korvane and vlek work from $prefix"
