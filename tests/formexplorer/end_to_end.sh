#!/usr/bin/env bash
# The form explorer under Wine, driven as a user drives it: a drive letter mapped to a folder of
# the test's own, real X clicks from xdotool on the nodes the explorer's log places, and the log's
# event lines and listings checked. A letter whose target is missing stands for a drive without
# a medium (Wine has no empty CD drive).
#
#   end_to_end.sh BIN_FOLDER [SCREENSHOT.png]
#
# BIN_FOLDER holds ludrane-formexplorer.exe with its modules and pictures. With SCREENSHOT.png,
# LUDRANE_GRAB names a program that saves the X screen to the PNG file it is given, run once
# the folder's files are listed. Runs on an X display
# and in a Wine prefix of its own, so that nothing else on the display takes its clicks.
set -euo pipefail
bin=$(realpath "$1")
shot=${2:-}
if [ -z "${LUDRANE_E2E_OWN_DISPLAY:-}" ]; then
    LUDRANE_E2E_OWN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

work=$(mktemp -d /tmp/ludrane-e2e.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
explorer=
cleanup() {
    [ -n "$explorer" ] && kill "$explorer" 2>/dev/null
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
log=$work/logs/events.log

fail() {
    echo "end_to_end: $*" >&2
    echo "--- the explorer's log:" >&2
    cat "$log" >&2 2>/dev/null || true
    echo "--- its output:" >&2
    cat "$work/output.txt" >&2 2>/dev/null || true
    exit 1
}

# Waits until the log has a line matching the extended regular expression (tabs as \t).
wait_for() {
    local pattern=$1 seconds=${2:-60}
    local deadline=$((SECONDS + seconds))
    until grep -qP -- "$pattern" "$log" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "no line matching '$pattern' within $seconds s"
        kill -0 "$explorer" 2>/dev/null || fail "the explorer ended"
        sleep 0.2
    done
}

# The last place the log gives for a node of the level whose caption starts with the text:
# "X Y" of the middle of its row, in the form's client coordinates.
node_middle() {
    local level=$1 caption=$2
    awk -F'\t' -v level="$level" -v caption="$caption" \
        '$1 == "Node" && $2 == level && index($7, caption) == 1 {
            x = $3 + 12; y = $4 + int($6 / 2) } END { if (x != "") print x, y }' "$log"
}

# A left click at a point of the form's client area.
click_node() {
    local level=$1 caption=$2 place
    place=$(node_middle "$level" "$caption")
    [ -n "$place" ] || fail "the log places no node $caption of level $level"
    set -- $place
    xdotool mousemove --sync $((client_x + $1)) $((client_y + $2)) click 1
}

wineboot -i >/dev/null 2>&1
wineserver -w  # the prefix is complete once its server has gone
mkdir -p "$work/drive/Alpha/Inner" "$work/drive/beta" "$work/logs"
printf 12345 >"$work/drive/Alpha/one.txt"
printf abc >"$work/drive/Alpha/two.txt"
printf x >"$work/drive/root.txt"
printf 'Work\n' >"$work/drive/.windows-label"  # Wine's volume label, a hidden file of the root
devices=$WINEPREFIX/dosdevices
# Only the drives of the test (and Wine's C:): the whole file system as Z: would make the tree
# slow and different on every machine.
rm -f "$devices/z:"
ln -s "$work/drive" "$devices/m:"
ln -s "$work/gone" "$devices/n:"  # a target that is missing: no medium
ln -s "$bin" "$devices/p:"
ln -s "$work/logs" "$devices/l:"

cd "$bin"
wine 'P:\ludrane-formexplorer.exe' --log 'L:\events.log' >"$work/output.txt" 2>&1 &
explorer=$!
wait_for '^Status\tClick a folder$' 120
grep -qP '^Drives\t.*\tM: WORK(\t|$)' "$log" || fail "drive M: is not in the tree with its label"
grep -qP '^Drives\t.*\tN:' "$log" || fail "drive N: is not in the tree"

# The form's client area on the screen: Wine's X window of a top-level window is its client
# area when no window manager draws the frame.
window=$(xdotool search --sync --name 'Ludrane Explorer' | head -1)
eval "$(xdotool getwindowgeometry --shell "$window")"
client_x=$X client_y=$Y

click_node 0 'M:'
wait_for '^OnChangeDirectory\tM:\\\t2\t6$'
wait_for '^List\t2\t\.windows-label\troot\.txt$'

# The drive opens with the right arrow key; its folders are placed in the log.
xdotool key --window "$window" Right
wait_for '^Node\t1\t.*\tAlpha$'
click_node 1 'Alpha'
wait_for '^OnChangeDirectory\tM:\\Alpha\t2\t8$'
wait_for '^List\t2\t(one\.txt\ttwo\.txt|two\.txt\tone\.txt)$'
if [ -n "$shot" ]; then
    sleep 0.5  # the list paints
    [ -n "${LUDRANE_GRAB:-}" ] || fail "LUDRANE_GRAB names no screenshot program"
    "$LUDRANE_GRAB" "$shot" || fail "no screenshot"
fi

click_node 0 'N:'
wait_for '^OnDriveNotAvailable\tN:\\$'
wait_for '^List\t0$'  # the folder before's rows are gone
echo "end_to_end: drives, a folder's listing and a drive without a medium as expected"
