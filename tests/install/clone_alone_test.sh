#!/usr/bin/env bash
# A clone of the repository with nothing beside it (no shared test data
# folder): the release build, the default book included, an install into a
# scratch prefix, and the installed vlek, run from another folder, finding
# its book. With --all the clone runs scripts/test.sh instead of the one
# build (both presets, every test) and the tests it skipped are listed.
# Usage: clone_alone_test.sh <repository> [--all]
set -euo pipefail

repository=$1
all=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

git clone -q "$repository" "$work/korvane"
cd "$work/korvane"
[ ! -e ../shared ] || fail "a shared folder stands beside the clone"
if [ "$all" = --all ]; then
  bash scripts/test.sh 2>&1 | tee "$work/test.log"
  echo "Skipped tests:"
  grep -E '\*\*\*Skipped|\[  SKIPPED \]' "$work/test.log" | sort -u || true
else
  cmake --preset release -DKORVANE_WERROR=ON > /dev/null
  cmake --build --preset release
fi
[ -s build/release/engine/protocol/qvbook.bin ] || fail "no default book was built"

prefix=$work/prefix
cmake --install build/release --prefix "$prefix" > /dev/null
[ -s "$prefix/share/vlek/qvbook.bin" ] || fail "the book is not in share/vlek"
[ -s "$prefix/share/vlek/LICENSE.txt" ] || fail "the book's licence is not in share/vlek"
mkdir -p "$work/elsewhere"
reply=$(cd "$work/elsewhere" && printf 'uci\nquit\n' | timeout 20 "$prefix/bin/vlek")
grep -q '^uciok' <<<"$reply" || fail "the installed vlek did not answer uciok: $reply"
reply=$(cd "$work/elsewhere" && printf 'bk\nquit\n' | timeout 20 "$prefix/bin/vlek")
grep -Eq '(^|: ) e4 +flags +[0-9]+ original count +[1-9]' <<<"$reply" \
  || fail "the installed vlek found no book moves: $reply"
echo "a clone on its own builds, installs, and its vlek finds its book"
