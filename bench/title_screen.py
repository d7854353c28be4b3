# title_screen.py -- start-up against a plain SDL2 program, idle load, key answer and memory
"""Usage: title_screen.py KESTROW_LINUX PLAIN_SDL SOURCE_DIR [--runs N] [--idle SECONDS]

Starts an X server of its own and keeps it up, with this script connected, for the whole
measurement, as a desktop keeps its server. From SOURCE_DIR (where images/ is) it starts the
plain SDL2 program (bench/plain_sdl.cpp) and the game in turn, N times each, and reports:

- start-up: from starting the process until its window shows the settled title picture. Each
  frame the server reports drawn into the window is checked against the window's pixels once it
  has settled (taken before the timed runs), so an early damage event cannot pass for the title;
- the key answer: the time from P pressed on the title screen to the first frame of play shown;
Times are the server's own, to the millisecond: every damage event carries the time of its
drawing, while reading a window back takes the script some 10 ms, long enough to miss a frame.
- the share of one core the title screen uses while it waits, over SECONDS, beside the plain
  program's, and the peak resident memory (VmHWM) of each at the end of that wait: the game
  starts its gamepad support at its first pump on the title screen, after the title is shown.

It judges nothing; the figures are read by a person.
"""
import argparse
import ctypes
import os
import random
import select
import signal
import statistics
import subprocess
import sys
import time

# The damage event's layout is the tests' own (tests/support/e2e_screen.py); leave no compiled
# copy there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
from e2e_screen import XDamageNotify  # noqa: E402

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
CREATE_NOTIFY = 16
PROPERTY_NOTIFY = 28
PROPERTY_CHANGE_MASK = 1 << 22
DAMAGE_REPORT_RAW_RECTANGLES = 0
ZPIXMAP = 2
WIDTH, HEIGHT = 640, 480
KEY_P = 0x70  # the keysym of p


class XCreateWindowEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("parent", ctypes.c_ulong),
                ("window", ctypes.c_ulong)]


class XAnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong)]


class XPropertyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("atom", ctypes.c_ulong),
                ("time", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xcreatewindow", XCreateWindowEvent),
                ("xany", XAnyEvent), ("xdamage", XDamageNotify),
                ("xproperty", XPropertyEvent), ("pad", ctypes.c_long * 24)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


xlib = ctypes.CDLL("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
xlib.XPending.argtypes = [ctypes.c_void_p]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
xlib.XGetImage.restype = ctypes.POINTER(XImage)
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
xlib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                     ctypes.c_ulong]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                 ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
xdamage = ctypes.CDLL("libXdamage.so.1")
xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
xdamage.XDamageCreate.restype = ctypes.c_ulong
xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
xdamage.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xtst = ctypes.CDLL("libXtst.so.6")
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# A program's window may be gone by the time the script asks for its pixels: ignore X errors
# rather than let Xlib end the script.
ignore_errors = ERROR_HANDLER(lambda display, error: 0)
xlib.XSetErrorHandler(ignore_errors)


def start_server():
    """An Xvfb that does not reset when its last client leaves; returns its process."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0",
                               "1024x768x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    # The number comes with a line end once the server is ready.
    number, deadline = b"", time.monotonic() + 10
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        if select.select([read_end], [], [], deadline - time.monotonic())[0]:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    os.close(read_end)
    number = number.decode().strip()
    if not number:
        server.kill()
        sys.exit("Xvfb did not start")
    os.environ["DISPLAY"] = ":" + number
    return server


class Screen:
    """The script's one connection to the server, held for the whole measurement."""

    def __init__(self):
        # A freshly started server may still refuse connections for a moment.
        for _ in range(50):
            self.display = xlib.XOpenDisplay(None)
            if self.display:
                break
            time.sleep(0.1)
        if not self.display:
            sys.exit("cannot open the display " + os.environ.get("DISPLAY", ""))
        self.damage_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not xdamage.XDamageQueryExtension(self.display, ctypes.byref(self.damage_base),
                                             ctypes.byref(error_base)):
            sys.exit("the X server has no DAMAGE extension")
        self.fd = xlib.XConnectionNumber(self.display)
        xlib.XSelectInput(self.display, xlib.XDefaultRootWindow(self.display),
                          SUBSTRUCTURE_NOTIFY_MASK)
        xlib.XSync(self.display, 0)
        self.event = XEvent()
        self.drawn_at = None  # the server's time of the last drawing reported, in ms
        self.check_server_clock()

    def check_server_clock(self):
        """Drawing is timed by the server's own clock, which the damage events carry: the script
        reads a window back in some 10 ms, long enough to miss the moment of the next frame. This
        server counts its milliseconds on the clock time.monotonic() reads (checked here, through
        a property change on a window of the script's own)."""
        root = xlib.XDefaultRootWindow(self.display)
        own = xlib.XCreateSimpleWindow(self.display, root, 0, 0, 1, 1, 0, 0, 0)
        xlib.XSelectInput(self.display, own, PROPERTY_CHANGE_MASK)
        atom = xlib.XInternAtom(self.display, b"KESTROW_CLOCK", 0)
        before = now_ms()
        xlib.XChangeProperty(self.display, own, atom, atom, 8, 0, b"", 0)
        while True:
            event = self.next_event(time.monotonic() + 10)
            if event is None:
                sys.exit("the server did not report a property change within 10 s")
            if event.type == PROPERTY_NOTIFY and event.xproperty.window == own:
                break
        if not -2 <= elapsed_ms(before, event.xproperty.time) <= now_ms() - before + 2:
            sys.exit("this X server's clock is not the monotonic clock: cannot time its drawing")

    def next_event(self, deadline):
        """The next event; None once the deadline has passed with none."""
        while not xlib.XPending(self.display):
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            select.select([self.fd], [], [], left)
        xlib.XNextEvent(self.display, ctypes.byref(self.event))
        return self.event

    def wait_window(self, deadline, name):
        """The first window created on the root from now on, watched for drawing."""
        while True:
            event = self.next_event(deadline)
            if event is None:
                sys.exit("%s opened no window within 10 s" % name)
            if event.type == CREATE_NOTIFY:
                window = event.xcreatewindow.window
                damage = xdamage.XDamageCreate(self.display, window, DAMAGE_REPORT_RAW_RECTANGLES)
                xlib.XSync(self.display, 0)
                return window, damage

    def wait_drawn(self, window, deadline):
        """Waits for the server to report drawing in the window; the time it was read, or None."""
        while True:
            event = self.next_event(deadline)
            if event is None:
                return None
            if event.type == self.damage_base.value and event.xany.drawable == window:
                self.drawn_at = event.xdamage.timestamp
                return time.monotonic()

    def drain(self, window=None):
        """Reads every event the server has sent; the server's time of the last drawing in the
        window among them, or None."""
        xlib.XSync(self.display, 0)
        drawn = None
        while xlib.XPending(self.display):
            xlib.XNextEvent(self.display, ctypes.byref(self.event))
            if self.event.type == self.damage_base.value and self.event.xany.drawable == window:
                drawn = self.event.xdamage.timestamp
        return drawn

    def pixels(self, window):
        image = xlib.XGetImage(self.display, window, 0, 0, WIDTH, HEIGHT, ~0, ZPIXMAP)
        if not image:
            return None
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * HEIGHT)
        xlib.XDestroyImage(image)
        return data

    def press(self, window, keysym, down):
        keycode = xlib.XKeysymToKeycode(self.display, keysym)
        xlib.XSetInputFocus(self.display, window, 1, 0)
        xtst.XTestFakeKeyEvent(self.display, keycode, 1 if down else 0, 0)
        xlib.XFlush(self.display)


