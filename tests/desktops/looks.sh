#!/usr/bin/env bash
# The real program as it looks on today's desktops. Under dark colour schemes
# (qt6ct's darker scheme, the Adwaita-Dark style, Qt's gtk3 theme under
# GTK's Adwaita:dark, and from Debian 13 on KDE's Breeze Dark through
# Plasma's platform theme): the digits, the split text and the protocol's
# lines read at 4.5:1 or more against their background, and the edges of a
# navy button and of the info box at 3:1 or more against the navy. At scales
# 1 to 2: every side of the displays' and the lowered box's frames equally
# wide in device pixels, and the window icon of the drawings' colours only,
# a 32 px one among them.
#   looks.sh ARTWORK_DIR PROGRAM ARTIFACT_DIR
set -euo pipefail

artwork=$1
shift
source "$(dirname "$0")/../support/xsession.sh"
require_tools xprop
begin_x_test "$@"
check() { /usr/bin/python3 "$(dirname "$0")/looks_check.py" "$@"; }

# A screenshot of WINDOW into FILE once the check CHECK... passes on it (the
# window drawn, a menu shown), 10 s at most: a loaded machine, or the
# sanitizers' build, draws late.
shot_when() {  # WINDOW FILE WHAT CHECK...
    local window=$1 file=$2 what=$3 try
    shift 3
    for try in $(seq 50); do
        import -window "$window" "$file"
        check "$1" "$file" "${@:2}" >/dev/null && return 0
        sleep 0.2
    done
    fail "$what did not show within 10 s (the last screenshot: $file)"
}
# A screenshot of WINDOW into FILE once two taken in a row are the same and
# the check CHECK... passes on it (the window drawn), 10 s at most.
steady_shot() {  # WINDOW FILE WHAT CHECK...
    local window=$1 file=$2 what=$3 try
    shift 3
    import -window "$window" "$file"
    for try in $(seq 50); do
        sleep 0.2
        import -window "$window" "$work/again.png"
        [ "$(compare -metric AE "$file" "$work/again.png" null: 2>&1 || true)" = 0 ] \
            && check "$1" "$file" "${@:2}" >/dev/null && return 0
        mv "$work/again.png" "$file"
    done
    fail "$what was not drawn and still within 10 s (the last screenshot: $file)"
}

# qt6ct's scheme comes from its settings; Adwaita-Dark is a style with its
# own palette.
mkdir -p "$HOME/.config/qt6ct"
cat >"$HOME/.config/qt6ct/qt6ct.conf" <<'EOF'
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion
EOF
schemes=()
[ -f /usr/share/qt6ct/colors/darker.conf ] && schemes+=(QT_QPA_PLATFORMTHEME=qt6ct)
ls /usr/lib/*/qt6/plugins/styles/adwaita.so >/dev/null 2>&1 && schemes+=(QT_STYLE_OVERRIDE=Adwaita-Dark)
# Qt's gtk3 theme takes GNOME's colours from the GTK theme.
ls /usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so >/dev/null 2>&1 && schemes+=(GTK_THEME=Adwaita:dark)
[ ${#schemes[@]} -eq 3 ] || fail "only ${schemes[*]} of the three dark schemes are installed (./test installs them)"
# KDE Plasma hands Qt 6 programs its colour scheme through its platform
# theme, which Debian ships for Qt 6 from Debian 13 on (Debian 12's is for
# Qt 5 only); Plasma's colour settings write the scheme into kdeglobals.
if ls /usr/lib/*/qt6/plugins/platformthemes/KDEPlasmaPlatformTheme6.so >/dev/null 2>&1; then
    [ -f /usr/share/color-schemes/BreezeDark.colors ] || fail "no Breeze Dark colour scheme (./test installs it)"
    cp /usr/share/color-schemes/BreezeDark.colors "$HOME/.config/kdeglobals"
    schemes+=(QT_QPA_PLATFORMTHEME=kde)
elif [ "$(. /etc/os-release && echo "${VERSION_ID%%.*}")" -ge 13 ] 2>/dev/null; then
    fail "KDE's platform theme for Qt 6 is not installed (./test installs plasma-integration)"
fi

