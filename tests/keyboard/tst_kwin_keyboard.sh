#!/bin/bash
# tst_kwin_keyboard.sh TRAINER FINGERS: the trainer on Wayland under KWin (nested in Xvfb) with maliit
# as KWin's input method. A finger put down through KWin's fake input taps the active answer box:
# maliit comes up over the lower part of the screen and reports its place, and the active card must
# then lie above it, nothing else of the window moving; a finger drawn down the sheet then scrolls it;
# the settings dialog opened then lies above the keyboard.
set -u
trainer=$1
fingers=$2

# Its servers in a network namespace of their own where one can be had, so that they meet no other,
# and a session bus of its own for KWin and maliit.
if [ -z "${KEYBOARD_TEST_UNSHARED:-}" ] && unshare -n -r true 2>/dev/null; then
    KEYBOARD_TEST_UNSHARED=1 exec unshare -n -r "$0" "$@"
fi
for tool in Xvfb xdotool import convert compare dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
if [ -z "${KEYBOARD_TEST_BUS:-}" ]; then
    KEYBOARD_TEST_BUS=1 exec dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    [ -n "${KEEP_KEYBOARD_SHOTS:-}" ] && cp "$work"/*.png "$KEEP_KEYBOARD_SHOTS"/ 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb reported no display"
DISPLAY=:$(cat "$work/display")
export DISPLAY

# KWin shows its virtual keyboard for a text box touched by a finger; maliit draws with Qt Quick's
# software renderer, as Xvfb has no GPU.
printf '[Wayland]\nVirtualKeyboardEnabled=true\n' >"$XDG_CONFIG_HOME/kwinrc"
KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 QT_QUICK_BACKEND=software LIBGL_ALWAYS_SOFTWARE=1 KWIN_COMPOSE=Q \
    kwin_wayland --x11-display "$DISPLAY" --socket wayland-trainer --width 1280 --height 1024 \
    --inputmethod "$(command -v maliit-keyboard)" >"$work/kwin.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/wayland-trainer" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/wayland-trainer" ] || fail "KWin made no Wayland socket"
export WAYLAND_DISPLAY=wayland-trainer
# The touch device is there before the trainer looks at its seat.
"$fingers" s 100000 >"$work/fingers.log" 2>&1 &
pids+=($!)
sleep 2

shot() { import -window root -display "$DISPLAY" -depth 8 "$work/$1.png"; }
pixel() { convert "$work/$1.png" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1; }
# The rows of column 300 (a card's ground, between its answer box and its badge) that are white, the
# active card's ground, between two rows.
white_rows() { convert "$work/$1.png" -crop "1x$(($3 - $2 + 1))+300+$2" +repage -depth 8 txt:- |
    awk -F'[,:]' -v top="$2" '/#FFFFFF/ { print $2 + top }'; }
# The keyboard reports its top as row 575 of the screen (0,575 1280x449).
keyboard_top=575

QT_QPA_PLATFORM=wayland "$trainer" 12 1 5 >"$work/trainer.log" 2>&1 &
pids+=($!)
for _ in $(seq 60); do
    shot start
    [ "$(pixel start 40 40)" = "#EEFFCC" ] && break
    sleep 0.5
done
[ "$(pixel start 40 40)" = "#EEFFCC" ] || fail "the trainer's window did not come up"
xdotool mousemove 600 600 click 1
sleep 0.5
for _ in $(seq 6); do
    xdotool type 1
    xdotool key Return
    sleep 0.4
done
sleep 1
shot before
mapfile -t active < <(white_rows before 130 1023)
[ ${#active[@]} -gt 60 ] || fail "no active card on the screen"
[ "${active[-1]}" -ge $keyboard_top ] || fail "the active card is above the keyboard's place already"

"$fingers" d 240 $((active[0] + 71)) s 60 u >>"$work/fingers.log" 2>&1
sleep 2
shot keyboard
grep -q "reporting <x y w h>: < 0 $keyboard_top 1280 449 >" "$work/kwin.log" ||
    fail "maliit reported no keyboard over the lower part of the screen"
mapfile -t above < <(white_rows keyboard 130 $((keyboard_top - 1)))
[ ${#above[@]} -ge $((${#active[@]} - 2)) ] ||
    fail "the active card is not above the keyboard: ${#above[@]} of its ${#active[@]} rows there"
[ "${above[-1]}" -ge $((keyboard_top - 20)) ] || fail "the sheet scrolled further than the keyboard needs"
# The command panel stays where it was.
[ "$(compare -metric AE -crop 180x420+1090+90 "$work/before.png" "$work/keyboard.png" null: 2>&1)" = 0 ] ||
    fail "the command panel moved"

# A finger drawn 60 pixels down the sheet shows the cards before: the active card goes down with it.
"$fingers" d 600 250 s 30 m 600 270 s 30 m 600 290 s 30 m 600 310 s 30 u >>"$work/fingers.log" 2>&1
sleep 1
shot swiped
mapfile -t moved < <(white_rows swiped 130 $((keyboard_top - 1)))
[ ${#moved[@]} -gt 0 ] || fail "the active card went out of sight"
shift_rows=$((moved[0] - above[0]))
((shift_rows >= 55 && shift_rows <= 65)) || fail "the sheet moved $shift_rows rows under a 60-pixel swipe"

# The settings dialog, opened by a finger, and its first box tapped: with the keyboard up the dialog
# lies whole above it, «Сохранить» with it. Its ground is the status bar's, far below.
dialog_rows() { convert "$work/$1.png" -crop "1x$(($3 - $2 + 1))+640+$2" +repage -depth 8 txt:- |
    awk -F'[,:]' -v top="$2" '/#DDDD80/ { print $2 + top }'; }
"$fingers" d 1196 300 s 60 u >>"$work/fingers.log" 2>&1
sleep 2
shot dialog
mapfile -t dialog < <(dialog_rows dialog 0 900)
[ ${#dialog[@]} -gt 200 ] || fail "the settings dialog did not open"
"$fingers" d 598 $((dialog[0] + 74)) s 60 u >>"$work/fingers.log" 2>&1
sleep 2
shot dialog-keyboard
# The keyboard's lowest row of keys, where the status bar was.
[ "$(pixel dialog-keyboard 20 1000)" = "$(pixel keyboard 20 1000)" ] || fail "maliit did not come up for the dialog's box"
mapfile -t lifted < <(dialog_rows dialog-keyboard 0 $((keyboard_top - 1)))
[ ${#lifted[@]} -eq ${#dialog[@]} ] ||
    fail "the dialog is not above the keyboard: ${#lifted[@]} of its ${#dialog[@]} rows there"
echo "PASS: the active card came above maliit's keyboard, a swipe moved the sheet $shift_rows rows, and" \
    "the settings dialog lay above the keyboard at rows ${lifted[0]} to ${lifted[-1]}"
