#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Whole-program figures of the signal at its end, on the real program and a sound server of
# this script's own (a null sink), run through meets_its_end.sh:
#
#   term    a 10 s WAV rings; 2 s into it the program gets SIGTERM: SIGTERM -> exit, the CPU
#           the program used while the signal rang and from SIGTERM to its exit
#   return  a 6 s WAV rings; 0.8 s into it the sound server is killed, and started again 2 s
#           later on the same socket (a home of its own, the default sink set): the server
#           answering again -> the program's stream on it -> the test sink playing (the first
#           sound; the sink runs only while samples reach it)
#
# Prints median and largest of each figure over ROUNDS rounds (default 10).
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
build = os.path.abspath(os.environ.get("BUILD_DIR", os.path.join(root, "build")))
mode = sys.argv[1] if len(sys.argv) > 1 else ""
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
if mode not in ("term", "return"):
    sys.exit("usage: meets_its_end.py term|return [ROUNDS]")

work = tempfile.mkdtemp(prefix="zorelik-end.")
socket = os.path.join(work, "pulse", "native")
os.makedirs(os.path.dirname(socket))
os.environ["PULSE_SERVER"] = "unix:" + socket
ticks = os.sysconf("SC_CLK_TCK")
server = None
starts = 0


def quiet(*args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


def answers():
    return quiet("pactl", "info").returncode == 0


def start_server():
    global server, starts
    starts += 1
    home = os.path.join(work, "home%d" % starts)
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
    server = subprocess.Popen(
        ["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit=yes",
         "--use-pid-file=no",
         "-L", "module-native-protocol-unix socket=%s auth-anonymous=1 auth-cookie-enabled=0"
         % socket,
         "-L", "module-null-sink sink_name=testsink rate=44100 channels=2 norewinds=1"],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not answers():
        time.sleep(0.002)
    ready = time.monotonic()
    quiet("pactl", "set-default-sink", "testsink")
    return ready


def kill_server():
    server.kill()
    server.wait()


def streams():
    return quiet("pactl", "list", "short", "sink-inputs").stdout.count("\n")


def sink_running():
    return "RUNNING" in quiet("pactl", "list", "short", "sinks").stdout


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks


def start_program(seconds):
    folder = os.path.join(work, "program")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(os.path.join(build, "zorelik"), folder)
    os.symlink(os.path.join(build, "lib"), os.path.join(folder, "lib"))
    wav = os.path.join(folder, "ring.wav")
    subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "1", "-b", "16", wav,
                    "synth", str(seconds), "sine", "700", "gain", "-3"], check=True)
    with open(os.path.join(folder, "zorelik.INI"), "wb") as f:
        f.write(b"[Main]\r\nRingOnEvent=1\r\n[Scheduler]\r\nRightsAmount=1\r\n"
                b"Right1=Ring,T,0000-2359,0:1111111,1:" + os.fsencode(wav) + b",0,1:\r\n")
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"),
               QT_QPA_PLATFORM="offscreen")
    program = subprocess.Popen([os.path.join(folder, "zorelik")], env=env,
                               stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while streams() == 0:
        if time.monotonic() > deadline:
            sys.exit("the program's signal did not start")
        time.sleep(0.01)
    return program


def term_round():
    program = start_program(10)
    begun = cpu_seconds(program.pid)
    time.sleep(2)
    before = cpu_seconds(program.pid)
    told = time.monotonic()
    program.send_signal(signal.SIGTERM)
    _, _, usage = os.wait4(program.pid, 0)
    ended = time.monotonic()
    program.returncode = 0
    total = usage.ru_utime + usage.ru_stime
    return {"SIGTERM -> exit (ms)": (ended - told) * 1000,
            "CPU while ringing (% of a core)": (before - begun) / 2 * 100,
            "CPU from SIGTERM to exit (ms)": max(0.0, total - before) * 1000}


def return_round():
    program = start_program(6)
    time.sleep(0.8)
    kill_server()
    time.sleep(2)
    ready = start_server()
    stream = running = None
    deadline = ready + 5
    while running is None and time.monotonic() < deadline:
        now = time.monotonic()
        if stream is None and streams() > 0:
            stream = now
        if sink_running():
            running = time.monotonic()
            stream = stream or running
    program.kill()
    program.wait()
    if running is None:
        sys.exit("nothing sounded after the server's return")
    return {"server back -> program's stream (ms)": (stream - ready) * 1000,
            "server back -> first sound (ms)": (running - ready) * 1000}


try:
    start_server()
    results = {}
    for _ in range(rounds):
        for name, value in (term_round() if mode == "term" else return_round()).items():
            results.setdefault(name, []).append(value)
    for name, values in results.items():
        print("%-38s median %7.1f   largest %7.1f   (%d rounds)"
              % (name, statistics.median(values), max(values), len(values)))
finally:
    if server and server.poll() is None:
        kill_server()
    shutil.rmtree(work, ignore_errors=True)
