#!/bin/sh
# A stand-in UCI engine that misbehaves on purpose when asked for a move:
# $1 is "crash" (dies by a signal), "illegal" (answers e2e5), "slow" (answers
# after 0.4 s), "silent" (never answers) or "late" (answers only after "stop").
mode=$1
while read -r line; do
    case "$line" in
        uci) echo "id name fake"; echo "uciok" ;;
        isready) echo "readyok" ;;
        go*)
            case "$mode" in
                crash) kill -SEGV $$ ;;
                illegal) echo "bestmove e2e5" ;;
                slow) sleep 0.4; echo "bestmove e2e4" ;;
            esac ;;
        stop) [ "$mode" = late ] && echo "bestmove e2e4" ;;
        quit) exit 0 ;;
    esac
done
