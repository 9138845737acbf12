#!/bin/sh
# Plays games of vlek against another engine in xboard under a virtual X
# server and checks them: vlek never makes an illegal move, never loses on
# time and never drops the connection; its own game log (the sgames file)
# holds every game with xboard's moves and result.
#
# Usage: xboard_match.sh <vlek> <opponent command> <games> <pgn-extract> <xboard> <xvfb-run>
set -eu
vlek=$1
opponent=$2
games=$3
pgn_extract=$4
xboard=$5
xvfb_run=$6

work=$(mktemp -d "${TMPDIR:-/tmp}/vlek_xboard.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'sgames vlek_games.pgn\n' > "$work/vlek.ini"
cd "$work"

# Ten seconds for forty moves, both engines pondering; the engines get
# time to write their logs before they are stopped.
# VLEK_XVFB_DISPLAY picks the server number (else the first free one).
display_choice="-a"
[ -n "${VLEK_XVFB_DISPLAY:-}" ] && display_choice="-n $VLEK_XVFB_DISPLAY"
# shellcheck disable=SC2086
"$xvfb_run" $display_choice "$xboard" -noGUI -xexit -ponder -mg "$games" -tc 0:10 -fd "$work" -sgf "$work/xboard.pgn" \
  -fcp "$vlek" -scp "$opponent" -sd "$work" -delayBeforeQuit 500 -delayAfterQuit 3 \
  > "$work/xboard.out" 2>&1 || true

fail() {
  echo "FAIL: $*"
  echo "--- xboard.pgn"; cat "$work/xboard.pgn" 2>/dev/null || true
  echo "--- xboard output"; grep -v 'ALSA\|aplay' "$work/xboard.out" | tail -20 || true
  exit 1
}

[ -f xboard.pgn ] || fail "xboard wrote no games"
played=$(grep -c '^\[Event ' xboard.pgn || true)
[ "$played" -eq "$games" ] || fail "$played of $games games played"

# Each game: vlek's colour, the result and the reason xboard gives.
summary=$(awk '
  /^\[White "Vlek/ { colour = "w" }
  /^\[Black "Vlek/ { colour = "b" }
  /^\[Result "/ { split($0, q, "\""); result = q[2] }
  /^\{.*\} *(1-0|0-1|1\/2-1\/2|\*)$/ || /\} (1-0|0-1|1\/2-1\/2|\*)$/ {
    reason = $0
    lost = (colour == "w" && result == "0-1") || (colour == "b" && result == "1-0")
    bad = lost && tolower(reason) ~ /illegal|on time|forfeit|exit|disconnect|connection|crash|stall/
    printf "%s %s %d %s\n", colour, result, bad, reason
  }' xboard.pgn)
echo "$summary"
if echo "$summary" | awk '$3 == 1 { found = 1 } END { exit found ? 0 : 1 }'; then
  fail "vlek lost a game by an illegal move, on time or by its connection"
fi
echo "$summary" | awk '
  { if (($1 == "w" && $2 == "1-0") || ($1 == "b" && $2 == "0-1")) w++;
    else if ($2 == "1/2-1/2") d++; else if ($2 == "*") u++; else l++ }
  END { printf "vlek: %d won, %d drawn, %d lost, %d unfinished\n", w, d, l, u }'

# vlek's log: the same games, moves and results as xboard's.
"$pgn_extract" -s -Wuci --notags xboard.pgn > theirs.txt 2>/dev/null
"$pgn_extract" -s -Wuci --notags vlek_games.pgn > ours.txt 2>/dev/null
normal() { awk 'BEGIN { RS = "" } { gsub(/[ \n]+/, " "); sub(/ $/, ""); print }' "$1"; }
normal theirs.txt > theirs.lines
normal ours.txt > ours.lines
cmp -s theirs.lines ours.lines || {
  echo "--- xboard"; cat theirs.lines; echo "--- vlek"; cat ours.lines
  fail "vlek's game log differs from xboard's games"
}
echo "OK: $games games against $opponent"
