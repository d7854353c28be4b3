# web_play.py -- the browser build played in headless Chromium: title, keys, manual, end, errors
"""Usage: web_play.py SITE_FOLDER SOURCE_DIR SHOTS_FOLDER VERSION

Serves SITE_FOLDER (what tools/build-web made) on 127.0.0.1 and plays it in headless Chromium;
the page must name VERSION.
Every case prints one line; the last line is the summary "N passed, N failed". A failed case
leaves a screenshot in SHOTS_FOLDER and says what the page showed."""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image

# The browser driver is shared with the benchmarks; leave no compiled copy of it there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from browser import BrowserError, Chromium, Page, Server  # noqa: E402
import web_cases  # noqa: E402
from web_cases import Failure, load_page, main as test_main, run_cases  # noqa: E402

CELL = 32
START = (5, 5)  # the player's first cell
WAIT = 60       # seconds allowed for any state to come, however busy the machine
FILE_PACKAGER = "/usr/share/emscripten/tools/file_packager.py"
MISSING = "images/tank/tankup.png"  # the picture left out of the broken page

# The pictures the cases look for, by file under images/.
PICTURES = {
    "splash": "other/splash.png", "level": "other/level.png", "num1": "other/num1.png",
    "num7": "other/num7.png",
    **{"ground%d" % n: "ground/ground%d.png" % n for n in range(5)},
    **{"tank" + d: "tank/tank%s.png" % d for d in ("up", "left", "down", "right")},
    **{"flash%s%d" % (d, n): "shell/fire shell %s/fireshell%s%d.png" % (d, d, n)
       for d in ("up", "left", "down", "right") for n in range(8)},
}
OPEN_GROUND = ["ground0", "ground1", "ground3", "ground4"]  # ground2 is the obstacle
ARROWS = {"left": ("ArrowLeft", -1, 0), "up": ("ArrowUp", 0, -1),
          "down": ("ArrowDown", 0, 1), "right": ("ArrowRight", 1, 0)}

# A file of the program's own file system, in base64, or null when it has none by that name.
PACKED_FILE = """(() => {
    try {
        let text = "";
        for (const byte of FS.readFile(%r)) text += String.fromCharCode(byte);
        return btoa(text);
    } catch (error) {
        return null;
    }
})()"""

# The shared page helpers, and each key press the page saw with whether the page's own default
# action (scrolling) was stopped.
PAGE_HELPERS = web_cases.PAGE_HELPERS + """
window.kestrowPresses = [];
addEventListener('keydown', e => kestrowPresses.push([e.key, e.defaultPrevented]));
"""


# Wraps SDL's Web Audio callback: how many buffers it filled, and the loudest sample in them.
LISTENER = """(() => {
    const node = Module.SDL2.audio.scriptProcessorNode, fill = node.onaudioprocess;
    const heard = window.kestrowSound = {buffers: 0, loudest: 0};
    node.onaudioprocess = event => {
        fill(event);
        heard.buffers++;
        for (const sample of event.outputBuffer.getChannelData(0))
            heard.loudest = Math.max(heard.loudest, Math.abs(sample));
    };
})()"""


