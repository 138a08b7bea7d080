#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A private test desktop: X server, session bus, window manager, tray host, sound server.
#   source scripts/desktop.sh; desktop_start DIR [notray] [nowm] [nosound] [sni] [notify]; ...; desktop_stop
#   source scripts/desktop.sh; desktop_start DIR sway; desktop_run command...; desktop_stop
# or: scripts/desktop.sh DIR [options] -- command args...   (runs the command inside, then stops)
# keephome leaves HOME and the XDG folders alone. Everything else lives under DIR; only what was
# started here is stopped, by PID.
#
# Desks:
#   (default)  Xvfb, openbox, trayer (an XEmbed tray)
#   sni        Xvfb, openbox, status-notifier-watcher and gtk-sni-tray-standalone: a
#              StatusNotifierItem host on the session bus, and no XEmbed tray
#   sway       a Wayland session: sway on its headless back end, Xwayland, waybar's tray module
#              as the StatusNotifierItem host, no sound server. sway will not run as root, so
#              as root the whole desk, and whatever desktop_run starts, runs as the unprivileged
#              user $DESKTOP_SWAY_USER (default zorelik-desk), created when missing. When a
#              private folder (root's home) keeps that user from DIR or the command, the
#              script form runs the desk in a mount namespace that makes a way through.
#   gnome      GNOME Shell on its headless Wayland back end with a virtual monitor, Xwayland,
#              the AppIndicator extension's tray, GNOME's own notifications and a sound server
#              (nosound leaves it out). It needs a system bus with logind: a private bus and
#              python3-dbusmock's logind stand in. A small extension of the desk's turns the
#              shell's unsafe mode on, so that org.gnome.Shell.Eval lets the tests look
#              (desktop_gnome_eval JS).
#   notify     with any desk: a notification server, dunst on X and mako on sway
#              (DESKTOP_NOTIFY_PID). Without it a desk has none: the session bus then activates
#              no notification server of the machine's either, so that no desk gets one by chance.
#              dunst appends each notification it shows to DIR/notify-shown.log (id, app, summary,
#              body with newlines as "\n", urgency: one line, "|" between), and its context menu
#              ("dunstctl context") picks the first action whose line contains the text in
#              DIR/notify-pick.

desktop_pids=()

desktop_wait() {  # desktop_wait SECONDS COMMAND...: retry COMMAND until it succeeds
    local limit=$(( $1 * 10 )); shift
    local i=0
    until "$@" >/dev/null 2>&1; do
        i=$((i + 1)); [ "$i" -ge "$limit" ] && return 1
        sleep 0.1
    done
}

# desktop_shown_window PID TITLE: prints the program's main window while it is mapped; the tray
# icon's small window can carry the same name.
desktop_shown_window() {
    local w found=1
    for w in $(xdotool search --onlyvisible --pid "$1" --name "$2" 2>/dev/null); do
        [ "$(xwininfo -id "$w" | sed -n 's/.*Width: *//p')" -gt 200 ] && { echo "$w"; found=0; }
    done
    return $found
}

desktop_start() {
    local run; run=$(mkdir -p "$1" && cd "$1" && pwd); shift
    local opts=" $* "
    if [[ $opts == *" gnome "* ]]; then
        desktop_start_gnome "$run" "$opts"
        return
    fi
    if [[ $opts == *" sway "* ]]; then
        desktop_start_sway "$run" || return 1
        if [[ $opts == *" notify "* ]]; then desktop_start_notify || return 1; fi
        return
    fi
    DESKTOP_USER=""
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

    desktop_bus_config "$run"
    dbus-daemon --config-file="$run/session.conf" --fork --address="unix:path=$run/dbus.sock" \
        --print-pid=1 >"$run/dbus.pid" 2>"$run/dbus.log"
    desktop_pids+=("$(head -n1 "$run/dbus.pid")")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$run/dbus.sock"

    if [[ $opts != *" nowm "* ]]; then
        # Ready only once its start is over: openbox names itself on the root window midway
        # through, and a window mapped from then until its main loop runs can be left unmanaged
        # (withdrawn, on no taskbar) until some other event reaches it. Its --startup command
        # runs just before the main loop.
        local ready='xprop -root -f _DESKTOP_WM_READY 32c -set _DESKTOP_WM_READY 1'
        openbox --sm-disable --startup "$ready" >"$run/openbox.log" 2>&1 &
        desktop_pids+=($!)
        desktop_wait 10 sh -c 'xprop -root _DESKTOP_WM_READY | grep -q "= 1"' ||
            { echo "desktop: openbox did not start" >&2; return 1; }
    fi
    if [[ $opts == *" sni "* ]]; then
        desktop_start_sni_host || return 1
    elif [[ $opts != *" notray "* ]]; then
        desktop_start_tray
    fi
    if [[ $opts == *" notify "* ]]; then desktop_start_notify || return 1; fi
    if [[ $opts != *" nosound "* ]]; then desktop_start_sound || return 1; fi
}

