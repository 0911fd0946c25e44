#!/usr/bin/env bash
# Installs the program as a desktop would get it, checks what lands where and
# validates it, and starts the installed program through its desktop entry,
# at scales 1, 2 and 3. (The Debian package is built and checked in a clean
# root by scripts/check-debian-package.)
#   install_test.sh BUILD_DIR ARTIFACT_DIR "ICON SIZES" SOURCE_DIR
set -euo pipefail

build=$1
artifacts=$2
icon_sizes=$3
source=$4
mkdir -p "$artifacts"
work=$(mktemp -d)
source "$(dirname "$0")/../support/xsession.sh"
app_id=de.zeitquell.Zeitquell

require_tools desktop-file-validate appstreamcli file import

# cmake --install: every file in its standard place, the validators content.
DESTDIR="$work/destdir" cmake --install "$build" --prefix /usr >/dev/null
check_tree() {  # ROOT
    local root=$1 size
    [ -x "$root/usr/bin/zeitquell" ] || fail "no program in $root/usr/bin"
    for size in $icon_sizes; do
        local icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
        [ -f "$icon" ] || fail "no $size pixel icon"
        file "$icon" | grep -q "$size x $size" || fail "the $size pixel icon is $(file -b "$icon")"
    done
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no scalable icon"
    [ -f "$root/usr/share/man/man1/zeitquell.1" ] || fail "no manual page"
    desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "the desktop entry is not valid"
    appstreamcli validate --no-net "${appstream_overrides[@]}" "$root/usr/share/metainfo/$app_id.metainfo.xml" \
        >"$work/appstream.log" 2>&1 \
        || { cat "$work/appstream.log" >&2; fail "the AppStream metadata is not valid"; }
}
# The project has no web address of its own, so the metadata names no
# homepage (and shows no screenshot). AppStream 1.0 warns of that; 0.16
# knows no such check and takes no override for it.
appstream_overrides=()
appstreamcli --version | grep -q 'version: 0\.' || appstream_overrides=(--override=url-homepage-missing=info)
check_tree "$work/destdir"

# Started the way a desktop starts it: the desktop entry's Exec on PATH.
start_x_server "$work"
exec_line=$(sed -n 's/^Exec=//p' "$work/destdir/usr/share/applications/$app_id.desktop")
launch() {  # extra environment assignments
    env "$@" PATH="$work/destdir/usr/bin:$PATH" $exec_line >"$work/app.log" 2>&1 &
    app_pid=$!
}

launch
main=$(find_window '^Zeitquell 1:100$') || fail "the installed program showed no window"
[ "$(xdotool getwindowname "$main")" = "Zeitquell 1:100" ] || fail "wrong window title"
quit_with_alt_f4 "$main"

# At scale 2 everything is drawn at twice the size from its source, sharp:
# the raised bevel of a button under the pointer is exactly two pixels wide.
launch QT_SCALE_FACTOR=2
main=$(find_window '^Zeitquell 1:100$') || fail "the program showed no window at scale 2"
read -r width height < <(xdotool getwindowgeometry --shell "$main" | awk -F= '/^(WIDTH|HEIGHT)=/ {printf "%s ", $2} END {print ""}')
[ "$width" = 854 ] && [ "$height" = 726 ] || fail "the window is ${width}x$height at scale 2, not 854x726"
xdotool mousemove --window "$main" 426 354
sleep 0.5
shot="$artifacts/main-window-scale2.png"
import -window "$main" "$shot"
navy="srgb(0,0,128)"
edge=$(pixel "$shot" 180 354)
[ "$edge" != "$navy" ] || fail "no raised edge at scale 2"
[ "$(pixel "$shot" 181 354)" = "$edge" ] || fail "the edge is not two pixels wide at scale 2"
[ "$(pixel "$shot" 182 354)" = "$navy" ] || fail "the edge is blurred into the button at scale 2: $(pixel "$shot" 182 354)"

# The info box of the main window, shown at SCALE 2 or 3: its picture is the
# one drawn at that many times the pixels, copied as it is, so the screen
# holds exactly its pixels and no enlarged, interpolated copy of a smaller one.
info_picture_drawn_for() {  # SCALE
    local scale=$1 info differing
    click "$main" 400 100 3
    sleep 0.3
    xdotool key Down Down Return
    info=$(find_window '^Info zu Zeitquell 1:100$') || fail "the info box did not open at scale $scale"
    sleep 0.5
    import -window "$info" "$artifacts/info-box-scale$scale.png"
    # The picture stands at 45,35 and is 100 x 80 at scale 1.
    convert "$artifacts/info-box-scale$scale.png" -crop $((100 * scale))x$((80 * scale))+$((45 * scale))+$((35 * scale)) \
        +repage "$work/info-picture$scale.png"
    differing=$(compare -metric AE "$work/info-picture$scale.png" "$source/resources/info@${scale}x.png" null: 2>&1 || true)
    [ "$differing" = 0 ] \
        || fail "the info picture at scale $scale differs from info@${scale}x.png in $differing pixels (resampled?)"
    # Its OK, at 97,237 156 x 26 at scale 1.
    click "$info" $((175 * scale)) $((250 * scale))
    sleep 0.2
}
info_picture_drawn_for 2
quit_with_alt_f4 "$main"

launch QT_SCALE_FACTOR=3
main=$(find_window '^Zeitquell 1:100$') || fail "the program showed no window at scale 3"
info_picture_drawn_for 3
quit_with_alt_f4 "$main"
echo "install: files, validators, package and start through the desktop entry checked"