for scheme in "${schemes[@]}"; do
    name=${scheme#*=}
    extra=()
    [ "$name" = Adwaita:dark ] && extra=(QT_QPA_PLATFORMTHEME=gtk3)
    start_program env "$scheme" "${extra[@]}" "$program"
    click "$main" "${start[@]}"
    # Stop, enabled now, under the pointer: its raised edges show.
    xdotool mousemove --window "$main" "${stop[@]}"
    shot="$artifacts/looks-${name//:/-}.png"
    # Drawn: Stop's raised edge apart from its navy, the time display's face.
    shot_when "$main" "$shot" "$name: the main window with Stop raised" drawn 90 239 100 239 14 14
    check contrast "$shot" 12 12 403 78 14 14 4.5 "$name: the time display's digits"
    check contrast "$shot" 81 102 264 33 83 104 4.5 "$name: the split display's text"
    # Stop lies at 90,226, 246 x 26; navy inside its edges.
    for edge in "90 239" "213 226" "335 239" "213 251"; do
        # shellcheck disable=SC2086
        check against "$shot" $edge 100 239 3 "$name: Stop's edge at ${edge/ /,}"
    done
    # The lowered box around the buttons, 80,156 266 x 176, on the texture:
    # against the navy too.
    for edge in "200 156" "345 240" "200 331" "80 240"; do
        # shellcheck disable=SC2086
        check against "$shot" $edge 100 239 3 "$name: the lowered box's edge at ${edge/ /,}"
    done
    # What Qt draws for the program follows the scheme: its menu is dark.
    click "$main" 200 50 3
    menu="$artifacts/looks-${name//:/-}-menu.png"
    read -r main_x main_y < <(xdotool getwindowgeometry --shell "$main" | awk -F= '/^(X|Y)=/ {printf "%s ", $2} END {print ""}')
    # Over the light time display until the menu covers it.
    shot_when root "$menu" "$name: a dark menu" dark $((main_x + 200 + 40)) $((main_y + 50 + 30)) menu
    check dark "$menu" $((main_x + 200 + 40)) $((main_y + 50 + 30)) "$name: the menu"
    # Its third item, the info box: frameless, its own raised edge all
    # round it, at 3:1 or more against the navy of its OK button (97,237,
    # 156 x 26), as the main window's edges are.
    xdotool key Down Down Return
    info=$(find_window '^Info zu Zeitquell 1:100$') || fail "$name: the info box did not open"
    infoshot="$artifacts/looks-${name//:/-}-info.png"
    shot_when "$info" "$infoshot" "$name: the info box" drawn 175 0 175 250 175 250
    for edge in "175 0" "0 136" "349 136" "175 272"; do
        # shellcheck disable=SC2086
        check against "$infoshot" $edge 175 250 3 "$name: the info box's edge at ${edge/ /,}"
    done
    click "$info" 175 250
    wait_until 5 bash -c "! xdotool search --onlyvisible --name '^Info zu Zeitquell 1:100$' >/dev/null 2>&1" \
        || fail "$name: the info box did not close"
    open_protocol_window "$main"
    lines="$artifacts/looks-${name//:/-}-protocol.png"
    # Drawn: something on the first line other than its page.
    steady_shot "$protocol" "$lines" "$name: the protocol window" written 2 2 120 14 190 8
    # "--- Start ---" on the first line; the page at its right end.
    check contrast "$lines" 2 2 120 14 190 8 4.5 "$name: the protocol's first line"
    quit_with_alt_f4 "$main"
done

for scale in 1 1.25 1.5 1.75 2; do
    start_program env QT_SCALE_FACTOR="$scale" "$program"
    shot="$artifacts/looks-scale-$scale.png"
    # Drawn: the digits on the time display's face.
    read -r x y w h < <(awk -v s="$scale" 'BEGIN {printf "%d %d %d %d\n", 20 * s, 20 * s, 380 * s, 60 * s}')
    steady_shot "$main" "$shot" "the main window at scale $scale" written "$x" "$y" "$w" "$h" "$x" "$y"
    check edges "$shot" "$scale" 11 11 405 80 "the time display"
    check edges "$shot" "$scale" 80 101 266 35 "the split display"
    check edges "$shot" "$scale" 80 156 266 176 "the lowered box"
    xprop -id "$main" -notype 32c _NET_WM_ICON >"$work/icon-$scale.txt"
    check icon "$work/icon-$scale.txt" "$artwork"/icon32.png "$artwork"/icon48.png "$artwork"/icon64.png
    quit_with_alt_f4 "$main"
done
echo "looks: dark schemes readable, frames even and the icon sharp at every scale"
