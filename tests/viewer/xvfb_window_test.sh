#!/usr/bin/env bash
# The real program under a virtual X server with a real window manager (openbox), driven by real
# key events (xdotool's XTEST), its window grabbed by ImageMagick:
#   - a fresh start is the design window, 284 x 350, and the manager may maximise it;
#   - B shows a checkerboard behind the frame's transparent pixels, and round again the plain picture;
#   - Page Down reaches the next SPR file of the folder in natural order (f2, f5, f10), past a
#     damaged one whose message Return closes; Page Up comes back;
#   - resizing the window shows more of a 600 x 400 frame (whole at 900 x 700); back at the design
#     size F fits it whole (1/3: 200 x 134); F11 makes the window full screen and back;
#   - `]` doubles the measured frame rate of playback (frames advanced in three seconds);
#   - during a 2,000-file "All" export the window repaints (two grabs differ) and its caption
#     counts the files.
#   xvfb_window_test.sh PELLMIRE SOURCE_DIR
# Exits 77 (skipped) when one of the tools is missing.
set -euo pipefail
pellmire="$1"
source_dir="$2"
for tool in xvfb-run xauth xdotool xprop openbox import convert compare identify python3; do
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
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work" HOME="$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
deadline=$((SECONDS + 30))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  [ "$SECONDS" -lt "$deadline" ] || fail "openbox did not start"
done

# The sprites: the walker sample, a damaged file and a 600 x 400 frame (a border of palette index
# 31, index 0 inside) in one folder; 2,000 frames of 128 x 128, frame k all index k (for k up to
# 255), in another.
mkdir -p "$work/walk" "$work/many" "$work/out"
cp "$source_dir/samples/walker.spr" "$work/walk/f2.spr"
head -c 12 "$source_dir/samples/walker.spr" >"$work/walk/f5.spr"
python3 - "$source_dir/tools" "$work" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
from spr_file import spr
work = sys.argv[2]
w, h = 600, 400
px = bytearray(w * h)
for x in range(w):
    px[x] = px[(h - 1) * w + x] = 31
for y in range(h):
    px[y * w] = px[y * w + w - 1] = 31
open(work + "/walk/f10.spr", "wb").write(spr([(w, h, bytes(px))]))
frames = [(128, 128, bytes([(k - 1) % 255 + 1]) * (128 * 128)) for k in range(1, 2001)]
open(work + "/many/many.spr", "wb").write(spr(frames))
EOF

