# e2e_screen.py -- reads the game's window for the Xvfb tests: pictures, pace, closing it
"""Usage:
  e2e_screen.py match SHOT PICTURE X Y     status 0 when PICTURE's opaque pixels lie at (X, Y)
  e2e_screen.py find SHOT PICTURE...       prints "column row picture" for every cell showing one
  e2e_screen.py ground SHOT COLUMN ROW     prints the terrain picture the cell shows, or "covered"
  e2e_screen.py flash SHOT                 status 0 when the player's tank shows a firing flash
                                           on the cell ahead of it
  e2e_screen.py pace WINDOW KEY TAPS       taps KEY TAPS times, each read in a turn of its own,
                                           then prints the shortest turn of the next few, in ms
  e2e_screen.py close WINDOW               asks the window to close, as a window manager does
  e2e_screen.py maximize WINDOW            asks the window manager to maximise the window, as
                                           its title bar's button does
Pictures are paths relative to the images folder given in KESTROW_IMAGES.
"""
import ctypes
import functools
import os
import subprocess
import sys
import time

CELL = 32
COLUMNS, ROWS = 20, 15


@functools.lru_cache(maxsize=None)
def picture(name):
    from PIL import Image
    pic = Image.open(os.path.join(os.environ["KESTROW_IMAGES"], name)).convert("RGBA")
    # A picture with hardly any opaque pixel would match anything.
    if sum(1 for a in pic.getchannel("A").getdata() if a == 255) < 16:
        sys.exit(name + " has too few opaque pixels to be recognised")
    return pic


def opaque_matches(shot, pic, x, y):
    """Whether every fully opaque pixel of pic equals the screenshot's pixel under it: the
    terrain may show through the transparent ones."""
    region = shot.crop((x, y, x + pic.width, y + pic.height)).load()
    pixels = pic.load()
    for py in range(pic.height):
        for px in range(pic.width):
            r, g, b, a = pixels[px, py]
            if a == 255 and region[px, py][:3] != (r, g, b):
                return False
    return True


def load_shot(path):
    from PIL import Image
    return Image.open(path).convert("RGB")


def find(shot, names):
    pics = [(name, picture(name)) for name in names]
    found = []
    for row in range(ROWS):
        for column in range(COLUMNS):
            for name, pic in pics:
                if opaque_matches(shot, pic, column * CELL, row * CELL):
                    found.append((column, row, name))
    return found


TANKS = ["tank/tankup.png", "tank/tankleft.png", "tank/tankdown.png", "tank/tankright.png"]


def flash(shot):
    """The flash's first three pictures are opaque; the later ones fade out."""
    ahead = {"up": (0, -1), "left": (-1, 0), "down": (0, 1), "right": (1, 0)}
    for column, row, name in find(shot, TANKS):
        way = name[len("tank/tank"):-len(".png")]
        x, y = (column + ahead[way][0]) * CELL, (row + ahead[way][1]) * CELL
        for step in range(3):
            flash_picture = "shell/fire shell %s/fireshell%s%d.png" % (way, way, step)
            if opaque_matches(shot, picture(flash_picture), x, y):
                return True
    return False


def ground(shot, column, row):
    for value in range(5):
        name = "ground/ground%d.png" % value
        if opaque_matches(shot, picture(name), column * CELL, row * CELL):
            return name
    return "covered"


class XDamageNotify(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("drawable", ctypes.c_ulong),
                ("damage", ctypes.c_ulong), ("level", ctypes.c_int), ("more", ctypes.c_int),
                ("timestamp", ctypes.c_ulong)]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xdamage", XDamageNotify), ("xclient", ClientMessage),
                ("pad", ctypes.c_long * 24)]