desktop_start_sound() {
    local run=$DESKTOP_RUN
    mkdir -p "$run/pulse"
    pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit=yes --use-pid-file=no \
        -L "module-native-protocol-unix socket=$run/pulse/native auth-anonymous=1 auth-cookie-enabled=0" \
        -L "module-null-sink sink_name=testsink rate=44100 channels=2 norewinds=1" \
        >"$run/pulse.log" 2>&1 &
    desktop_pids+=($!)
    export PULSE_SERVER="unix:$run/pulse/native"
    desktop_wait 10 pactl info || { echo "desktop: PulseAudio did not start" >&2; return 1; }
    pactl set-default-sink testsink >/dev/null 2>&1 || true
}

desktop_start_tray() {
    trayer --edge top --align right --widthtype pixel --width 160 --height 32 --SetDockType true \
        >"$DESKTOP_RUN/trayer.log" 2>&1 &
    DESKTOP_TRAY_PID=$!
    export DESKTOP_TRAY_PID
    desktop_pids+=($!)
    desktop_wait 10 sh -c 'xprop -root >/dev/null && xdotool search --classname trayer >/dev/null' || true
}

# The session bus's configuration: the machine's, except that no notification server is
# started on demand (desktop_start_notify starts the one a desk wants).
desktop_bus_config() {
    local run=$1
    mkdir -p "$run/services"
    printf '%s\n' '[D-BUS Service]' 'Name=org.freedesktop.Notifications' 'Exec=/bin/false' \
        >"$run/services/org.freedesktop.Notifications.service"
    # A service directory named before the machine's wins over them.
    printf '%s\n' '<busconfig>' "  <servicedir>$run/services</servicedir>" \
        '  <include>/usr/share/dbus-1/session.conf</include>' '</busconfig>' >"$run/session.conf"
}

