# title_screen.py -- measures kestrow-linux from outside: start-up to the title screen, peak memory, idle load
"""Usage: title_screen.py KESTROW_LINUX SOURCE_DIR [--runs N] [--idle SECONDS]

Starts the game N times on the current DISPLAY from SOURCE_DIR (where images/ is) and reports:
the time from starting the process to the title screen presented (the first frame the X server
draws into the game's window), the peak resident memory (VmHWM) and, on the last run, the share
of one core the title screen uses while it waits for a key. It judges nothing.
"""
import argparse
import ctypes
import os
import signal
import statistics
import subprocess
import sys
import time

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
CREATE_NOTIFY = 16
DAMAGE_REPORT_NON_EMPTY = 3


class XCreateWindowEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("parent", ctypes.c_ulong),
                ("window", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xcreatewindow", XCreateWindowEvent),
                ("pad", ctypes.c_long * 24)]


xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
xlib.XPending.argtypes = [ctypes.c_void_p]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
xdamage = ctypes.CDLL("libXdamage.so.1")
xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
xdamage.XDamageCreate.restype = ctypes.c_ulong
xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]


def status_field(pid, name):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime and stime


def next_event(display, event, deadline):
    while not xlib.XPending(display):
        if time.monotonic() > deadline:
            sys.exit("the game's window did not show a frame within 10 s")
        time.sleep(0.0002)
    xlib.XNextEvent(display, ctypes.byref(event))


def run_once(game, folder, idle):
    """The game's window is the first one created on the root window; SDL gives it no background,
    so the first drawing the server reports in it is the title screen's present."""
    display = None
    # A freshly started X server may still be refusing connections for a moment.
    for _ in range(20):
        display = xlib.XOpenDisplay(None)
        if display:
            break
        time.sleep(0.1)
    if not display:
        sys.exit("cannot open the display " + os.environ.get("DISPLAY", "(DISPLAY is not set)"))
    damage_base, error_base = ctypes.c_int(), ctypes.c_int()
    if not xdamage.XDamageQueryExtension(display, ctypes.byref(damage_base),
                                         ctypes.byref(error_base)):
        sys.exit("the X server has no DAMAGE extension")
    xlib.XSelectInput(display, xlib.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
    xlib.XSync(display, 0)
    event = XEvent()
    start = time.monotonic()
    process = subprocess.Popen([game], cwd=folder, stdout=subprocess.DEVNULL)
    deadline = start + 10
    while True:
        next_event(display, event, deadline)
        if event.type == CREATE_NOTIFY:
            break
    xdamage.XDamageCreate(display, event.xcreatewindow.window, DAMAGE_REPORT_NON_EMPTY)
    xlib.XSync(display, 0)
    while True:
        next_event(display, event, deadline)
        if event.type == damage_base.value:
            break
    startup = time.monotonic() - start
    idle_share = None
    if idle > 0:
        time.sleep(0.5)
        ticks = cpu_ticks(process.pid)
        time.sleep(idle)
        idle_share = (cpu_ticks(process.pid) - ticks) / os.sysconf("SC_CLK_TCK") / idle
    peak = status_field(process.pid, "VmHWM")
    process.send_signal(signal.SIGTERM)
    process.wait(timeout=10)
    xlib.XCloseDisplay(display)
    return startup, peak, idle_share


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("game")
    parser.add_argument("folder")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--idle", type=float, default=3.0)
    args = parser.parse_args()
    game = os.path.realpath(args.game)
    startups, peaks, idle_share = [], [], None
    for run in range(args.runs):
        startup, peak, share = run_once(game, args.folder, args.idle if run == args.runs - 1 else 0)
        startups.append(startup * 1000)
        peaks.append(peak)
        idle_share = share if share is not None else idle_share
    print("start-up to the title screen: median %.1f ms, best %.1f ms, worst %.1f ms (%d runs)"
          % (statistics.median(startups), min(startups), max(startups), len(startups)))
    print("peak resident memory (VmHWM): %.1f MB at most" % (max(peaks) / 1024))
    if idle_share is not None:
        print("title screen idle: %.1f %% of a core over %.0f s" % (idle_share * 100, args.idle))
    return 0


if __name__ == "__main__":
    sys.exit(main())
