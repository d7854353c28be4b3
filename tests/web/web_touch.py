# web_touch.py -- the browser build on an emulated phone: the on-screen keys and the page's layout
"""Usage: web_touch.py SITE_FOLDER SOURCE_DIR SHOTS_FOLDER [--layout-shots FOLDER] [--latency]

Serves SITE_FOLDER (what tools/build-web made) on 127.0.0.1 and opens it in headless Chromium,
first as a desktop without touch, then as a phone held wide and turned upright, played with
emulated fingers; last, the manual as a phone shows it.
Every case prints one line; the last line is the summary "N passed, N failed". A failed case
leaves a screenshot in SHOTS_FOLDER and says what the page showed. --layout-shots keeps a
screenshot of each way the phone is held. --latency only measures, and prints, the time from a
touch on the pad to SDL's key handler, beside the same key from the keyboard, medians of 20."""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

from PIL import Image

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from browser import Chromium, Page, Server  # noqa: E402
import web_cases  # noqa: E402
from web_cases import Failure, load_page, main as test_main, run_cases  # noqa: E402

CELL = 32
START = (5, 5)  # the player's first cell
WAIT = 60       # seconds allowed for any state to come, however busy the machine
STARTS = 4      # games started at most for a first cell with two ways out
WIDE, TALL = (844, 390), (390, 844)
CONTROLS = ["ArrowLeft", "ArrowUp", "ArrowRight", "ArrowDown", "Space", "KeyP", "Escape",
            "KeyZ", "KeyX", "KeyC", "KeyM"]
# The key each button names, as the title screen names it: a phone has no keys to read them from.
NAMED = {"KeyP": "P", "Escape": "Esc", "KeyZ": "Z", "KeyX": "X", "KeyC": "C", "KeyM": "M"}
WAYS = {"left": ("ArrowLeft", -1, 0), "up": ("ArrowUp", 0, -1),
        "down": ("ArrowDown", 0, 1), "right": ("ArrowRight", 1, 0)}
PICTURES = {
    "splash": "other/splash.png", "level": "other/level.png",
    **{"ground%d" % n: "ground/ground%d.png" % n for n in range(5)},
    **{"tank" + w: "tank/tank%s.png" % w for w in WAYS},
    **{"flash%s%d" % (w, n): "shell/fire shell %s/fireshell%s%d.png" % (w, w, n)
       for w in WAYS for n in range(8)},
}
OPEN_GROUND = ["ground0", "ground1", "ground3", "ground4"]  # ground2 is the obstacle

# The shared page helpers, and where a picture shows on the canvas, and the page's boxes.
PAGE_HELPERS = web_cases.PAGE_HELPERS + """
window.kestrowWhere = name => {
  const p = kestrowPictures[name];
  return kestrowFind(kestrowCanvas(), p.data, p.w, p.h);
};
window.kestrowBox = e => {
  const b = e.getBoundingClientRect();
  return [b.left, b.top, b.right, b.bottom];
};
"""

LAYOUT = """(() => ({
  view: [innerWidth, innerHeight],
  scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight],
  canvas: kestrowBox(document.getElementById('canvas')),
  controls: Object.fromEntries([...document.querySelectorAll('[data-code]')]
    .map(e => [e.dataset.code, kestrowBox(e)])),
  labels: Object.fromEntries([...document.querySelectorAll('[data-code]')]
    .map(e => [e.dataset.code, [e.textContent, e.scrollWidth <= e.clientWidth]])),
}))()"""

# From a touch, or a key of the keyboard, to SDL: the time the browser made the event, the time
# the page's first listener got it, and the time SDL's key handler, which the canvas calls first,
# has taken the key press.
LATENCY = """(() => {
  const seen = window.kestrowLatency = {made: 0, got: 0, delays: []};
  const start = e => {
    if (e.isTrusted) [seen.made, seen.got] = [e.timeStamp, performance.now()];
  };
  addEventListener('touchstart', start, true);
  addEventListener('keydown', start, true);
  document.getElementById('canvas').addEventListener('keydown', () => {
    const now = performance.now();
    if (seen.made) seen.delays.push([seen.got - seen.made, now - seen.got, now - seen.made]);
    seen.made = 0;
  });
})()"""


def clear_of(box, picture, wide):
    """Whether a control's box lies beside the picture (wide) or below it."""
    return box[2] <= picture[0] or box[0] >= picture[2] if wide else box[1] >= picture[3]