# The display's part of the window: below the file toolbar and its rule, as wide as the window,
# down to the rule above the playback toolbar (the display reaches one pixel past each side).
grab() {  # OUT [WIDTH HEIGHT]: the display's part of the window
  local w=${2:-284} h=${3:-350}
  import -window "$window" png:- | convert png:- -crop "${w}x$((h - 97))+0+46" +repage "$1"
}
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" = "0" ]; }
# Grabs until the picture differs from (or is the same as) REFERENCE, for at most 60 seconds.
grab_until() {  # OUT differs|same REFERENCE [WIDTH HEIGHT]
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    grab "$1" "${@:4}"
    if [ "$2" = differs ] && ! same "$1" "$3"; then return 0; fi
    if [ "$2" = same ] && same "$1" "$3"; then return 0; fi
  done
  return 1
}
settle() {  # OUT [WIDTH HEIGHT]: grabs until two grabs in a row are the same
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    cp "$1" "$work/previous.png"
    grab "$1" "${@:2}"
    if same "$1" "$work/previous.png"; then return 0; fi
  done
  return 1
}
geometry() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }
wait_geometry() {  # WxH
  local deadline=$((SECONDS + 30))
  until [ "$(geometry)" = "$1" ]; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
  done
}
# The size of what differs from the picture's top-left pixel, "W H".
drawn_size() { convert "$1" -trim -format '%w %h\n' info:; }
# How many pixels of the picture have the colour.
count_colour() {  # PICTURE COLOUR
  convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:int(mean*w*h+0.5)]' info:
}
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
stop() { kill "$1"; wait "$1" 2>/dev/null || true; }
start() {  # FILE: starts the viewer, waits until its window is up and focused
  "$pellmire" "$1" &
  pids+=($!)
  viewer=$!
  # xdotool's search walks the window tree and gives up on a window destroyed under it (the last
  # viewer's, still being torn down by the window manager): it is asked again until it answers.
  window=
  local deadline=$((SECONDS + 60))
  until [ -n "$window" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the viewer's window never showed"
    window=$(xdotool search --sync --onlyvisible --pid "$viewer" --name "^Pellmire - Viewer Spr$" 2>/dev/null | head -n 1) || true
  done
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
}
gone() { ! xdotool search --onlyvisible --name "$1" >/dev/null; }
press_until_gone() {  # KEY NAME
  local deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    xdotool key "$1"
    local until=$((SECONDS + 2))
    while [ "$SECONDS" -lt "$until" ]; do gone "$2" && return 0; done
  done
  return 1
}

start "$work/walk/f2.spr"
[ "$(geometry)" = "284x350" ] || fail "a fresh start is $(geometry), not 284x350"
xprop -id "$window" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_MAXIMIZE_HORZ || fail "the window manager may not maximise the window"
convert -size 284x253 xc:'rgb(32,89,146)' "$work/empty.png"
grab_until "$work/walker.png" differs "$work/empty.png" || fail "the walker never showed"
settle "$work/walker.png" || fail "the window never settled"
echo "start: the design window, 284 x 350, maximisable"

# B: the checkerboard (8-pixel squares of grey 153 and 102, from the display's corner, one
# column left of the window's) everywhere palette colour 0 was: the walker's own pixels stay.
background=$(pixel "$work/walker.png" 0 0)
xdotool key b
grab_until "$work/checkered.png" differs "$work/walker.png" || fail "B changed nothing"
settle "$work/checkered.png" || fail "the window never settled"
[ "$(pixel "$work/checkered.png" 2 2)" = "srgb(153,153,153)" ] || fail "no light square at the corner: $(pixel "$work/checkered.png" 2 2)"
[ "$(pixel "$work/checkered.png" 8 2)" = "srgb(102,102,102)" ] || fail "no dark square beside it: $(pixel "$work/checkered.png" 8 2)"
[ "$(count_colour "$work/checkered.png" "$background")" = 0 ] || fail "palette colour 0 is still shown"
figure=$(( 284 * 253 - $(count_colour "$work/walker.png" "$background") ))
shown=$(( 284 * 253 - $(count_colour "$work/checkered.png" 'rgb(153,153,153)') - $(count_colour "$work/checkered.png" 'rgb(102,102,102)') ))
[ "$figure" -eq "$shown" ] || fail "the walker's $figure pixels became $shown"
xdotool key b b b
grab_until "$work/plain.png" same "$work/walker.png" || fail "B round again did not bring back the plain picture"
echo "B: a checkerboard behind the walker's $figure pixels, and the plain picture round again"

# Page Down or Page Up onto the damaged f5.spr: its message, closed by Return, and the picture
# as it was.
onto_damaged() {  # KEY
  xdotool key "$1"
  timeout 30 xdotool search --sync --onlyvisible --name '^Error de apertura$' >/dev/null || fail "no message for the damaged f5.spr"
  press_until_gone Return '^Error de apertura$' || fail "Return did not close the message box"
  xdotool windowactivate --sync "$window" 2>/dev/null || true
}
onto_damaged Next
grab "$work/kept.png"
same "$work/kept.png" "$work/walker.png" || fail "the damaged file replaced the walker"
xdotool key Next  # past it: f10
grab_until "$work/large.png" differs "$work/walker.png" || fail "Page Down did not reach f10.spr"
settle "$work/large.png" || fail "the window never settled"
border=$(count_colour "$work/large.png" 'rgb(31,224,217)')
[ "$border" -eq 0 ] || fail "the 600 x 400 frame's border shows at 284 x 350 ($border pixels)"
onto_damaged Prior
xdotool key Prior
grab_until "$work/back.png" same "$work/walker.png" || fail "Page Up did not come back to f2.spr"
onto_damaged Next
xdotool key Next
grab_until "$work/large-again.png" same "$work/large.png" || fail "Page Down did not reach f10.spr again"
echo "Page Down: f2, the damaged f5 (its message), f10; Page Up back to f2"

# Resizing: the display grows, the frame placed by the rule in it, the whole of it now shown.
xdotool windowsize "$window" 900 700
wait_geometry 900x700 || fail "the window was not resized: $(geometry)"
grab_until "$work/grown.png" differs "$work/large.png" 900 700 || fail "resizing changed nothing"
settle "$work/grown.png" 900 700 || fail "the window never settled"
border=$(count_colour "$work/grown.png" 'rgb(31,224,217)')
[ "$border" -eq $((2 * 600 + 2 * 398)) ] || fail "at 900 x 700 the border shows $border pixels, not 1996"
read -r gw gh < <(drawn_size "$work/grown.png")
[ "$gw" = 600 ] && [ "$gh" = 400 ] || fail "at 900 x 700 the frame draws $gw x $gh"
echo "resized to 900 x 700: the 600 x 400 frame whole ($border border pixels)"

xdotool windowsize "$window" 284 350
wait_geometry 284x350 || fail "the window did not come back to 284 x 350: $(geometry)"
grab_until "$work/small-again.png" same "$work/large.png" || fail "back at 284 x 350 the picture is not as before"
xdotool key f
grab_until "$work/fitted.png" differs "$work/large.png" || fail "F changed nothing"
settle "$work/fitted.png" || fail "the window never settled"
convert "$work/fitted.png" -trim "$work/fitted-trim.png"
read -r fw fh < <(drawn_size "$work/fitted.png")
page=$(convert "$work/fitted-trim.png" -format '%X %Y' info:)
read -r fx fy <<<"${page//+/}"
[ "$fw" = 200 ] && [ "$fh" = 134 ] || fail "F drew the frame $fw x $fh, not 200 x 134"
[ "$fx" -gt 0 ] && [ "$fy" -gt 0 ] && [ $((fx + fw)) -lt 284 ] && [ $((fy + fh)) -lt 253 ] || fail "F left the frame at $fx,$fy, cut"
echo "F: the 600 x 400 frame whole at 1/3, $fw x $fh at $fx,$fy"

xdotool key F11
wait_geometry 1280x1024 || fail "F11 did not make the window full screen: $(geometry)"
xdotool key F11
wait_geometry 284x350 || fail "F11 again did not bring the window back: $(geometry)"
echo "F11: full screen, 1280 x 1024, and back"
stop "$viewer"

# A fresh start remembers nothing.
start "$work/many/many.spr"
[ "$(geometry)" = "284x350" ] || fail "the next start is $(geometry), not 284x350"
convert -size 284x253 xc:'rgb(32,89,146)' "$work/empty.png"
grab_until "$work/many.png" differs "$work/empty.png" || fail "many.spr never showed"
settle "$work/many.png" || fail "the window never settled"

# The frame shown, from its colour: frame k is index k, whose red is k.
frame_shown() {
  grab "$work/frame.png"
  settle "$work/frame.png" >/dev/null
  convert "$work/frame.png" -format '%[fx:int(255*p{141,116}.r+0.5)]' info:
}
played() {  # frames advanced in three seconds of playback from frame 1
  xdotool key Home
  local deadline=$((SECONDS + 30))
  until [ "$(frame_shown)" = 1 ]; do [ "$SECONDS" -lt "$deadline" ] || fail "Home did not show frame 1"; done
  xdotool key space
  sleep 3
  xdotool key space
  echo $(($(frame_shown) - 1))
}
slow=$(played)
xdotool key bracketright
fast=$(played)
echo "playback: $slow frames in three seconds at 8 a second, $fast after ]"
[ "$slow" -ge 12 ] && [ "$slow" -le 30 ] || fail "8 frames a second played $slow frames in three seconds"
[ $((fast * 10)) -ge $((slow * 16)) ] && [ $((fast * 10)) -le $((slow * 25)) ] || fail "] did not double the rate: $slow, then $fast"

# A 2,000-file export (All - Gif Transparent, the dialog's fifth entry) while playing: the window
# repaints between the files and its caption counts them.
xdotool key l space
xdotool key ctrl+e
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Export Spr to\.\.\.$' | head -n 1)
[ -n "$dialog" ] || fail "Ctrl+E opened no Export dialog"
# The name goes to the dialog only once it has the keyboard: on a loaded machine (a sanitizer
# build) it may be drawn well before its file name field takes keys.
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
xdotool windowfocus --sync "$dialog"
sleep 1
xdotool type --delay 5 "$work/out/many.gif"
# The field's completer pops up and down while the name is typed; the keys that choose the form
# and accept wait until it has settled, or the popup takes them.
sleep 1
xdotool key Tab Down Down Down Down
sleep 0.5
xdotool key Return
# The export has begun once the caption is the busy one.
for _ in $(seq 1 300); do
  case "$(xdotool getwindowname "$window")" in *Writting) break ;; esac
  sleep 0.1
