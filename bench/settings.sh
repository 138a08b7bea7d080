# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the whole-process benchmarks.

# bench_settings FILE RULE...: a settings file that holds these rules, in the byte layout the
# program writes (CRLF), with no ringing on events, the screen saver left alone and no TV program.
bench_settings() {
    local file=$1 k=0 rule
    shift
    {
        printf '[Main]\r\nRingOnEvent=0\r\nScreenSaverOff=0\r\n'
        printf '[TVConfig]\r\nTVPath=\r\nTVTitle=XYZ\r\n'
        printf '[Scheduler]\r\nRightsAmount=%d\r\n' "$#"
        for rule in "$@"; do
            k=$((k + 1))
            printf 'Right%d=%s\r\n' "$k" "$rule"
        done
    } >"$file"
}
