# Sourced by the tests that run the real program in a headless sway (after
# session.sh, with work set): start_headless_sway starts it with the output
# and window rules given, and sets WAYLAND_DISPLAY and SWAYSOCK for the
# clients, and XDG_RUNTIME_DIR and HOME of their own.

start_headless_sway() {  # CONFIG_LINES: the output's line, and rules
    require_tools sway swaymsg setpriv
    show_on_failure "$work/sway.log" sway
    chmod 755 "$work"
    # sway will not run as root; the compositor's user runs it in a folder of its own.
    local user_run="$work/sway-runtime"
    mkdir -p "$user_run"
    chmod 700 "$user_run"
    [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$user_run"
    printf '%s\n' "$1" 'default_border none' 'default_floating_border none' >"$work/sway.config"
    chmod 644 "$work/sway.config"
    local as_user=()
    [ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    "${as_user[@]}" env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$user_run" WLR_BACKENDS=headless \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
    end_at_exit $!
    sway_ready() { [ -S "$user_run/wayland-1" ] && ls "$user_run"/sway-ipc.* >/dev/null 2>&1; }
    wait_until 10 sway_ready || fail "sway did not start"
    export WAYLAND_DISPLAY="$user_run/wayland-1" SWAYSOCK
    SWAYSOCK=$(ls "$user_run"/sway-ipc.* | head -n1)
    export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" LC_ALL=C.UTF-8
    mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset DISPLAY
}
