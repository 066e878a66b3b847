#!/usr/bin/env bash
# ctest-on-displays.sh <displays> [ctest arguments...]
#
# Runs CTest with a display of its own for each test running at the same
# time: starts <displays> Xvfb servers and hands them to CTest as resources,
# and each test process takes the one it was given (tests/support/
# AssignedDisplay.cpp). On one shared display the test processes take the
# keyboard focus from each other, and the framework ignores a focus move in
# a window that does not have it.
set -euo pipefail
count="$1"
shift
if ! [[ "$count" =~ ^[1-9][0-9]*$ ]]; then
    echo "ctest-on-displays.sh: the number of displays must be a positive number, not '$count'" >&2
    exit 2
fi

work="$(mktemp -d)"
servers=()
cleanup()
{
    if ((${#servers[@]} > 0)); then
        kill "${servers[@]}" 2>/dev/null || true
        wait "${servers[@]}" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The same screen as xvfb-run's; each server picks a free display number and
# writes it once it accepts connections. Without -noreset a server whose last
# client leaves resets, and a test connecting at that moment is refused.
displays=()
for ((i = 0; i < count; ++i)); do
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display$i" >"$work/xvfb$i.log" 2>&1 &
    servers+=("$!")
    for ((wait = 0; wait < 200; ++wait)); do
        [[ -s "$work/display$i" ]] && break
        if ! kill -0 "${servers[-1]}" 2>/dev/null; then
            echo "ctest-on-displays.sh: Xvfb did not start:" >&2
            cat "$work/xvfb$i.log" >&2
            exit 1
        fi
        sleep 0.05
    done
    number="$(tr -dc '0-9' <"$work/display$i")"
    if [[ -z "$number" ]]; then
        echo "ctest-on-displays.sh: Xvfb gave no display number within 10 s" >&2
        exit 1
    fi
    displays+=("$number")
done

{
    echo '{ "version": { "major": 1, "minor": 0 }, "local": [ { "displays": ['
    for ((i = 0; i < count; ++i)); do
        printf '  { "id": "%s", "slots": 1 }%s\n' "${displays[i]}" "$( ((i + 1 < count)) && echo ,)"
    done
    echo '] } ] }'
} >"$work/resources.json"

# The first display also serves what runs outside a test (test discovery).
export DISPLAY=":${displays[0]}"
# Every test has a display here: one that finds none fails rather than skips
# (tests/support/RequiredDisplay.h).
export LANTERNMOTH_REQUIRE_DISPLAY=1
status=0
ctest --resource-spec-file "$work/resources.json" "$@" || status=$?
exit "$status"