desktop_start_notify() {
    local run=$DESKTOP_RUN
    if [ -n "${DESKTOP_USER:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
        (desktop_exec mako) >"$run/notify.log" 2>&1 &
    else
        mkdir -p "$run/config/dunst"
        # dunst runs the script with the notification in its environment.
        cat >"$run/notify-script" <<'SCRIPT'
#!/bin/sh
body=$(printf '%s' "$DUNST_BODY" | awk 'NR > 1 { printf "\\n" } { printf "%s", $0 }')
printf '%s|%s|%s|%s|%s\n' "$DUNST_ID" "$DUNST_APP_NAME" "$DUNST_SUMMARY" "$body" \
    "$DUNST_URGENCY" >>"$(dirname "$0")/notify-shown.log"
SCRIPT
        # The context menu's lines come on stdin; the chosen one goes to stdout.
        cat >"$run/notify-menu" <<'SCRIPT'
#!/bin/sh
grep -F -- "$(cat "$(dirname "$0")/notify-pick")" | head -n 1
SCRIPT
        chmod +x "$run/notify-script" "$run/notify-menu"
        : >"$run/notify-shown.log"
        printf '%s\n' '[global]' '    markup = full' "    dmenu = $run/notify-menu" \
            '[shown]' '    summary = "*"' "    script = $run/notify-script" \
            >"$run/config/dunst/dunstrc"
        dunst -config "$run/config/dunst/dunstrc" >"$run/notify.log" 2>&1 &
    fi
    DESKTOP_NOTIFY_PID=$!
    export DESKTOP_NOTIFY_PID
    desktop_pids+=($!)
    desktop_wait 10 desktop_run bash -c "$(declare -f desktop_bus_has); desktop_bus_has org.freedesktop.Notifications" ||
        { echo "desktop: the notification server did not start" >&2; return 1; }
}

desktop_bus_has() {  # desktop_bus_has NAME: the session bus has an owner for NAME
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

desktop_sni_host_ready() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:IsStatusNotifierHostRegistered 2>/dev/null | grep -q 'boolean true'
}

# The StatusNotifierItem tray on X: the watcher, then the host (a GTK window showing the items).
# DESKTOP_SNI_WATCHER_PID and DESKTOP_TRAY_PID let a test stop and restart them.
desktop_start_sni_host() {
    status-notifier-watcher >>"$DESKTOP_RUN/sni-watcher.log" 2>&1 &
    DESKTOP_SNI_WATCHER_PID=$!
    desktop_pids+=($!)
    desktop_wait 10 desktop_bus_has org.kde.StatusNotifierWatcher ||
        { echo "desktop: status-notifier-watcher did not start" >&2; return 1; }
    NO_AT_BRIDGE=1 gtk-sni-tray-standalone >>"$DESKTOP_RUN/sni-host.log" 2>&1 &
    DESKTOP_TRAY_PID=$!
    desktop_pids+=($!)
    export DESKTOP_TRAY_PID DESKTOP_SNI_WATCHER_PID
    desktop_wait 10 desktop_sni_host_ready ||
        { echo "desktop: gtk-sni-tray-standalone did not register as a host" >&2; return 1; }
}

# Runs a command on the desk: as the desk's user on a sway desk started as root, else as it is.
desktop_run() {
    if [ -n "${DESKTOP_USER:-}" ]; then
        setpriv --reuid "$DESKTOP_USER" --regid "$DESKTOP_USER" --clear-groups -- "$@"
    else
        "$@"
    fi
}

# The same, in place of the shell it runs in: (desktop_exec command...) & leaves in $! the PID
# of the command itself, which desktop_stop can then end.
desktop_exec() {
    if [ -n "${DESKTOP_USER:-}" ]; then
        exec setpriv --reuid "$DESKTOP_USER" --regid "$DESKTOP_USER" --clear-groups -- "$@"
    fi
    exec "$@"
}

# The unprivileged user a sway desk started as root runs as, created when missing.
desktop_sway_user() {
    DESKTOP_USER=${DESKTOP_SWAY_USER:-zorelik-desk}
    # Two desks starting at once may both try to create the user; one of them wins.
    id -u "$DESKTOP_USER" >/dev/null 2>&1 ||
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
            "$DESKTOP_USER" 2>/dev/null || id -u "$DESKTOP_USER" >/dev/null ||
        { echo "desktop: cannot create the user $DESKTOP_USER" >&2; return 1; }
}

desktop_user_reaches() {  # desktop_user_reaches PATH: the desk's user can pass through to PATH
    setpriv --reuid "$DESKTOP_USER" --regid "$DESKTOP_USER" --clear-groups -- test -x "$1"
}

# A checkout in a private folder (root's home, mode 0700) is out of the desk user's reach. In a
# mount namespace of this desk's own, each private folder on the way to PATH is covered by an
# empty, passable one that holds only the next step of the way, bound to the real one: the
# user reaches the desk, the program and the test, the rest of the private folder stays
# hidden, and no folder's mode changes.
desktop_expose() {  # desktop_expose PATH...: as root, inside a mount namespace of its own
    local path dir step rest hold
    declare -A held=()
    for path in "$@"; do
        path=$(realpath -m "$path")
        dir=""
        rest=${path#/}
        while [ -n "$rest" ]; do
            step=${rest%%/*}
            [ "$step" = "$rest" ] && rest="" || rest=${rest#*/}
            if [ -n "$dir" ]; then
                if [ -z "${held[$dir]:-}" ] && ! desktop_user_reaches "$dir"; then
                    hold=$(mktemp -d /tmp/zorelik-desk-hold.XXXXXX)
                    mount --bind "$dir" "$hold" && mount -t tmpfs -o mode=755 tmpfs "$dir" || return 1
                    held[$dir]=$hold
                fi
                hold=${held[$dir]:-}
                if [ -n "$hold" ] && [ ! -e "$dir/$step" ] && [ -e "$hold/$step" ]; then
                    if [ -d "$hold/$step" ]; then mkdir "$dir/$step"; else touch "$dir/$step"; fi
                    mount --bind "$hold/$step" "$dir/$step" || return 1
                fi
            fi
            dir="$dir/$step"
        done
    done
    for hold in "${held[@]}"; do umount "$hold" && rmdir "$hold"; done
}

# Runs JS in the shell of the gnome desk; prints what it gives (a JSON text), fails when the
# shell refuses.
desktop_gnome_eval() {
    local out
    out=$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.gnome.Shell.Eval "$1" 2>/dev/null) || return 1
    case $out in "(true, "*) ;; *) return 1 ;; esac
    out=${out#"(true, '"}
    printf '%s\n' "${out%"')"}"
}

