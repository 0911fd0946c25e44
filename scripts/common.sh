# Shared by ./run and ./test: the Debian packages the project needs, in one place,
# and the step that installs whichever of them are missing.

# To build and start the program.
RUN_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev libxcb1-dev qt6-translations-l10n fonts-dejavu-core)
# Beyond those, to build and run every test and benchmark: the formatter
# that checks the layout of the code, an X server and
# xdotool for the end-to-end test, imagemagick for its screenshots, Google
# Benchmark with the X damage library its whole-program benchmark reads the
# screen with, the X input library and stress-ng of the press benchmark
# (the server's own stamp of every press, under load), the validators of the
# desktop entry and AppStream metadata,
# and the screen readers' bridge (a D-Bus session, the AT-SPI registry and
# its Python client), the screen reader itself with speech-dispatcher (and
# espeak-ng, which times the test's synthesizer as a real one speaks, and
# gsettings, which turns the desktop's screen reader setting on) and a
# window manager for the focus, two
# Wayland compositors (weston, and sway with the client library and the
# protocol scanner of the press test's pointer, and grim, which takes its
# pictures) with Qt's Wayland plugin,
# the file systems the save test mounts (btrfs, vfat), strace, which
# slows a save down, and the real desktops' own compositors: GNOME's
# (mutter, with PipeWire for its screen cast) and KDE's (KWin, on X11 and
# Wayland, with its usual window frame,
# which it draws for the program as on a KDE desktop, and the protocol of its
# fake input), with the X tools that read where their windows stand; and
# the dark colour schemes the looks test sets (qt6ct's, Adwaita-Dark's style,
# Qt's gtk3 theme, and KDE's platform theme with Breeze Dark), and
# libfaketime, which steps an X server's clock; dpkg-dev, whose build
# flags the test build takes; iproute2, which brings up the loopback of
# the suites' network namespace; and groff and man-db's lexgrog, which read
# the manual pages; and xclip, which pastes the copied protocol as
# another program does in the protocol benchmark.
TEST_PACKAGES=("${RUN_PACKAGES[@]}" clang-format xvfb xauth xdotool imagemagick libbenchmark-dev
               desktop-file-utils appstream file libxcb-damage0-dev libxcb-xinput-dev stress-ng
               dbus-daemon dbus-bin at-spi2-core python3-pyatspi orca speech-dispatcher espeak-ng libglib2.0-bin openbox locales
               weston sway grim libwayland-dev libwayland-bin qt6-wayland btrfs-progs dosfstools strace
               mutter pipewire kwin-x11 kwin-wayland kwin-style-breeze plasma-wayland-protocols x11-utils
               libreoffice-calc-nogui qt6ct adwaita-qt6 qt6-gtk-platformtheme plasma-integration libfaketime
               dpkg-dev iproute2 groff-base man-db libxcb-xtest0-dev xclip)

ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# The screen reader test hears Orca in German, which needs the German locale.
ensure_locale() {  # NAME, as de_DE.UTF-8
    locale -a 2>/dev/null | grep -qix "${1%%.*}.utf8" && return 0
    echo "Making the locale $1"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" localedef -i "${1%%.*}" -f UTF-8 "$1"
}