class Program:
    def __init__(self, name, argv, folder):
        self.name, self.argv, self.folder = name, argv, folder
        self.reference = None
        self.startups = []
        self.restarts = 0  # runs started again because the script was too late to watch them

    def start(self, screen):
        deadline = time.monotonic() + 10
        started = now_ms()
        process = subprocess.Popen(self.argv, cwd=self.folder, stdout=subprocess.DEVNULL)
        window, damage = screen.wait_window(deadline, self.name)
        return process, window, damage, started, deadline

    def settle(self, screen):
        """Runs the program once untimed and keeps what its window shows once nothing is drawn
        for half a second: the title picture as this server shows it."""
        process, window, damage, _, _ = self.start(screen)
        # On a busy machine it may have drawn before the script was watching.
        screen.wait_drawn(window, time.monotonic() + 5)
        while screen.wait_drawn(window, time.monotonic() + 0.5) is not None:
            pass
        self.reference = screen.pixels(window)
        stop(screen, process, damage)
        if not self.reference or not any(self.reference):
            sys.exit("%s shows no picture" % self.name)

    def presented(self, screen, window, deadline):
        """The server's time when the window first showed the title picture. A drawing is taken
        as the title only when the pixels read after it are the title's; if the server reported
        more drawing while they were read, the last of those is taken instead."""
        while True:
            if screen.wait_drawn(window, deadline) is None:
                sys.exit("%s did not show its title picture within 10 s" % self.name)
            drawn = screen.drawn_at
            if screen.pixels(window) == self.reference:
                later = screen.drain(window)
                return drawn if later is None else later

    def run(self, screen, then=None):
        """One timed start; a run in which the window showed the title before the script was
        watching it is started again. Returns what then(screen, window, title) returned."""
        for _ in range(10):
            process, window, damage, started, deadline = self.start(screen)
            if screen.pixels(window) == self.reference:
                stop(screen, process, damage)
                self.restarts += 1
                continue
            self.startups.append(elapsed_ms(started, self.presented(screen, window, deadline)))
            result = then(screen, window, self.reference) if then else None
            stop(screen, process, damage)
            return result
        sys.exit("%s showed its title before the script could watch it, ten times" % self.name)


