#!/usr/bin/env bash
# The real program under a virtual X server, driven by real key events (xdotool's XTEST), its
# window grabbed by ImageMagick:
#   - `pellmire FILE` opens the file at start;
#   - Right shows another picture, Left brings back the first one exactly;
#   - Ctrl+Plus doubles the drawn frame's size, Ctrl+0 brings back the 1x picture;
#   - the mouse wheel over the picture steps to the next frame and back;
#   - a message box takes the keyboard focus (Return closes it) and gives it back to the window
#     (Ctrl+O then opens the Open dialog, Escape closes that);
#   - with QT_SCALE_FACTOR=2 the frame takes twice the device pixels each way, every sprite pixel
#     a crisp 2 x 2 square: the grab reduced by point sampling is the 1x grab.
#   xvfb_keys_test.sh PELLMIRE SAMPLE.spr
# Exits 77 (skipped) when one of the tools is missing.
set -euo pipefail
pellmire="$1"
sample="$2"
for tool in xvfb-run xauth xdotool import convert compare; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done

if [ -z "${PELLMIRE_IN_XVFB:-}" ]; then
  export PELLMIRE_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96 -noreset" "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"

# The display's part of the window, in device pixels: below the file toolbar and its rule, as
# wide as the window, down to the rule above the playback toolbar.
display_crop() {  # SCALE
  local s=$1
  echo "$((284 * s))x$((253 * s))+0+$((46 * s))"
}

grab() {  # WINDOW OUT SCALE: the display's part of the window
  import -window "$1" png:- | convert png:- -crop "$(display_crop "$3")" +repage "$2"
}

same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = "0" ]; }

# Grabs until the picture is not `$4` (or until it is, with "same"), for at most 60 seconds: the
# window repaints in its own time after a key.
grab_until() {  # WINDOW OUT SCALE differs|same REFERENCE
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    grab "$1" "$2" "$3"
    if [ "$4" = differs ] && ! same "$2" "$5"; then return 0; fi
    if [ "$4" = same ] && same "$2" "$5"; then return 0; fi
  done
  echo "the window never showed the expected picture ($4 $5)"
  return 1
}

# The size of what differs from the display's background (its top-left pixel), "W H".
drawn_size() { convert "$1" -trim -format '%w %h\n' info:; }

