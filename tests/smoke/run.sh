#!/usr/bin/env bash
# Smoke test of the programs users run, given their build folder (build/release): each program
# starts; the main program's and the player's load roads read one picture of every kind the
# readers' fixtures hold (pictures.txt); the player plays a show of the metafiles; and in every
# run, with all symbols bound at start, no call libwmf makes to a library function of its own
# binds anywhere but in libwmf.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
data="$(cd "$here/../data" && pwd)"
build="$(cd "${1:?usage: run.sh BUILD_FOLDER}" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# A home of its own: nothing of the user's profile, folders or projects is read or written.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export TESSALINE_PROFILE_DIR="$work/profile" QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$TESSALINE_PROFILE_DIR"
failures=0

# Runs a program with every symbol bound at its start and the bindings logged under the name.
# With -e first, the shell running it becomes the program: a program started in the background
# so has the pid $! names, and a signal sent there reaches the program itself.
traced() {
    local replace=
    if [ "$1" = -e ]; then
        replace=exec
        shift
    fi
    local name="$1"
    shift
    $replace env LD_BIND_NOW=1 LD_DEBUG=bindings LD_DEBUG_OUTPUT="$work/bindings.$name" "$@"
}

# Whether the process runs (a child that ended but is not waited for yet does not).
running() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) && [ -n "$state" ] && [ "${state:0:1}" != Z ]
}

# The processes of programs from the build folder that still run, one "pid program" a line.
left_running() {
    local exe target
    for exe in /proc/[0-9]*/exe; do
        target=$(readlink "$exe" 2>/dev/null) || continue
        case "$target" in
        "$build"/*) exe=${exe%/exe} && echo "${exe#/proc/} $target" ;;
        esac
    done
}

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# A program that runs until it is closed: it must still be running after a while.
starts() {
    local name="$1" program="$2"
    traced -e "$name" "$program" >"$work/$name.out" 2>&1 &
    local pid=$!
    sleep 8
    if running "$pid"; then
        echo "started: $name"
        kill -TERM "$pid"
        local tries=0
        while running "$pid" && [ "$tries" -lt 100 ]; do
            sleep 0.1
            tries=$((tries + 1))
        done
        if running "$pid"; then
            fail "$name still runs 10 seconds after it was told to end"
            kill -KILL "$pid"
        fi
        wait "$pid" 2>/dev/null
    else
        wait "$pid"
        fail "$name ended at start with status $?: $(tail -n 5 "$work/$name.out")"
    fi
}

already=$(left_running)
starts tessaline "$build/app/tessaline"
starts tessaline3d "$build/viewer/tessaline3d"

# The player plays a show of the metafiles through to its end.
show="$work/show"
mkdir -p "$show"
printf '[Settings]\nCount=4\nFadeIn=0\n1=%s\n2=%s\n3=%s\n4=%s\n' "$data/metafile/rect.wmf" \
    "$data/metafile/rect-plain.wmf" "$data/metafile/ellipse.wmf" "$data/metafile/rect.emf" >"$show/show.ini"
if timeout 120 env LD_BIND_NOW=1 LD_DEBUG=bindings LD_DEBUG_OUTPUT="$work/bindings.orvix" "$build/player/orvix" \
    "$show/show.ini" >"$work/orvix.out" 2>&1; then
    echo "played: orvix, a show of $(grep -c '^[0-9]=' "$show/show.ini") metafiles"
else
    fail "orvix ended the show with status $?: $(tail -n 5 "$work/orvix.out")"
fi

# One picture of every kind through each program's own load road.
main=() player=()
while read -r who path; do
    case "$who" in
    both) main+=("$data/$path") player+=("$data/$path") ;;
    main) main+=("$data/$path") ;;
    esac
done < <(grep -E '^[a-z]' "$here/pictures.txt")
traced main-reads "$build/tests/smoke/smoke_main_program_reads" "${main[@]}" \
    || fail "the main program's load roads (above)"
traced player-reads "$build/tests/smoke/smoke_player_reads" "${player[@]}" \
    || fail "the player's load road (above)"

# libwmf's own functions bind inside libwmf's two libraries, also in the runs that loaded
# libemf2svg and its libuemf (which exports a wmf_free of its own).
bindings=$(cat "$work"/bindings.* 2>/dev/null)
wrong=$(grep -E "binding file [^ ]*libwmf[^ ]* .* to [^ ]* .*symbol \`wmf_" <<<"$bindings" \
    | grep -vE " to [^ ]*libwmf(lite)?-[^ ]* " | sort -u)
[ -z "$wrong" ] || fail "libwmf's calls bind outside libwmf:"$'\n'"$wrong"
grep -qE "libwmf-[^ ]* \[0\] to [^ ]*libwmflite-[^ ]* \[0\]: normal symbol \`wmf_free'" <<<"$bindings" \
    || fail "no run bound libwmf's wmf_free: the binding check saw no libwmf"
grep -q "calling init: [^ ]*libuemf" <<<"$bindings" \
    || fail "no run loaded libuemf: the binding check saw no enhanced metafile drawn"

# Nothing the test started outlives it (what ran before it is not its own).
left=$(left_running | awk 'NR == FNR { seen[$1]; next } !($1 in seen)' <(printf '%s\n' "$already") -)
if [ -n "$left" ]; then
    fail "programs still running after the test:"$'\n'"$left"
    kill -KILL $(cut -d' ' -f1 <<<"$left") 2>/dev/null
fi

if [ "$failures" -ne 0 ]; then
    echo "release smoke test: $failures failed"
    exit 1
fi
echo "release smoke test: passed"