def xlib():
    lib = ctypes.CDLL("libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    lib.XPending.argtypes = [ctypes.c_void_p]
    lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    return lib


def open_display(lib):
    display = lib.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    return display


FRAMES_PER_TURN = 16
MEASURED_TURNS = 4
WAIT_LIMIT = 20  # seconds for a few turns even at the slowest pace on a busy machine


class Frames:
    """Every present puts the whole frame into the window once; the X server reports each such
    drawing as damage, stamped in milliseconds by its own clock, so the reports time the frames
    as the game presents them, whenever this process gets to read them."""

    def __init__(self, window):
        self.lib = xlib()
        damage = ctypes.CDLL("libXdamage.so.1")
        damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                 ctypes.POINTER(ctypes.c_int)]
        damage.XDamageCreate.restype = ctypes.c_ulong
        damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.display = open_display(self.lib)
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not damage.XDamageQueryExtension(self.display, ctypes.byref(event_base),
                                            ctypes.byref(error_base)):
            sys.exit("the X server has no DAMAGE extension")
        self.notify = event_base.value
        raw_rectangles = 0
        damage.XDamageCreate(self.display, window, raw_rectangles)
        self.lib.XSync(self.display, 0)

    def skip(self):
        """Drops the frames reported so far: those presented before this moment."""
        self.lib.XSync(self.display, 0)
        event = XEvent()
        while self.lib.XPending(self.display):
            self.lib.XNextEvent(self.display, ctypes.byref(event))

    def next(self, count):
        """The server times of the next count frames; ends the program when the window stops
        showing frames (a game that ended shows the title screen, drawn once)."""
        stamps = []
        event = XEvent()
        deadline = time.monotonic() + WAIT_LIMIT
        while len(stamps) < count:
            if time.monotonic() > deadline:
                sys.exit("the game stopped showing frames: %d of %d in %d s"
                         % (len(stamps), count, WAIT_LIMIT))
            while self.lib.XPending(self.display) and len(stamps) < count:
                self.lib.XNextEvent(self.display, ctypes.byref(event))
                if event.type == self.notify and not event.xdamage.more:
                    stamps.append(event.xdamage.timestamp)
            time.sleep(0.001)
        return stamps


def pace(window, key, taps):
    """Any 16 frames in a row span one turn: its 16 pauses and its work. The shortest such span
    is the turn least slowed by other work on the machine, so it holds the pace the game keeps."""
    frames = Frames(window)
    for _ in range(taps):
        subprocess.run(["xdotool", "key", "--delay", "0", "--window", str(window), key],
                       stderr=subprocess.DEVNULL, check=True)
        # Frames reported meanwhile may be older than the tap. Two turns after it: the end of a
        # turn, where the tap is read, has surely passed, and the next turn has the new pace.
        frames.skip()
        frames.next(2 * FRAMES_PER_TURN + 1)
    stamps = frames.next(MEASURED_TURNS * FRAMES_PER_TURN + 1)
    return min(stamps[k + FRAMES_PER_TURN] - stamps[k]
               for k in range(len(stamps) - FRAMES_PER_TURN))


def close(window):
    lib = xlib()
    display = open_display(lib)
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = lib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = lib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    lib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    lib.XFlush(display)
    lib.XCloseDisplay(display)


def maximize(window):
    """The window manager's own protocol (EWMH): a message to the root, which it listens on."""
    lib = xlib()
    display = open_display(lib)
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = lib.XInternAtom(display, b"_NET_WM_STATE", 0)
    event.xclient.format = 32
    event.xclient.data[0] = 1  # add the states
    event.xclient.data[1] = lib.XInternAtom(display, b"_NET_WM_STATE_MAXIMIZED_VERT", 0)
    event.xclient.data[2] = lib.XInternAtom(display, b"_NET_WM_STATE_MAXIMIZED_HORZ", 0)
    event.xclient.data[3] = 1  # asked by a program, not a pager
    substructure = (1 << 19) | (1 << 20)  # SubstructureNotifyMask, SubstructureRedirectMask
    lib.XSendEvent(display, lib.XDefaultRootWindow(display), 0, substructure,
                   ctypes.byref(event))
    lib.XFlush(display)
    lib.XCloseDisplay(display)


def main(args):
    if len(args) < 2:
        sys.exit(__doc__)
    command, rest = args[0], args[1:]
    if command == "match" and len(rest) == 4:
        ok = opaque_matches(load_shot(rest[0]), picture(rest[1]), int(rest[2]), int(rest[3]))
        return 0 if ok else 1
    if command == "find" and len(rest) >= 2:
        for column, row, name in find(load_shot(rest[0]), rest[1:]):
            print(column, row, name)
        return 0
    if command == "ground" and len(rest) == 3:
        print(ground(load_shot(rest[0]), int(rest[1]), int(rest[2])))
        return 0
    if command == "flash" and len(rest) == 1:
        return 0 if flash(load_shot(rest[0])) else 1
    if command == "pace" and len(rest) == 3:
        print(pace(int(rest[0], 0), rest[1], int(rest[2])))
        return 0
    if command == "close" and len(rest) == 1:
        close(int(rest[0], 0))
        return 0
    if command == "maximize" and len(rest) == 1:
        maximize(int(rest[0], 0))
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