class Run:
    def __init__(self, site, source, shots, layout_shots):
        self.shots = shots
        self.layout_shots = layout_shots
        self.scratch = tempfile.mkdtemp(prefix="kestrow-touch-")
        shutil.copytree(site, os.path.join(self.scratch, "game"))
        self.server = Server(self.scratch)
        self.browser = Chromium()
        self.page = Page(self.browser)
        self.pictures = {name: Image.open(os.path.join(source, "images", path)).convert("RGBA")
                         for name, path in PICTURES.items()}

    def close(self):
        self.browser.close()
        self.server.close()
        shutil.rmtree(self.scratch, ignore_errors=True)

    # The page and its fingers.

    def emulate(self, size, phone):
        width, height = size
        self.page.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": phone,
            "screenOrientation": {"type": "landscapePrimary" if width > height else
                                  "portraitPrimary", "angle": 90 if width > height else 0}})
        self.page.send("Emulation.setTouchEmulationEnabled", {"enabled": phone,
                                                              "maxTouchPoints": 5})

    def open(self):
        load_page(self.page, self.server.url + "game/index.html", PAGE_HELPERS, self.pictures,
                  WAIT)
        self.wait("kestrowFrames.count > 0 && " + self.shows("splash", 0, 0), "the title screen")

    def shows(self, name, x, y):
        return "kestrowAt(kestrowCanvas(), %r, %d, %d)" % (name, x, y)

    def wait(self, expression, what):
        if not self.page.wait_for(expression, WAIT):
            frames = self.page.evaluate("window.kestrowFrames ? kestrowFrames.count : -1")
            held = self.page.evaluate("[...document.querySelectorAll('.held')]"
                                      ".map(e => e.dataset.code).join(' ')")
            raise Failure("%s did not come within %d s; %d frames presented, keys held: %r"
                          % (what, WAIT, frames, held))

    def centre(self, code):
        box = self.page.evaluate("(e => e && kestrowBox(e))"
                                 "(document.querySelector('[data-code=%s]'))" % code)
        if not box:
            raise Failure("the page has no button for %s" % code)
        return (box[0] + box[2]) / 2, (box[1] + box[3]) / 2

    def fingers(self, kind, *points):
        """Puts fingers, (id, code) each, on their buttons' middles: every finger down after a
        touchStart or touchMove; the fingers lifted by a touchEnd, or all of them when none."""
        touches = []
        for ident, code in points:
            x, y = self.centre(code)
            touches.append({"x": x, "y": y, "id": ident})
        self.page.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": touches})

    def tap(self, code):
        self.fingers("touchStart", (1, code))
        self.fingers("touchEnd")

    def keep_frames(self, count):
        self.page.evaluate("kestrowFrames.kept = []; kestrowFrames.keep = %d" % count)

    def tank(self):
        """The tank's place and facing on the canvas now."""
        for way in WAYS:
            found = self.page.evaluate("kestrowWhere('tank%s')" % way)
            if len(found) == 1:
                return found[0], way
        raise Failure("the tank is not on the canvas")

    def open_ground(self, x, y):
        return any(self.page.evaluate(self.shows(g, x * CELL, y * CELL)) for g in OPEN_GROUND)

    def open_ways(self, cell, count, timeout=WAIT):
        """At least count ways from cell with two cells of open ground, waiting while a shell,
        a blast or an enemy passes over them."""
        x, y = cell
        deadline = time.monotonic() + timeout
        while True:
            ways = [w for w, (_, dx, dy) in WAYS.items() if self.open_ground(x + dx, y + dy)
                    and self.open_ground(x + 2 * dx, y + 2 * dy)]
            if len(ways) >= count:
                return ways
            if time.monotonic() > deadline:
                raise Failure("from %r only %r are open" % (cell, ways))
            time.sleep(0.1)

    def moved(self, way, start, beyond):
        """Whether a kept frame shows the tank facing way, past `beyond` pixels from start and up
        to four cells."""
        _, dx, dy = WAYS[way]
        return " || ".join("kestrowKeptAt('tank%s', %d, %d)"
                           % (way, start[0] + dx * step, start[1] + dy * step)
                           for step in range(beyond + 2, 4 * CELL + 1, 2)
                           if 0 <= start[0] + dx * step <= 19 * CELL
                           and 0 <= start[1] + dy * step <= 14 * CELL) or "false"

    def flashed(self, way, start):
        """Whether a kept frame shows the firing flash on a cell ahead of start."""
        _, dx, dy = WAYS[way]
        cells = [(start[0] // CELL + dx * k, start[1] // CELL + dy * k) for k in range(1, 8)]
        return " || ".join("kestrowKeptAt('flash%s%d', %d, %d)" % (way, n, x * CELL, y * CELL)
                           for n in range(8) for x, y in cells
                           if 0 <= x < 20 and 0 <= y < 15) or "false"

    def layout(self, size, name, filled=True):
        """The picture and every control inside the screen, the controls beside the picture on a
        wide screen and below it on a tall one, each key's button naming its key within it, no
        scrolling; the picture keeps its shape and, when filled, fills the screen's side the
        controls leave free. A screenshot named name goes to --layout-shots."""
        seen = self.page.evaluate(LAYOUT)
        width, height = size
        if seen["view"] != [width, height]:
            raise Failure("the page is %r wide and high, not %r" % (seen["view"], size))
        if seen["scroll"][0] > width or seen["scroll"][1] > height:
            raise Failure("the page scrolls: its content is %r" % seen["scroll"])
        if sorted(seen["controls"]) != sorted(CONTROLS):
            raise Failure("the controls are %r" % sorted(seen["controls"]))
        for code, key in NAMED.items():
            label, fits = seen["labels"][code]
            if label.split()[0] != key or not fits:
                raise Failure("the button for %s reads %r%s" % (code, label, "" if fits else
                                                                ", wider than the button"))
        canvas = seen["canvas"]
        for code, box in [("the picture", canvas)] + sorted(seen["controls"].items()):
            if box[2] - box[0] < 1 or box[3] - box[1] < 1:
                raise Failure("%s is not shown: %r" % (code, box))
            if box[0] < 0 or box[1] < 0 or box[2] > width or box[3] > height:
                raise Failure("%s at %r is outside the screen" % (code, box))
            if code != "the picture" and not clear_of(box, canvas, width > height):
                raise Failure("%s at %r is not %s the picture at %r"
                              % (code, box, "beside" if width > height else "below", canvas))
        shown = (canvas[2] - canvas[0], canvas[3] - canvas[1])
        if abs(shown[0] * 3 - shown[1] * 4) > 4:
            raise Failure("the picture is shown %r, not 4:3" % (shown,))
        side = shown[1] if width > height else shown[0]
        if filled and side < min(width, height) - 1:
            raise Failure("the picture is %r where %d would fit" % (shown, min(width, height)))
        if self.layout_shots and name:
            self.page.screenshot(os.path.join(self.layout_shots, "touch-%s.png" % name))

    # The cases, in the order they run. Each raises Failure with what it saw.

    def case_desktop(self):
        """Without touch the controls are hidden; whole factors where 640 x 480 fits, smaller
        windows get the whole picture smaller."""
        self.emulate((800, 600), False)
        self.open()
        for size, expected in [((800, 600), (640, 480)), ((1400, 1000), (1280, 960)),
                               ((520, 400), (520, 390))]:
            self.emulate(size, False)
            shown = ("(b => [b[2] - b[0], b[3] - b[1]])"
                     "(kestrowBox(document.getElementById('canvas')))")
            if not self.page.wait_for("innerWidth === %d && innerHeight === %d && "
                                      "%s.join() === %r" % (size + (shown, "%d,%d" % expected)),
                                      WAIT):
                raise Failure("in %r the picture is shown %r, not %r"
                              % (size, self.page.evaluate(shown), expected))
            seen = self.page.evaluate(LAYOUT)
            shown = {c: b for c, b in seen["controls"].items() if b[2] > b[0] or b[3] > b[1]}
            if shown:
                raise Failure("in %r these controls show: %r" % (size, shown))

    def case_first_touch(self):
        """A desktop's first touch shows the controls, and the picture makes room for them."""
        self.emulate((800, 600), False)
        self.page.send("Emulation.setTouchEmulationEnabled", {"enabled": True,
                                                              "maxTouchPoints": 5})
        self.page.send("Input.dispatchTouchEvent", {"type": "touchStart",
                                                    "touchPoints": [{"x": 400, "y": 300}]})
        self.page.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        self.wait("document.querySelector('[data-code=Space]').offsetWidth > 0",
                  "the controls after a touch")
        self.layout((800, 600), None, filled=False)

    def case_wide(self):
        """On a phone held wide, the controls lie beside the picture, each named with its key."""
        self.emulate(WIDE, True)
        self.open()
        self.layout(WIDE, "landscape")

    def case_sound(self):
        """The first touch on a control lets the page's sound start, as a first key does."""
        self.wait("!!(window.Module && Module.SDL2 && Module.SDL2.audioContext)",
                  "the sound device")
        state = self.page.evaluate("Module.SDL2.audioContext.state")
        if state != "suspended":
            raise Failure("before any touch the page's audio is %r, not waiting for one" % state)
        # Slower does nothing on the title screen.
        self.tap("KeyX")
        self.wait("Module.SDL2.audioContext.state === 'running'", "the page's audio running")

    def case_play(self):
        """A touch on Play starts a game: the level's label, then the tank on its first cell."""
        self.tap("KeyP")
        self.wait(self.shows("level", 0, 0), "the level's label")
        self.wait(self.shows("tankright", START[0] * CELL, START[1] * CELL),
                  "the tank facing right at (5, 5)")

    def case_back_held(self):
        """A finger resting on Back ends the game and stays on the title screen: Back is a tap,
        never Escape still held as the title comes, which would quit the program."""
        self.fingers("touchStart", (1, "Escape"))
        try:
            self.wait("!document.getElementById('panel').hidden || " + self.shows("splash", 0, 0),
                      "the title screen with the finger on Back")
            # Time for the title's pumps to see Escape, were it held; a slower machine only
            # makes the fault less likely to show, never the case fail.
            time.sleep(1)
        finally:
            self.fingers("touchEnd")
        if self.page.evaluate("!document.getElementById('panel').hidden"):
            raise Failure("the page says %r" % self.page.evaluate(
                "document.getElementById('status').textContent"))
        self.case_play()

    def new_game(self):
        """Back to the title screen and a game started anew, before the enemies have had time
        to hit the tank."""
        self.tap("Escape")
        self.wait(self.shows("splash", 0, 0), "the title screen after Back")
        self.case_play()

    def case_held(self):
        """A finger held on a direction turns the tank and moves it on from turn to turn; slid to
        another direction without lifting, the tank turns that way."""
        # A level may wall the first cell in on three sides, an enemy may stay beside it, or win
        # the game before the tank gets going or turns: a new game lays out another.
        start = (START[0] * CELL, START[1] * CELL)
        for attempt in range(1, STARTS + 1):
            last = attempt == STARTS
            self.new_game()
            try:
                ways = self.open_ways(START, 2, WAIT // STARTS)
            except Failure:
                if last:
                    raise
                continue
            # Turning first, as the tank starts facing right.
            first, second = sorted(ways, key=lambda w: w == "right")[:2]
            moved = self.moved(first, start, CELL)
            self.keep_frames(64)
            self.fingers("touchStart", (1, WAYS[first][0]))
            try:
                # A tap moves the tank one cell: past that, the key was down at a later turn too.
                self.wait("(%s) || %s" % (moved, self.shows("splash", 0, 0)),
                          "the tank facing %s, past its first cell" % first)
                if not self.page.evaluate(moved):
                    if last:
                        raise Failure("the game was lost before the tank went %s, %d times"
                                      % (first, STARTS))
                    continue
                self.fingers("touchMove", (1, WAYS[second][0]))
                turned = "kestrowWhere('tank%s').length === 1" % second
                self.wait("(%s) || %s" % (turned, self.shows("splash", 0, 0)),
                          "the tank turned %s" % second)
                if self.page.evaluate(turned):
                    break
                if last:
                    raise Failure("the game was lost before the tank turned %s, %d times"
                                  % (second, STARTS))
            finally:
                self.fingers("touchEnd")
                self.keep_frames(0)
        self.wait("!document.querySelector('.held')", "every key let go")

    def case_fire(self):
        """A touch on Fire shows the firing flash ahead of the tank."""
        self.new_game()
        place, way = self.tank()
        self.keep_frames(48)
        self.tap("Space")
        self.wait(self.flashed(way, place), "the firing flash %s of %r" % (way, place))
        self.keep_frames(0)

    def case_together(self):
        """A direction held and Fire touched with a second finger: the tank fires and moves."""
        self.new_game()
        place, _ = self.tank()
        way = self.open_ways((place[0] // CELL, place[1] // CELL), 1)[0]
        self.keep_frames(64)
        self.fingers("touchStart", (1, WAYS[way][0]))
        try:
            self.fingers("touchStart", (1, WAYS[way][0]), (2, "Space"))
            self.wait("document.querySelectorAll('.held').length === 2", "both keys down")
            # Fire held shoots every turn and may clear the level before a second step.
            self.wait(self.moved(way, place, 0), "the tank moving %s" % way)
            self.wait(self.flashed(way, place), "the firing flash %s of %r" % (way, place))
            self.fingers("touchEnd", (2, "Space"))
            self.wait("document.querySelectorAll('.held').length === 1", "Fire let go alone")
        finally:
            self.fingers("touchEnd")
            self.keep_frames(0)

    def case_tall(self):
        """Turned upright, the page lays itself out again: the picture at the top, the controls
        at the bottom, under the thumbs."""
        self.emulate(TALL, True)
        self.wait("innerWidth === %d && innerHeight === %d" % TALL, "the page turned")
        self.wait("(b => b[2] - b[0] === %d)(kestrowBox(document.getElementById('canvas')))"
                  % TALL[0], "the picture as wide as the screen")
        self.layout(TALL, "portrait")
        seen = self.page.evaluate(LAYOUT)
        lowest = max(box[3] for box in seen["controls"].values())
        if seen["canvas"][1] > 0 or lowest < TALL[1] * 7 / 8:
            raise Failure("the picture's top is at %g and the controls end at %g of %d"
                          % (seen["canvas"][1], lowest, TALL[1]))

    def case_manual(self):
        """The manual reads on a phone: laid out at the screen's width, not a desktop's shrunk,
        with nothing wider than the screen but what scrolls sideways on its own."""
        for size in (TALL, (320, 568)):
            self.emulate(size, True)
            self.page.navigate(self.server.url + "game/man.html")
            self.wait("location.pathname.endsWith('/man.html') && "
                      "document.readyState === 'complete'", "the manual")
            seen = self.page.evaluate("[innerWidth, document.scrollingElement.scrollWidth, "
                                      "visualViewport.scale]")
            if seen != [size[0], size[0], 1]:
                raise Failure("on a screen %d wide the manual is laid out %d wide, its content "
                              "%d, shown at %g x" % ((size[0],) + tuple(seen)))

    def run(self):
        cases = ["desktop", "first_touch", "wide", "sound", "play", "back_held", "held", "fire",
                 "together", "tall", "manual"]
        return run_cases(self, cases, "touch_")

    def latency(self):
        """Prints the medians, over 20 presses each, of the time from a touch on the pad and from
        the same key on the keyboard to SDL's handler taking the key."""
        self.emulate(WIDE, True)
        self.open()
        self.page.evaluate(LATENCY)
        presses = [("touch", lambda: self.tap("ArrowLeft")),
                   ("keyboard", lambda: (self.page.key("ArrowLeft", True),
                                         self.page.key("ArrowLeft", False)))]
        print("on the title screen, milliseconds: made to the page's first listener, then to "
              "SDL's key handler, in all")
        for name, press in presses:
            self.page.evaluate("kestrowLatency.delays = []")
            for count in range(20):
                press()
                self.wait("kestrowLatency.delays.length > %d" % count, "the key press")
            delays = self.page.evaluate("kestrowLatency.delays")
            print("%-8s median %s, longest in all %.2f" % (
                name, " + ".join("%.2f" % statistics.median(d[k] for d in delays)
                                 for k in range(2)) + " = %.2f" % statistics.median(
                                     d[2] for d in delays), max(d[2] for d in delays)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("source")
    parser.add_argument("shots")
    parser.add_argument("--layout-shots")
    parser.add_argument("--latency", action="store_true")
    options = parser.parse_args()
    # The latency is a measurement, not cases: it counts as one passed once it has printed.
    play = (lambda run: run.latency() or (1, 0)) if options.latency else (lambda run: run.run())
    return test_main("web_touch", options.shots,
                     lambda: Run(options.site, options.source, options.shots, options.layout_shots),
                     play)


if __name__ == "__main__":
    sys.exit(main())