desktop_start_gnome() {
    local run=$1 opts=$2
    DESKTOP_USER=""
    export DESKTOP_RUN="$run"
    rm -rf "${run:?}"/{runtime,cache,config,data,home}
    mkdir -p "$run"/{runtime,cache,config,data,home}
    chmod 700 "$run/runtime"
    export XDG_RUNTIME_DIR="$run/runtime" XDG_CACHE_HOME="$run/cache" XDG_CONFIG_HOME="$run/config"
    export XDG_DATA_HOME="$run/data" HOME="$run/home"
    export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
    unset DISPLAY WAYLAND_DISPLAY SWAYSOCK PULSE_SERVER QT_QPA_PLATFORM

    # The system bus, with nothing on it but the logind stand-in.
    printf '%s\n' '<busconfig>' '  <type>system</type>' "  <listen>unix:path=$run/system.sock</listen>" \
        '  <auth>EXTERNAL</auth>' '  <policy context="default">' \
        '    <allow user="*"/> <allow own="*"/>' \
        '    <allow send_type="method_call"/> <allow send_type="signal"/>' \
        '    <allow send_type="method_return"/> <allow send_type="error"/>' \
        '    <allow receive_type="method_call"/> <allow receive_type="signal"/>' \
        '    <allow receive_type="method_return"/> <allow receive_type="error"/>' \
        '  </policy>' '</busconfig>' >"$run/system.conf"
    dbus-daemon --config-file="$run/system.conf" --fork --print-pid=1 >"$run/system.pid" \
        2>"$run/system.log"
    desktop_pids+=("$(head -n1 "$run/system.pid")")
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$run/system.sock"
    /usr/bin/python3 -m dbusmock --system -t logind >"$run/logind.log" 2>&1 &
    desktop_pids+=($!)
    desktop_wait 10 sh -c 'dbus-send --system --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.login1 | grep -q "boolean true"' ||
        { echo "desktop: the logind stand-in did not start" >&2; return 1; }

    desktop_bus_config "$run"
    dbus-daemon --config-file="$run/session.conf" --fork --address="unix:path=$run/dbus.sock" \
        --print-pid=1 >"$run/dbus.pid" 2>"$run/dbus.log"
    desktop_pids+=("$(head -n1 "$run/dbus.pid")")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$run/dbus.sock"

    local ext="$run/data/gnome-shell/extensions/zorelik-desk@zorelik.test"
    mkdir -p "$ext"
    printf '%s\n' '{"uuid": "zorelik-desk@zorelik.test", "name": "Zorelik test desk",' \
        ' "description": "Lets the test desk look into the shell", "shell-version": ["43"]}' \
        >"$ext/metadata.json"
    printf '%s\n' 'function init() {}' \
        'function enable() { global.context.unsafe_mode = true; }' \
        'function disable() { global.context.unsafe_mode = false; }' >"$ext/extension.js"
    gsettings set org.gnome.shell enabled-extensions \
        "['ubuntu-appindicators@ubuntu.com', 'zorelik-desk@zorelik.test']"
    gsettings set org.gnome.shell disable-user-extensions false

    gnome-shell --headless --wayland --virtual-monitor 1024x768 >"$run/shell.log" 2>&1 &
    DESKTOP_SHELL_PID=$!
    export DESKTOP_SHELL_PID
    desktop_pids+=($!)
    desktop_wait 30 desktop_gnome_eval 'global.context.unsafe_mode ? 1 : null' ||
        { echo "desktop: GNOME Shell did not start" >&2; return 1; }
    local display
    display=$(desktop_gnome_eval "GLib.getenv('DISPLAY')" | tr -d '"')
    [ -n "$display" ] || { echo "desktop: GNOME Shell offers no Xwayland" >&2; return 1; }
    export DISPLAY="$display" WAYLAND_DISPLAY=wayland-0
    XAUTHORITY=$(desktop_gnome_eval "GLib.getenv('XAUTHORITY')" | tr -d '"')
    export XAUTHORITY
    # GNOME's org.freedesktop.Notifications is a helper the shell's session starts.
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.StartServiceByName string:org.gnome.Shell.Notifications uint32:0 \
        >/dev/null 2>&1 || true
    desktop_wait 10 desktop_bus_has org.freedesktop.Notifications ||
        { echo "desktop: GNOME's notifications did not start" >&2; return 1; }
    desktop_wait 10 desktop_bus_has org.kde.StatusNotifierWatcher ||
        { echo "desktop: the AppIndicator extension did not start" >&2; return 1; }
    # The session starts in the overview; the desktop is what a user sees after it. The shell's
    # own notices of this session (root, no screen lock, unsafe mode) go, so that a test's come
    # first.
    desktop_gnome_eval 'imports.ui.main.overview.hide()' >/dev/null || true
    # They come within a second or two (root, no screen lock, unsafe mode): three of them.
    local gone=0 k
    for ((k = 0; k < 50 && gone < 3; k++)); do
        desktop_gnome_eval '(() => { const n = imports.ui.main.messageTray.getSources()
            .flatMap(s => s.notifications)[0]; if (!n) return 0; n.destroy(); return 1; })()' |
            grep -q 1 && gone=$((gone + 1)) || sleep 0.1
    done
    if [[ $opts != *" nosound "* ]]; then desktop_start_sound || return 1; fi
}