class Run:
    def __init__(self, site, source, shots, version):
        self.source = source
        self.version = version
        self.shots = shots
        self.scratch = tempfile.mkdtemp(prefix="kestrow-web-")
        shutil.copytree(site, os.path.join(self.scratch, "game"))
        self.server = Server(self.scratch)
        self.browser = Chromium()
        self.page = Page(self.browser)
        self.browser.send("Target.setDiscoverTargets", {"discover": True})
        self.direction = "right"  # the tank's, as it starts
        self.pictures = {}
        for name, path in PICTURES.items():
            image = Image.open(os.path.join(source, "images", path)).convert("RGBA")
            self.pictures[name] = image

    def close(self):
        self.browser.close()
        self.server.close()
        shutil.rmtree(self.scratch, ignore_errors=True)

    # What the page shows.

    def open(self, folder="game", query=""):
        """Loads the page afresh and waits for its script to run."""
        load_page(self.page, self.server.url + folder + "/index.html" + query, PAGE_HELPERS,
                  self.pictures, WAIT)

    def shows(self, name, x, y):
        return "kestrowAt(kestrowCanvas(), %r, %d, %d)" % (name, x, y)

    def wait(self, expression, what, timeout=WAIT):
        if not self.page.wait_for(expression, timeout):
            raise Failure("%s did not come within %d s; the page shows %s"
                          % (what, timeout, self.describe()))

    def describe(self):
        """A short account of the page for a failure message."""
        seen = []
        panel = self.page.evaluate("document.getElementById('panel').hidden ? '' : "
                                   "document.getElementById('panel').innerText")
        if panel:
            seen.append("the message %r" % panel.strip())
        frames = self.page.evaluate("window.kestrowFrames ? kestrowFrames.count : -1")
        seen.append("%d frames presented" % frames)
        if frames > 0 and self.page.evaluate(self.shows("splash", 0, 0)):
            seen.append("the title screen")
        for n in ("num1", "num7"):
            if frames > 0 and self.page.evaluate(self.shows(n, 64, 0)):
                seen.append("level %s" % n[3:])
        return ", ".join(seen)

    def title_shown(self):
        self.wait("kestrowFrames.count > 0 && " + self.shows("splash", 0, 0), "the title screen")

    def level_started(self, number):
        self.wait(self.shows("level", 0, 0) + " && " + self.shows("num%d" % number, 64, 0),
                  "the level %d label" % number)

    def ended(self, text):
        self.wait("!document.getElementById('panel').hidden && "
                  "!document.getElementById('again').hidden", "the end message")
        status = self.page.evaluate("document.getElementById('status').textContent")
        if status != text:
            raise Failure("the page says %r, not %r" % (status, text))

    def keep_frames(self, count):
        self.page.evaluate("kestrowFrames.kept = []; kestrowFrames.keep = %d" % count)

    def open_ground(self, x, y):
        return any(self.page.evaluate(self.shows(g, x * CELL, y * CELL)) for g in OPEN_GROUND)

    # The cases, in the order they run. Each raises Failure with what it saw.

    def case_title(self):
        """The title screen's pixels are splash.png's, the tab keeps the page's own title (the
        window's caption is the desktop's), sounds are in."""
        self.open()
        self.title_shown()
        expected = self.pictures["splash"].tobytes()
        if self.page.canvas_pixels() != expected:
            raise Failure("the canvas differs from splash.png")
        title = self.page.evaluate("document.title")
        if title != "Kestrow " + self.version:
            raise Failure("the tab is titled %r" % title)
        focus = self.page.evaluate("document.activeElement.id")
        if focus != "canvas":
            raise Failure("the keys go to %r, not the canvas" % focus)
        # The sounds are packed with the pictures, each as the source tree holds it.
        for name in sorted(os.listdir(os.path.join(self.source, "sounds"))):
            packed = self.page.evaluate(PACKED_FILE % ("sounds/" + name))
            found = None if packed is None else base64.b64decode(packed)
            with open(os.path.join(self.source, "sounds", name), "rb") as sound:
                expected = sound.read()
            if found != expected:
                raise Failure("the page's sounds/%s is %s" % (name, "missing" if found is None else
                              "%d bytes, not the source's %d" % (len(found), len(expected))))

    def listen(self):
        """Counts the buffers SDL hands to Web Audio and keeps the loudest sample in them."""
        self.wait("!!(window.Module && Module.SDL2 && Module.SDL2.audio && "
                  "Module.SDL2.audio.scriptProcessorNode)", "the sound device")
        self.page.evaluate(LISTENER)

    def console_quiet(self):
        """Nothing has reached the page's console, as an error or a warning, since the last look
        (a case that waits for an event of the browser's passes over what came meanwhile)."""
        said = []
        while not self.browser.events.empty():
            event = self.browser.events.get()
            method, params = event.get("method"), event.get("params", {})
            if method == "Runtime.exceptionThrown":
                details = params["exceptionDetails"]
                said.append(details.get("exception", {}).get("description", details["text"]))
            elif method == "Runtime.consoleAPICalled" and params["type"] in ("error", "warning"):
                said.append(" ".join(str(a.get("value", a.get("description")))
                                     for a in params["args"]))
        if said:
            raise Failure("the page's console got: %s" % " / ".join(said))

    def case_sound(self):
        """Web Audio waits for the player's first key, then plays; nothing reaches the console."""
        self.listen()
        state = self.page.evaluate("Module.SDL2.audioContext.state")
        if state != "suspended":
            raise Failure("before any key the page's audio is %r, not waiting for one" % state)
        # X does nothing on the title screen but count as the player's first key.
        self.page.tap("X")
        self.wait("Module.SDL2.audioContext.state === 'running' && kestrowSound.buffers > 2",
                  "the page's audio running")
        self.title_shown()
        loudest = self.page.evaluate("kestrowSound.loudest")
        if loudest != 0:
            raise Failure("the title screen, which starts no sound, sounds %g loud" % loudest)
        self.console_quiet()

    def case_manual(self):
        """C on the title screen opens man.html in a new tab; the game waits on."""
        self.page.tap("C")
        event = self.browser.wait_event(
            lambda e: e.get("method") in ("Target.targetCreated", "Target.targetInfoChanged")
            and e["params"]["targetInfo"]["url"].endswith("/game/man.html"), WAIT)
        if event is None:
            raise Failure("no tab opened man.html")
        self.browser.send("Target.closeTarget", {"targetId": event["params"]["targetInfo"]
                                                 ["targetId"]})
        self.title_shown()

    def case_level_seven(self):
        """P starts level 7: its label, heard, and the tank facing right on its first cell."""
        self.page.tap("P")
        self.level_started(7)
        self.wait(self.shows("tankright", START[0] * CELL, START[1] * CELL),
                  "the tank facing right at (5, 5)")
        # The label's sound, mixed by the game, reaches Web Audio.
        self.wait("kestrowSound.loudest > 0.01", "the level's sound")
        self.console_quiet()

    def case_arrow(self):
        """Holding an arrow turns the tank that way and moves it a cell a turn."""
        x, y = START
        ways = [w for w, (_, dx, dy) in ARROWS.items() if self.open_ground(x + dx, y + dy)]
        if not ways:
            raise Failure("every cell around (5, 5) is taken; the page shows " + self.describe())
        way = ways[0]
        key, dx, dy = ARROWS[way]
        self.keep_frames(48)
        self.page.key(key, True)
        try:
            # Still or sliding, 2 pixels a frame, anywhere up to four cells that way: held down,
            # the key moves the tank on every turn until something stops it.
            seen = " || ".join("kestrowKeptAt('tank%s', %d, %d)"
                               % (way, x * CELL + dx * step, y * CELL + dy * step)
                               for step in range(2, 4 * CELL + 1, 2)
                               if 0 <= x * CELL + dx * step <= 19 * CELL
                               and 0 <= y * CELL + dy * step <= 14 * CELL)
            self.wait(seen, "the tank facing %s, moving from (5, 5)" % way)
        finally:
            self.page.key(key, False)
            self.keep_frames(0)
        self.direction = way

    def case_fire(self):
        """Space fires: the flash shows ahead of the tank."""
        way = self.direction
        _, dx, dy = ARROWS[way]
        self.keep_frames(48)
        self.page.tap("Space")
        # Wherever the tank has got to, the flash is drawn on a cell or two ahead of it.
        cells = [(START[0] + dx * k, START[1] + dy * k) for k in range(1, 8)]
        seen = " || ".join("kestrowKeptAt('flash%s%d', %d, %d)" % (way, n, cx * CELL, cy * CELL)
                           for n in range(8) for cx, cy in cells
                           if 0 <= cx < 20 and 0 <= cy < 15)
        self.wait(seen, "the firing flash")
        self.keep_frames(0)

    def case_no_scrolling(self):
        """The arrows and Space pressed in play do not scroll the page."""
        presses = self.page.evaluate("kestrowPresses")
        moving = [p for p in presses if p[0].startswith("Arrow") or p[0] == " "]
        if not moving or not all(prevented for _, prevented in moving):
            raise Failure("the page's default action ran for some of these presses (key, "
                          "stopped): %r" % moving)

    def case_escape(self):
        """Escape ends the game and goes back to the title screen; the console stayed quiet."""
        self.page.tap("Escape")
        self.title_shown()
        self.console_quiet()

    def case_escape_held(self):
        """Escape held as a game ends leaves the program: the page says the game has ended."""
        self.page.tap("P")
        self.level_started(1)
        self.page.key("Escape", True)
        try:
            self.ended("The game has ended.")
        finally:
            self.page.key("Escape", False)

    def case_quit(self):
        """Q ends the program, the page naming the version; Play again starts it anew."""
        self.open()
        self.title_shown()
        self.page.tap("Q")
        self.ended("The game has ended.")
        shown = self.page.evaluate("document.getElementById('version').textContent")
        if shown != "Kestrow " + self.version:
            raise Failure("the page says %r, not %r" % (shown, "Kestrow " + self.version))
        # Clicked once this call has answered: a page kept by the service worker comes back so
        # quickly that the answer could be lost with the page.
        self.page.evaluate("setTimeout(() => document.getElementById('again').click(), 0)")
        self.open_after_reload()
        self.title_shown()

    def open_after_reload(self):
        # A question that meets the page as it goes is answered with an error: asked again.
        loaded = ("document.readyState === 'complete' && !!window.kestrowFrames && "
                  "document.getElementById('panel').hidden")
        deadline = time.monotonic() + WAIT
        while True:
            try:
                self.wait(loaded, "the page loaded again")
                break
            except BrowserError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.02)
        self.page.evaluate(PAGE_HELPERS)
        image = self.pictures["splash"]
        self.page.evaluate("kestrowPictures.splash = {w: %d, h: %d, data: Uint8Array.from("
                           "atob(%r), c => c.charCodeAt(0))}; 0"
                           % (image.width, image.height,
                              base64.b64encode(image.tobytes()).decode()))

    def case_missing_picture(self):
        """A picture missing from the page's files: the page shows the game's error line."""
        broken = os.path.join(self.scratch, "broken")
        shutil.copytree(os.path.join(self.scratch, "game"), broken)
        images = os.path.join(self.scratch, "images")
        for folder in ("images", "sounds"):
            shutil.copytree(os.path.join(self.source, folder), os.path.join(images, folder))
        os.remove(os.path.join(images, MISSING))
        subprocess.run([sys.executable, FILE_PACKAGER, os.path.join(broken, "images.data"),
                        "--preload", "images", "sounds",
                        "--js-output=" + os.path.join(broken, "images.js")],
                       cwd=images, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        self.open("broken")
        self.ended("Kestrow has stopped.")
        shown = self.page.evaluate("document.getElementById('console').hidden ? '' : "
                                   "document.getElementById('console').textContent")
        lines = [line for line in shown.splitlines() if line.startswith("Exception caught: ")]
        if len(lines) != 1 or '"%s"' % MISSING not in lines[0]:
            raise Failure("the page's console shows %r" % shown)
        print("  the page shows: " + lines[0])

    def case_script_error(self):
        """An error thrown under the program's call, where the browser opens the manual: the
        page says the game has stopped, and why, rather than freezing on its last frame."""
        self.open()
        self.title_shown()
        self.page.evaluate("window.open = function () { throw new Error('no tab for you'); }; 0")
        self.page.tap("C")
        self.ended("Kestrow has stopped: Error: no tab for you")

    def case_golden(self):
        """Every golden game, recorded on Linux, plays here with --play --fast, turn for turn."""
        page = os.path.join(self.scratch, "golden")
        shutil.copytree(os.path.join(self.scratch, "game"), page)
        recordings = os.path.join(self.scratch, "recordings")
        shutil.copytree(os.path.join(self.source, "tests", "golden"),
                        os.path.join(recordings, "golden"), ignore=lambda _, names: [
                            n for n in names if not n.endswith(".rec")])
        subprocess.run([sys.executable, FILE_PACKAGER, os.path.join(page, "golden.data"),
                        "--preload", "golden", "--js-output=" + os.path.join(page, "golden.js")],
                       cwd=recordings, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        # The page plays the game named after its "?", and keeps what the program says on
        # standard error, where a turn that differs is told.
        start = ("<script>Module.arguments = ['--play', 'golden/' + location.search.slice(1) + "
                 "'.rec', '--fast']; window.kestrowErrors = []; "
                 "Module.printErr = line => kestrowErrors.push(line);</script>\n"
                 '<script src="golden.js"></script>\n')
        with open(os.path.join(page, "index.html")) as html:
            text = html.read()
        with open(os.path.join(page, "index.html"), "w") as html:
            html.write(text.replace('<script src="images.js">', start + '<script src="images.js">'))
        games = sorted(n[:-4] for n in os.listdir(os.path.join(recordings, "golden")))
        if not games:
            raise Failure("no golden game in %s" % os.path.join(self.source, "tests", "golden"))
        for game in games:
            self.open("golden", "?" + game)
            try:
                self.ended("The game has ended.")
            except Failure as failure:
                errors = self.page.evaluate("kestrowErrors.join(' / ')")
                raise Failure("%s: %s; standard error: %r" % (game, failure, errors))
            print("  %s: every turn as recorded" % game)

    def run(self):
        cases = ["title", "sound", "manual", "level_seven", "arrow", "fire", "no_scrolling",
                 "escape", "escape_held", "quit", "missing_picture", "script_error", "golden"]
        return run_cases(self, cases, "")


def main():
    site, source, shots, version = sys.argv[1:5]
    return test_main("web_play", shots, lambda: Run(site, source, shots, version),
                     lambda run: run.run())


if __name__ == "__main__":
    sys.exit(main())