def stop(screen, process, damage):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    xdamage.XDamageDestroy(screen.display, damage)
    screen.drain()


def now_ms():
    """Now, in the server's whole milliseconds."""
    return int(time.monotonic() * 1000) & 0xFFFFFFFF


def elapsed_ms(start, end):
    """Milliseconds from one server time to another (the server's count wraps at 2^32)."""
    difference = (end - start) & 0xFFFFFFFF
    return difference - (1 << 32) if difference >= 1 << 31 else difference


def status_field(pid, name):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(name + ":"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    """CPU time of every thread of the process so far, from the scheduler's own accounts."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/schedstat" % (pid, task)) as schedstat:
            total += int(schedstat.read().split()[0])
    return total / 1e9


def key_answer(screen, window, title):
    """Presses P at a random moment of the title screen's wait; the time until the server drew
    something other than the title, by the server's clock (to the millisecond). Drawing reported
    before the press is read first, so it cannot pass for the answer."""
    time.sleep(random.uniform(0.05, 0.3))
    screen.drain(window)
    pressed = now_ms()
    screen.press(window, KEY_P, True)
    while True:
        if screen.wait_drawn(window, time.monotonic() + 10) is None:
            sys.exit("the game did not answer P within 10 s")
        if screen.pixels(window) != title:
            break
    screen.press(window, KEY_P, False)
    return elapsed_ms(pressed, screen.drawn_at)


def idle_shares(screen, programs, seconds):
    """Both programs on their title screens at once; the share of a core each uses meanwhile,
    and the peak resident memory of each in MB at the end."""
    running = []
    for program in programs:
        process, window, damage, _, deadline = program.start(screen)
        program.presented(screen, window, deadline)
        running.append((process, damage))
    time.sleep(0.5)
    before = [cpu_seconds(process.pid) for process, _ in running]
    time.sleep(seconds)
    shares = [(cpu_seconds(process.pid) - spent) / seconds
              for (process, _), spent in zip(running, before)]
    peaks = [status_field(process.pid, "VmHWM") / 1024 for process, _ in running]
    for process, damage in running:
        stop(screen, process, damage)
    return shares, peaks


def spread(values, unit, digits=1):
    q = statistics.quantiles(values, n=4)
    form = "%%.%df%s" % (digits, unit)
    return ("median " + form + " (quartiles " + form + " to " + form + ", range " + form +
            " to " + form + ")") % (statistics.median(values), q[0], q[2], min(values),
                                     max(values))


def load():
    return "%.2f %.2f %.2f" % os.getloadavg()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("game")
    parser.add_argument("plain")
    parser.add_argument("folder")
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--idle", type=float, default=10.0)
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    server = start_server()
    try:
        screen = Screen()
        plain = Program("the plain SDL2 program", [os.path.realpath(args.plain)], args.folder)
        game = Program("the game", [os.path.realpath(args.game)], args.folder)
        print("load average before: %s (%d cores)" % (load(), os.cpu_count()))
        plain.settle(screen)
        game.settle(screen)
        if plain.reference != game.reference:
            print("note: the two title pictures differ on the screen")
        keys = []
        # Pairs in alternating order, so that neither program always runs second.
        for run in range(args.runs):
            for program in ((plain, game) if run % 2 == 0 else (game, plain)):
                answer = program.run(screen, key_answer if program is game else None)
                if answer is not None:
                    keys.append(answer)
        ratios = [g / p for g, p in zip(game.startups, plain.startups)]
        print("start-up to the title picture shown, %d interleaved runs each:" % args.runs)
        print("  plain SDL2 program: " + spread(plain.startups, " ms"))
        print("  kestrow-linux:      " + spread(game.startups, " ms"))
        if plain.restarts or game.restarts:
            print("  (runs started again, the script being too late to watch them: plain %d, "
                  "game %d)" % (plain.restarts, game.restarts))
        print("  game / plain: %.2f x (ratio of the medians); per pair: %s" % (
            statistics.median(game.startups) / statistics.median(plain.startups),
            spread(ratios, " x", 2)))
        print("key answer, P pressed on the title screen to play shown: " + spread(keys, " ms"))
        if args.idle > 0:
            (game_share, plain_share), (game_peak, plain_peak) = idle_shares(
                screen, (game, plain), args.idle)
            print("title screen idle over %.0f s: game %.2f %% of a core, plain %.2f %%" % (
                args.idle, game_share * 100, plain_share * 100))
            print("peak resident memory (VmHWM) at the end of it: game %.1f MB, plain %.1f MB" % (
                game_peak, plain_peak))
        print("load average after: %s" % load())
        xlib.XCloseDisplay(screen.display)
    finally:
        server.terminate()
        server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
