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
# time to write their logs before they are stopped. xboard's debug file
# records, to the millisecond, each line it sends to and reads from them.
# VLEK_XVFB_DISPLAY picks the server number (else the first free one).
display_choice="-a"
[ -n "${VLEK_XVFB_DISPLAY:-}" ] && display_choice="-n $VLEK_XVFB_DISPLAY"
# shellcheck disable=SC2086
"$xvfb_run" $display_choice "$xboard" -noGUI -xexit -ponder -mg "$games" -tc 0:10 -fd "$work" -sgf "$work/xboard.pgn" \
  -pgnExtendedInfo true -fcp "$vlek" -scp "$opponent" -sd "$work" -delayBeforeQuit 500 -delayAfterQuit 3 \
  -debug -nameOfDebugFile "$work/xboard.debug" > "$work/xboard.out" 2>&1 || true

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
# vlek's log gives each move the seconds it took. xboard's own record of
# that time is taken from its debug file: from the line that gave an engine
# the move to answer (or "go") to the line that brought the engine's move.
# (The seconds in xboard's PGN come from its clocks, which at times charge
# a move with seconds that no line waited for.) The lines are
# "<ms> >first : <text>" sent to vlek, "<ms> <first : <text>" read from it,
# and the same with "second:" for the opponent. A game's moves count from
# the first "go" after "new" until its end ("GameEnds(n, ...)" with n > 0).
awk '
  function is_move(t) { return t ~ /^[a-h][1-8][a-h][1-8][qrbnk]?$/ }
  $2 == ">first" && $3 == ":" && $4 == "new" { waiting = 1; playing = 0 }
  /^GameEnds\([1-9]/ { playing = 0 }
  waiting && (($2 == ">first" && $4 == "go") || ($2 == ">second:" && $3 == "go")) {
    waiting = 0; playing = 1; game++; ply = 0
  }
  $2 == ">first" && $3 == ":" && ($4 == "go" || is_move($4)) { sent["first"] = $1; line["first"] = NR }
  $2 == ">second:" && ($3 == "go" || is_move($3)) { sent["second"] = $1; line["second"] = NR }
  playing && (($2 == "<first" && $3 == ":" && $4 == "move") || ($2 == "<second:" && $3 == "move")) {
    who = $2 == "<first" ? "first" : "second"
    ply++
    printf "%d %d %.3f %d %d\n", game, ply, ($1 - sent[who]) / 1000, line[who], NR
  }' xboard.debug > theirs.times

# vlek writes {score/depth Ns} or {Ns} after each move; a comment that
# follows a move's own (the reason of the result) is not a move's.
awk '
  function seconds(comment,   n, w) {
    n = split(comment, w, " ")
    if (n > 0 && w[n] ~ /^[0-9]+s$/) return substr(w[n], 1, length(w[n]) - 1) + 0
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
' vlek_games.pgn > ours.times

# Each logged time within a second of xboard's, except White's first move,
# whose time xboard's clocks do not take. vlek logs whole seconds. A move
# off by more shows the lines xboard exchanged meanwhile.
status=0
awk '
  NR == FNR { theirs[$1 " " $2] = $3; from[$1 " " $2] = $4; to[$1 " " $2] = $5; next }
  {
    key = $1 " " $2
    if ($2 == 1 || !(key in theirs) || $3 == "-") next
    d = $3 - theirs[key]
    if (d < 0) d = -d
    compared++
    if (d > worst) worst = d
    if (d > 1) {
      printf "game %d, half-move %d: vlek logged %d s, xboard %.1f s (debug lines %d-%d)\n", \
        $1, $2, $3, theirs[key], from[key], to[key]
      bad++
    }
  }
  END {
    printf "move times: %d compared, largest difference %.1f s\n", compared, worst
    exit (bad > 0 || compared == 0)
  }' theirs.times ours.times > times.out || status=$?
cat times.out
if [ "$status" -ne 0 ]; then
  sed -n 's/.*(debug lines \([0-9]*\)-\([0-9]*\))$/\1 \2/p' times.out | head -3 |
    while read -r first last; do
      echo "--- xboard.debug lines $first-$last"
      sed -n "${first},${last}p" xboard.debug | grep -v '^[0-9]* <first : *[0-9]\+ \+-\?[0-9]' | head -40
    done
  fail "vlek's game log gives moves other times than xboard's"
fi

echo "OK: $games games against $opponent"
