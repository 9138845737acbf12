#!/bin/sh
# Plays games of vlek against another engine in xboard under a virtual X
# server and checks them: vlek never makes an illegal move, never loses on
# time and never drops the connection; its own game log (the sgames file)
# holds every game with xboard's moves and result, and gives each move the
# time it took, within a second of xboard's own record of it.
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
# time to write their logs before they are stopped. xboard's games carry
# each move's score, depth and seconds.
# VLEK_XVFB_DISPLAY picks the server number (else the first free one).
display_choice="-a"
[ -n "${VLEK_XVFB_DISPLAY:-}" ] && display_choice="-n $VLEK_XVFB_DISPLAY"
# shellcheck disable=SC2086
"$xvfb_run" $display_choice "$xboard" -noGUI -xexit -ponder -mg "$games" -tc 0:10 -fd "$work" -sgf "$work/xboard.pgn" \
  -pgnExtendedInfo true -fcp "$vlek" -scp "$opponent" -sd "$work" -delayBeforeQuit 500 -delayAfterQuit 3 \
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
# The seconds of every move, one line each: game, half-move, seconds ("-"
# when the move has none). xboard writes {score/depth seconds}, leaving out
# seconds below 0.05 and the comment of a book move; vlek writes
# {score/depth Ns} or {Ns}. A comment that follows a move's own (the
# reason of the result) is not a move's.
move_times() {
  awk '
    function seconds(comment,   n, w) {
      n = split(comment, w, " ")
      if (n == 0) return "-"
      if (w[n] ~ /^[0-9]+s$/) return substr(w[n], 1, length(w[n]) - 1) + 0
      if (w[1] ~ /\/[0-9]+$/) return (n >= 2 && w[2] ~ /^[0-9.]+$/) ? w[2] + 0 : 0
      return "-"
    }
    function moves_of(text,   ply, timed, c, token) {
      ply = 0; timed = 1
      for (;;) {
        sub(/^[ \t\r]+/, "", text)
        if (text == "") break
        if (substr(text, 1, 1) == "{") {
          c = index(text, "}")
          if (c == 0) c = length(text) + 1
          token = substr(text, 2, c - 2)
          text = substr(text, c + 1)
          if (!timed) print game, ply, seconds(token)
          timed = 1
          continue
        }
        match(text, /^[^ \t\r{]+/)
        token = substr(text, 1, RLENGTH)
        text = substr(text, RLENGTH + 1)
        sub(/^[0-9]+\.+/, "", token)
        if (token == "" || token ~ /^(1-0|0-1|1\/2-1\/2|\*)$/) continue
        if (!timed) print game, ply, "-"
        ply++; timed = 0
      }
      if (!timed) print game, ply, "-"
    }
    /^\[Event / { if (game) moves_of(text); game++; text = ""; next }
    /^\[/ { next }
    { text = text " " $0 }
    END { if (game) moves_of(text) }
  ' "$1"
}

# vlek's log: each move's seconds within a second of xboard's, except
# White's first move, whose time xboard does not take (its clocks start
# with that move).
move_times xboard.pgn > theirs.times
move_times vlek_games.pgn > ours.times
awk '
  NR == FNR { theirs[$1 " " $2] = $3; next }
  {
    key = $1 " " $2
    if ($2 == 1 || !(key in theirs) || theirs[key] == "-" || $3 == "-") next
    d = $3 - theirs[key]
    if (d < 0) d = -d
    compared++
    if (d > worst) worst = d
    if (d > 1) {
      printf "game %d, half-move %d: vlek logged %d s, xboard %.1f s\n", $1, $2, $3, theirs[key]
      bad++
    }
  }
  END {
    printf "move times: %d compared, largest difference %.1f s\n", compared, worst
    exit (bad > 0 || compared == 0)
  }' theirs.times ours.times || fail "vlek's game log gives moves other times than xboard's"

echo "OK: $games games against $opponent"