start() {  # SCALE: starts the viewer with the sample, waits until it shows the frame
  QT_SCALE_FACTOR=$1 "$pellmire" "$sample" &
  pids+=($!)
  local viewer=$! deadline=$((SECONDS + 60))
  # xdotool's search gives up on a window destroyed under it (the last viewer's): asked again.
  window=
  until [ -n "$window" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the viewer's window never showed"
    window=$(xdotool search --sync --onlyvisible --pid "$viewer" --name "^Pellmire - Viewer Spr$" 2>/dev/null | head -n 1) || true
  done
  xdotool windowfocus --sync "$window"
  convert -size "$((284 * $1))x$((253 * $1))" xc:'rgb(32,89,146)' "$work/empty$1.png"
  grab_until "$window" "$work/first$1.png" "$1" differs "$work/empty$1.png"
  settle "$window" "$work/first$1.png" "$1"
}

# Grabs until two grabs in a row are the same: the window has finished painting.
settle() {  # WINDOW OUT SCALE
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    cp "$2" "$work/previous.png"
    grab "$1" "$2" "$3"
    if same "$2" "$work/previous.png"; then return 0; fi
  done
  echo "the window never settled"
  return 1
}

fail() { echo "FAIL: $*"; exit 1; }

# Ends a viewer and waits until it is gone, so that no window of it is being torn down while
# xdotool walks the window tree.
stop() { kill "$1"; wait "$1" 2>/dev/null || true; }

start 1
read -r w1 h1 < <(drawn_size "$work/first1.png")
echo "1x: the first frame draws ${w1} x ${h1}"

xdotool key Right
grab_until "$window" "$work/second.png" 1 differs "$work/first1.png" || fail "Right did not change the frame"
echo "Right: another picture"

xdotool key Left
grab_until "$window" "$work/back.png" 1 same "$work/first1.png" || fail "Left did not bring back the first picture"
echo "Left: the first picture again, pixel for pixel"

xdotool key ctrl+plus
grab_until "$window" "$work/zoomed.png" 1 differs "$work/first1.png" || fail "Ctrl+Plus changed nothing"
settle "$window" "$work/zoomed.png" 1
read -r w2 h2 < <(drawn_size "$work/zoomed.png")
[ "$w2" -eq $((2 * w1)) ] && [ "$h2" -eq $((2 * h1)) ] || fail "Ctrl+Plus drew ${w2} x ${h2}, not $((2 * w1)) x $((2 * h1))"
convert "$work/zoomed.png" -trim +repage -sample 50% "$work/zoomed-reduced.png"
convert "$work/first1.png" -trim +repage "$work/first1-trimmed.png"
same "$work/zoomed-reduced.png" "$work/first1-trimmed.png" || fail "the 2x frame is not the 1x frame enlarged"
echo "Ctrl+Plus: ${w2} x ${h2}, the 1x frame enlarged by nearest neighbour"

xdotool key ctrl+0
grab_until "$window" "$work/reset.png" 1 same "$work/first1.png" || fail "Ctrl+0 did not bring back the 1x picture"
xdotool mousemove --window "$window" 140 150 click 5  # the wheel towards the user: next frame
grab_until "$window" "$work/wheeled.png" 1 differs "$work/first1.png" || fail "the wheel did not step the frame"
xdotool click 4
grab_until "$window" "$work/wheeled-back.png" 1 same "$work/first1.png" || fail "the wheel did not step back"
echo "Ctrl+0 and the wheel: the 1x picture, the next frame and back"

# At 8x the 32 x 48 frame is 384 pixels tall, taller than the display: a drag moves it.
for _ in 2 3 4 5 6 7 8; do xdotool key ctrl+plus; done
grab_until "$window" "$work/eight.png" 1 differs "$work/first1.png" || fail "Ctrl+Plus changed nothing"
settle "$window" "$work/eight.png" 1
xdotool mousemove --window "$window" 140 200 mousedown 1 mousemove --window "$window" 140 100 mouseup 1
grab_until "$window" "$work/dragged.png" 1 differs "$work/eight.png" || fail "dragging did not move the 8x frame"
xdotool key shift+Down
grab_until "$window" "$work/shifted.png" 1 differs "$work/dragged.png" || fail "Shift+Down did not move the 8x frame"
xdotool key ctrl+0
grab_until "$window" "$work/reset.png" 1 same "$work/first1.png" || fail "Ctrl+0 did not put the frame back"
echo "8x: dragging and Shift+Down move the frame; Ctrl+0 puts it back at 1x"
stop "${pids[0]}"

start 2
read -r wd hd < <(drawn_size "$work/first2.png")
[ "$wd" -eq $((2 * w1)) ] && [ "$hd" -eq $((2 * h1)) ] || fail "at scale 2 the frame takes ${wd} x ${hd} device pixels, not $((2 * w1)) x $((2 * h1))"
convert "$work/first2.png" -trim +repage -sample 50% "$work/hidpi-reduced.png"
same "$work/hidpi-reduced.png" "$work/first1-trimmed.png" || fail "at scale 2 the frame is not crisp 2 x 2 squares"
geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[ "$geometry" = "568x700" ] || fail "at scale 2 the window is $geometry device pixels, not 568x700"
echo "QT_SCALE_FACTOR=2: the frame takes ${wd} x ${hd} device pixels in a 568 x 700 window, crisp"
stop "${pids[1]}"

# A missing file: the open error stands in front of the window and has the keyboard focus.
"$pellmire" "$work/missing.spr" &
pids+=($!)
box=$(timeout 30 xdotool search --sync --onlyvisible --name '^Error de apertura$' | head -n 1)
[ -n "$box" ] || fail "no open error for a missing file"
gone() { ! xdotool search --onlyvisible --name "$1" >/dev/null; }
# Presses KEY until the window named NAME is gone, for at most a minute: a window that has just
# been mapped may not have taken the keyboard focus yet (slow under the sanitizers), and a key
# that reaches the main window instead does nothing there.
press_until_gone() {  # KEY NAME
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    xdotool key "$1"
    local until=$((SECONDS + 2))
    while [ "$SECONDS" -lt "$until" ]; do gone "$2" && return 0; done
  done
  return 1
}
press_until_gone Return '^Error de apertura$' || fail "Return did not close the message box"
# Ctrl+O until the Open dialog shows (while it is open, the window takes no more keys).
dialog=""
deadline=$((SECONDS + 60))
while [ -z "$dialog" ] && [ "$SECONDS" -lt "$deadline" ]; do
  xdotool key ctrl+o
  dialog=$(timeout 2 xdotool search --sync --onlyvisible --name '^Open Spr \.\.\.\.$' | head -n 1)
done
[ -n "$dialog" ] || fail "the focus did not come back to the window: Ctrl+O opened nothing"
press_until_gone Escape '^Open Spr \.\.\.\.$' || fail "Escape did not close the Open dialog"
echo "Focus: Return closes the message box, then Ctrl+O and Escape reach the window and its dialog"
echo "PASS"
