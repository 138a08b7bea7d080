#!/usr/bin/env bash
# A private test desktop: X server, session bus, window manager, tray host, sound server.
#   source scripts/desktop.sh; desktop_start DIR [notray] [nowm] [nosound]; ...; desktop_stop
# or: scripts/desktop.sh DIR -- command args...   (runs the command inside, then stops)
# keephome leaves HOME and the XDG folders alone. Everything else lives under DIR; only what was started here is stopped, by PID.

desktop_pids=()

desktop_wait() {  # desktop_wait SECONDS COMMAND...: retry COMMAND until it succeeds
    local limit=$(( $1 * 10 )); shift
    local i=0
    until "$@" >/dev/null 2>&1; do
        i=$((i + 1)); [ "$i" -ge "$limit" ] && return 1
        sleep 0.1
    done
}

desktop_start() {
    local run; run=$(mkdir -p "$1" && cd "$1" && pwd); shift
    local opts=" $* "
    mkdir -p "$run"/{runtime,cache,config,data,home,pulse}
    chmod 700 "$run/runtime"
    export XDG_RUNTIME_DIR="$run/runtime"
    if [[ $opts != *" keephome "* ]]; then
        export XDG_CACHE_HOME="$run/cache" XDG_CONFIG_HOME="$run/config"
        export XDG_DATA_HOME="$run/data" HOME="$run/home"
    fi
    export DESKTOP_RUN="$run"

    rm -f "$run/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$run/display" \
        >"$run/xvfb.log" 2>&1 &
    desktop_pids+=($!)
    desktop_wait 10 test -s "$run/display" || { echo "desktop: Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$run/display")"
    unset WAYLAND_DISPLAY

    dbus-daemon --session --fork --address="unix:path=$run/dbus.sock" --print-pid=1 \
        >"$run/dbus.pid" 2>"$run/dbus.log"
    desktop_pids+=("$(head -n1 "$run/dbus.pid")")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$run/dbus.sock"

    if [[ $opts != *" nowm "* ]]; then
        openbox --sm-disable >"$run/openbox.log" 2>&1 &
        desktop_pids+=($!)
        desktop_wait 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
    fi
    if [[ $opts != *" notray "* ]]; then
        desktop_start_tray
    fi
    if [[ $opts != *" nosound "* ]]; then
        pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit=yes --use-pid-file=no \
            -L "module-native-protocol-unix socket=$run/pulse/native auth-anonymous=1 auth-cookie-enabled=0" \
            -L "module-null-sink sink_name=testsink rate=44100 channels=2 norewinds=1" \
            >"$run/pulse.log" 2>&1 &
        desktop_pids+=($!)
        export PULSE_SERVER="unix:$run/pulse/native"
        desktop_wait 10 pactl info || { echo "desktop: PulseAudio did not start" >&2; return 1; }
        pactl set-default-sink testsink >/dev/null 2>&1 || true
    fi
}

desktop_start_tray() {
    trayer --edge top --align right --widthtype pixel --width 160 --height 32 --SetDockType true \
        >"$DESKTOP_RUN/trayer.log" 2>&1 &
    DESKTOP_TRAY_PID=$!
    export DESKTOP_TRAY_PID
    desktop_pids+=($!)
    desktop_wait 10 sh -c 'xprop -root >/dev/null && xdotool search --classname trayer >/dev/null' || true
}

desktop_stop() {
    local p
    for p in "${desktop_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${desktop_pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$p" 2>/dev/null || true
    done
    desktop_pids=()
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    dir=$1; shift
    args=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do args+=("$1"); shift; done
    [ "${1:-}" = "--" ] && shift
    trap desktop_stop EXIT
    desktop_start "$dir" "${args[@]}"
    "$@"
fi