desktop_start_sway() {
    local run=$1
    DESKTOP_USER=""
    if [ "$(id -u)" -eq 0 ]; then
        desktop_sway_user || return 1
        if ! desktop_user_reaches "$run"; then
            echo "desktop: $DESKTOP_USER cannot reach $run (a parent folder is private;" \
                "scripts/desktop.sh $run sway -- COMMAND makes a way)" >&2
            return 1
        fi
    fi
    # Xwayland, started as the desk's user, puts its socket there.
    if [ ! -d /tmp/.X11-unix ]; then mkdir -m 1777 /tmp/.X11-unix 2>/dev/null || true; fi
    export DESKTOP_USER DESKTOP_RUN="$run"
    rm -rf "${run:?}"/{runtime,cache,config,data,home}
    mkdir -p "$run"/{runtime,cache,config,data,home}
    chmod 700 "$run/runtime"
    export XDG_RUNTIME_DIR="$run/runtime" XDG_CACHE_HOME="$run/cache" XDG_CONFIG_HOME="$run/config"
    export XDG_DATA_HOME="$run/data" HOME="$run/home"
    # What a login manager sets for a sway session; GTK's accessibility bus stays off.
    export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=sway NO_AT_BRIDGE=1
    unset DISPLAY WAYLAND_DISPLAY SWAYSOCK PULSE_SERVER QT_QPA_PLATFORM
    rm -f "$run/sway.env"
    # sway hands its children the session's variables (DISPLAY names the Xwayland it starts at
    # the first X client); the first child writes them down for the desk.
    {
        echo 'output HEADLESS-1 resolution 1024x768'
        echo 'xwayland enable'
        printf '%s\n' "exec sh -c 'env | grep -E \"^(WAYLAND_DISPLAY|DISPLAY|SWAYSOCK)=\" >\"$run/sway.env.new\" && mv \"$run/sway.env.new\" \"$run/sway.env\"'"
    } >"$run/sway.conf"
    printf '%s\n' '{ "layer": "top", "position": "top", "height": 28,' \
        '  "modules-left": [], "modules-center": [], "modules-right": ["tray"],' \
        '  "tray": { "icon-size": 16, "spacing": 4 } }' >"$run/waybar.json"
    desktop_bus_config "$run"
    [ -z "$DESKTOP_USER" ] || chown -R "$DESKTOP_USER:" "$run"

    desktop_run dbus-daemon --config-file="$run/session.conf" --fork \
        --address="unix:path=$run/dbus.sock" --print-pid=1 >"$run/dbus.pid" 2>"$run/dbus.log"
    desktop_pids+=("$(head -n1 "$run/dbus.pid")")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$run/dbus.sock"

    (WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        desktop_exec sway -c "$run/sway.conf") >"$run/sway.log" 2>&1 &
    desktop_pids+=($!)
    desktop_wait 10 test -s "$run/sway.env" || { echo "desktop: sway did not start" >&2; return 1; }
    set -a
    # shellcheck disable=SC1091
    . "$run/sway.env"
    set +a
    (desktop_exec waybar -c "$run/waybar.json") >"$run/waybar.log" 2>&1 &
    DESKTOP_TRAY_PID=$!
    export DESKTOP_TRAY_PID
    desktop_pids+=($!)
    desktop_wait 10 desktop_run bash -c "$(declare -f desktop_sni_host_ready); desktop_sni_host_ready" ||
        { echo "desktop: waybar's tray did not register as a host" >&2; return 1; }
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
    if [[ " ${args[*]} " == *" sway "* ]] && [ "$(id -u)" -eq 0 ]; then
        mkdir -p "$dir"
        desktop_sway_user
        if [ -z "${DESKTOP_EXPOSED:-}" ] && ! { desktop_user_reaches "$dir" && desktop_user_reaches "$1"; }; then
            exec env DESKTOP_EXPOSED=1 unshare --mount --propagation private -- \
                bash "$0" "$dir" "${args[@]}" -- "$@"
        fi
        [ -z "${DESKTOP_EXPOSED:-}" ] || desktop_expose "$dir" "$1"
    fi
    trap desktop_stop EXIT
    desktop_start "$dir" "${args[@]}"
    desktop_run "$@"
fi
