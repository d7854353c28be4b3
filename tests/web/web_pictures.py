# web_pictures.py -- the broken and odd pictures' table in headless Chromium, as on Linux
"""Usage: web_pictures.py SITE_FOLDER SOURCE_DIR FIRST EVERY SHOTS_FOLDER

Serves SITE_FOLDER (what tools/build-web made) on 127.0.0.1 and opens its page once for each row
FIRST, FIRST + EVERY, ... of the broken and odd pictures' table that tests/pictures/make_cases.py
writes, with the row's file in place of the picture the table names, handed to the page's test
hook before the game starts. The game's first line on standard output must be the row's expected
line; a row that expects "loads" must show the title, say nothing, and end on Q. Every row prints
one line; a failed row leaves a screenshot in SHOTS_FOLDER and says what the page showed."""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops

# Leave no compiled copy of the browser driver or the table's script in the source folder.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from browser import BrowserError, Chromium, Page, Server  # noqa: E402

WAIT = 60  # seconds allowed for any state to come, however busy the machine
TITLE = "images/other/splash.png"

# Hands the page the file before its scripts run: the page writes it into the program's file
# system over the packed one just before the game starts.
HAND_OVER = ("window.kestrowTestFiles = {%r: Uint8Array.from(atob(%r), c => c.charCodeAt(0))};")


class Failure(Exception):
    pass


def rows(cases, first, every):
    """(case, expected) of every row asked for; a row that loads ends with the digest of its
    pixels, which only the Linux test reads."""
    with open(os.path.join(cases, "cases.tsv")) as table:
        lines = [line.rstrip("\n").split("\t")[:2] for line in table if line.strip()]
    return lines[first - 1::every]


class Run:
    def __init__(self, site, cases, picture, shots):
        self.cases = cases
        self.picture = picture
        self.shots = shots
        self.server = Server(site)
        self.browser = Chromium()
        self.page = Page(self.browser)
        title = Image.open(os.path.join(site, TITLE)).convert("RGBA")
        self.title = title.convert("RGB")
        self.opaque = title.getchannel("A").point(lambda alpha: 255 if alpha == 255 else 0)
        self.black = Image.new("RGB", title.size)

    def close(self):
        self.browser.close()
        self.server.close()

    def wait(self, expression, what):
        if not self.page.wait_for(expression, WAIT):
            raise Failure("%s did not come within %d s; the page shows %r, the program said %r"
                          % (what, WAIT, self.panel(), self.said()))

    def panel(self):
        return self.page.evaluate("document.getElementById('panel').hidden ? '' : "
                                  "document.getElementById('panel').innerText.trim()")

    def said(self):
        return self.page.evaluate("printed.slice()")

    def title_shown(self):
        """Whether every opaque pixel of the title picture is on the canvas at its place."""
        canvas = Image.frombytes("RGBA", (640, 480), self.page.canvas_pixels())
        canvas = canvas.crop((0, 0) + self.title.size).convert("RGB")
        differs = ImageChops.difference(canvas, self.title)
        return Image.composite(differs, self.black, self.opaque).getbbox() is None

    def check(self, name, expected):
        with open(os.path.join(self.cases, name + ".png"), "rb") as picture:
            data = base64.b64encode(picture.read()).decode()
        script = self.page.send("Page.addScriptToEvaluateOnNewDocument",
                                {"source": HAND_OVER % (self.picture, data)})["identifier"]
        try:
            self.page.navigate(self.server.url + "index.html")
            self.wait("document.readyState === 'complete' && !!window.kestrowFrames",
                      "the page's load")
            if expected == "loads":
                self.wait("kestrowFrames.count > 0", "the first frame")
                if self.picture != TITLE and not self.poll_title():
                    raise Failure("the title did not show within %d s; the program said %r"
                                  % (WAIT, self.said()))
                if self.said():
                    raise Failure("the game said %r" % self.said())
                self.page.evaluate("document.getElementById('canvas').focus()")
                self.page.tap("Q")
                self.wait("!document.getElementById('again').hidden", "the game's end")
                if self.panel().splitlines()[0] != "The game has ended.":
                    raise Failure("Q ended the game with %r" % self.panel())
            else:
                self.wait("!document.getElementById('again').hidden", "the game's end")
                said = self.said()
                if not said or said[0] != expected:
                    raise Failure("the first line is %r, not %r"
                                  % (said[0] if said else None, expected))
                if self.panel().splitlines()[0] != "Kestrow has stopped.":
                    raise Failure("the page shows %r after the error" % self.panel())
        finally:
            self.page.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script})

    def poll_title(self):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            if self.title_shown():
                return True
            time.sleep(0.2)
        return False

    def run(self, table):
        passed = failed = 0
        for name, expected in table:
            try:
                self.check(name, expected)
                passed += 1
                print("ok %s: %s" % (name, expected), flush=True)
            except (Failure, BrowserError) as error:
                failed += 1
                shot = os.path.join(self.shots, "picture-%s.png" % name)
                try:
                    self.page.screenshot(shot)
                    error = "%s (screenshot %s)" % (error, shot)
                except BrowserError:
                    pass
                print("FAIL %s: %s" % (name, error), flush=True)
        print("%d passed, %d failed" % (passed, failed))
        return failed == 0


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    site, source, first, every, shots = sys.argv[1:]
    sys.path.insert(0, os.path.join(source, "tests", "pictures"))
    import make_cases
    cases = tempfile.mkdtemp(prefix="kestrow-cases-")
    run = None
    try:
        subprocess.run([sys.executable, "-B", make_cases.__file__, cases, source], check=True)
        table = rows(cases, int(first), int(every))
        if not table:
            sys.exit("no row %s in the table" % first)
        os.makedirs(shots, exist_ok=True)
        run = Run(site, cases, make_cases.PICTURE, shots)
        ok = run.run(table)
    finally:
        if run:
            run.close()
        shutil.rmtree(cases, ignore_errors=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