done
# While the caption counts the files, each grab's frame is read from its colour (index k: red k,
# green 255 - k); a window that did not repaint would show one frame, or none, throughout.
frames_seen=()
counted=""
deadline=$((SECONDS + 120))
while [ "$SECONDS" -lt "$deadline" ]; do
  caption=$(xdotool getwindowname "$window")
  case "$caption" in
    *"of 2,000 - Pellmire - Viewer Spr - Writting") counted="$caption" ;;
    "Pellmire - Viewer Spr") [ -n "$counted" ] && break; continue ;;
    *) continue ;;
  esac
  grab "$work/during.png"
  read -r red green < <(convert "$work/during.png" -format '%[fx:int(255*p{141,116}.r+0.5)] %[fx:int(255*p{141,116}.g+0.5)]\n' info:)
  [ $((red + green)) -eq 255 ] && frames_seen+=("$red")
done
distinct=$(printf '%s\n' "${frames_seen[@]}" | sort -u | wc -l)
files=$(find "$work/out" -name 'many-*.gif' | wc -l)
echo "export: $files files; ${#frames_seen[@]} grabs while the caption counted, $distinct frames among them; last count seen: '$counted'"
[ "$files" -eq 2000 ] || fail "the export wrote $files files, not 2000"
[ -n "$counted" ] || fail "the caption never counted the files"
[ "$distinct" -ge 2 ] || fail "the window did not repaint during the export: frames seen ${frames_seen[*]}"
[ "$(identify -format '%w %h' "$work/out/many-2000.gif")" = "128 128" ] || fail "many-2000.gif is not a 128 x 128 image"
stop "$viewer"
echo "PASS"
