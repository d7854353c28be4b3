# web_watch.py -- recorded games watched in the page, by link or by file, in headless Chromium
"""Usage: web_watch.py SITE_FOLDER SOURCE_DIR SHOTS_FOLDER KESTROW_LINUX games|faults

Serves a copy of SITE_FOLDER (what tools/build-web made) with some recordings beside it.
games: two golden games play to their end through index.html?play=NAME&fast, and one picked
with the page's file button plays at its pace, slower than without pauses.
faults: a recording that parts from the game, a garbled one and a file that is no recording show
the line KESTROW_LINUX --play writes for the same file, in the page and in its title, whether
named in the link or dropped on the page; a missing or unsafe name gives the page's own line and
no game.
Every case prints one line; the last line is the summary "N passed, N failed". A failed case
leaves a screenshot in SHOTS_FOLDER and says what the page showed."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from browser import BrowserError, Chromium, Page, Server  # noqa: E402
from web_cases import Failure, main as test_main, run_cases  # noqa: E402

WAIT = 60  # seconds allowed for any state to come, however busy the machine
GAMES = ["pace-at-both-bounds", "lost-to-a-shell"]  # two short golden games
ENDED = "The game has ended."
STOPPED = "Kestrow has stopped."

# The page's state, as one object.
STATE = """(() => {
    const shown = id => !!document.getElementById(id) && !document.getElementById(id).hidden;
    return {ended: shown('panel') && shown('again'), panel: shown('panel') ?
            document.getElementById('panel').innerText.trim() : '',
            status: document.getElementById('status').textContent,
            console: shown('console') ? document.getElementById('console').textContent : '',
            title: document.title, own: document.getElementById('version').textContent,
            button: shown('watch'), play: shown('again') &&
            document.getElementById('again').textContent,
            frames: window.kestrowFrames ? kestrowFrames.count : -1,
            started: !!(window.Module && Module.calledRun)};
})()"""


def parted(text):
    """The recording with the digest of its third turn changed: the game no longer matches."""
    lines = text.splitlines(keepends=True)
    for i, line in enumerate(lines):
        words = line.split()
        if words[1:3] == ["turn", "3"]:
            words[4] = words[4][:-1] + ("0" if words[4][-1] != "0" else "1")
            lines[i] = " ".join(words) + "\n"
            return "".join(lines)
    raise Failure("the golden game has no third turn")


def garbled(text):
    """The recording with the number of its second pump line made a word."""
    lines = text.splitlines(keepends=True)
    second = [i for i, line in enumerate(lines) if line.split()[1:2] == ["pump"]][1]
    words = lines[second].split()
    lines[second] = " ".join(words[:2] + ["x"] + words[3:]) + "\n"
    return "".join(lines)


# Every screen wake lock the page takes, kept to see whether it still holds.
LOCKS = """
(() => {
  const locks = window.kestrowLocks = [];
  if (!navigator.wakeLock)
    return;
  const request = navigator.wakeLock.request.bind(navigator.wakeLock);
  navigator.wakeLock.request = type => request(type).then(lock => (locks.push(lock), lock));
})();
"""
HELD = "kestrowLocks.filter(lock => !lock.released).length"


class Run:
    def __init__(self, site, source, shots, linux):
        self.source = os.path.abspath(source)
        self.shots = shots
        self.linux = os.path.abspath(linux)
        self.scratch = tempfile.mkdtemp(prefix="kestrow-watch-")
        self.game = os.path.join(self.scratch, "game")
        shutil.copytree(site, self.game)
        # Recordings below the page, and one beside its folder that no link may reach.
        self.recordings = os.path.join(self.game, "watch")
        os.mkdir(self.recordings)
        golden = os.path.join(source, "tests", "golden")
        for game in GAMES:
            shutil.copy(os.path.join(golden, game + ".rec"), self.recordings)
            shutil.copy(os.path.join(golden, game + ".rec"), self.scratch)
        with open(os.path.join(golden, GAMES[1] + ".rec")) as recording:
            text = recording.read()
        faults = {"parted.rec": parted(text).encode(), "garbled.rec": garbled(text).encode()}
        with open(os.path.join(source, "images", "other", "splash.png"), "rb") as picture:
            faults["picture.rec"] = picture.read()
        for name, data in faults.items():
            with open(os.path.join(self.recordings, name), "wb") as out:
                out.write(data)
        self.faults = sorted(faults)
        # A file named like an option, to be dropped.
        shutil.copy(os.path.join(self.recordings, "parted.rec"),
                    os.path.join(self.recordings, "--fast"))
        self.server = Server(self.scratch)
        self.browser = Chromium()
        self.page = Page(self.browser)
        self.page.send("Network.enable")
        self.page.send("Page.addScriptToEvaluateOnNewDocument", {"source": LOCKS})
        self.times = {}

    def close(self):
        self.browser.close()
        self.server.close()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def state(self):
        return self.page.evaluate(STATE)

    def leave(self):
        """Marks the page shown now: a wait is for the page that comes next."""
        self.page.evaluate("window.kestrowBefore = true")

    def wait(self, expression, what):
        """Waits for a page expression on the page that replaced the marked one."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            try:
                if self.page.evaluate("document.readyState === 'complete' && "
                                      "!window.kestrowBefore && (%s)" % expression):
                    return
            except BrowserError:
                pass  # the page is being replaced
            time.sleep(0.02)
        raise Failure("%s did not come within %d s; the page shows %r"
                      % (what, WAIT, self.state()))

    def open(self, query):
        self.leave()
        self.page.navigate(self.server.url + "game/index.html" + query)

    def watch(self, name, fast=True):
        self.open("?play=" + urllib.parse.quote(name, safe="") + ("&fast" if fast else ""))

    def told(self):
        """Waits for the program's end, or for a line of the page's own in its place; the
        screen is no longer kept on then."""
        self.wait("(!document.getElementById('panel').hidden && "
                  "document.getElementById('status').textContent !== 'Loading\\u2026')",
                  "the end of the playback")
        state = self.state()
        if self.page.evaluate(HELD):
            raise Failure("the screen is still kept on after the playback; the page shows %r"
                          % state)
        return state

    def played(self, game):
        """The playback ended on its own with no line: the recorded game went to its end. Gives
        the time from its first frame to its last."""
        state = self.told()
        if state["status"] != ENDED or state["console"] or state["title"] != state["own"]:
            raise Failure("%s: the page shows %r" % (game, state))
        if not state["button"]:
            raise Failure("%s: the file button did not come back after the game" % game)
        return self.page.evaluate("kestrowFrames.times[kestrowFrames.times.length - 1] - "
                                  "kestrowFrames.times[0]") / 1000

    def expected(self, name):
        """The line kestrow-linux --play writes for the file, run from a folder like the page's:
        the first on standard error, or the first on standard output (the reason it did not
        start)."""
        run = os.path.join(self.scratch, "linux")
        if not os.path.isdir(run):
            os.mkdir(run)
            for folder in ("images", "sounds"):
                os.symlink(os.path.join(self.source, folder), os.path.join(run, folder))
            os.symlink(self.recordings, os.path.join(run, "watch"))
            # A dropped file is named alone.
            for fault in self.faults + ["--fast"]:
                os.symlink(os.path.join(self.recordings, fault), os.path.join(run, fault))
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        env.pop("DISPLAY", None)
        done = subprocess.run([self.linux, "--play", name, "--fast"], cwd=run, env=env,
                              capture_output=True, text=True, timeout=WAIT)
        lines = done.stderr.splitlines() or done.stdout.splitlines()
        if done.returncode == 0 or not lines:
            raise Failure("kestrow-linux --play %s ended with status %d, saying %r"
                          % (name, done.returncode, done.stdout + done.stderr))
        return lines[0]

    def shows_line(self, name, line):
        state = self.told()
        if state["status"] != STOPPED or line not in state["console"].splitlines():
            raise Failure("%s: the page shows %r, not the line %r" % (name, state, line))
        if state["title"] != line:
            raise Failure("%s: the page is titled %r, not %r" % (name, state["title"], line))
        print("  %s: %s" % (name, line))

    def refused(self, name, reason):
        """The page's own line names the recording and why, with a Play button; the game never
        starts."""
        state = self.told()
        if not (state["status"].startswith('Kestrow cannot watch the recording "%s": ' % name)
                and reason in state["status"]) or state["title"] != state["status"] or \
                state["play"] != "Play":
            raise Failure("%s: the page shows %r" % (name, state))
        # The packed files are in the program's file system once everything else is ready: the
        # program would have started then.
        self.wait("typeof FS === 'object' && FS.analyzePath('/sounds/win.wav').exists",
                  "the page's data")
        if self.state()["started"]:
            raise Failure("%s: the game started anyway" % name)
        print("  %s: %s" % (name, state["status"]))

    # The cases of the games part.

    def case_linked(self):
        """Two golden games named in the link play to their end with --fast, no line shown."""
        for game in GAMES:
            self.watch("watch/%s.rec" % game)
            self.times[game] = self.played(game)
            print("  %s: %.2f s from its first frame to its last" % (game, self.times[game]))

    def case_picked(self):
        """A recording picked with the file button plays at its pace, the button hidden; the
        screen is kept on while it plays, not on the title screen."""
        self.open("")
        self.wait("kestrowFrames.count > 0", "the title screen")
        if self.page.evaluate("kestrowLocks.length"):
            raise Failure("the title screen keeps the screen on")
        node = self.page.send("DOM.getDocument")["root"]["nodeId"]
        node = self.page.send("DOM.querySelector", {"nodeId": node,
                                                    "selector": "#watch-file"})["nodeId"]
        game = GAMES[0]
        if game not in self.times:
            raise Failure("no time with no pauses to compare with")
        self.leave()
        self.page.send("DOM.setFileInputFiles", {
            "files": [os.path.join(self.scratch, game + ".rec")], "nodeId": node})
        self.wait("kestrowFrames.count > 0", "the picked game")
        if self.state()["button"]:
            raise Failure("the file button shows while the game is watched")
        self.wait(HELD + " === 1", "the screen kept on while the game is watched")
        paced = self.played(game)
        ratio = paced / self.times[game]
        print("  %s: %.2f s at its pace, %.1f times its time with no pauses"
              % (game, paced, ratio))
        # --fast leaves out every pause of the game's turns: most of the time it takes.
        if ratio < 2:
            raise Failure("played at its pace, %s took %.2f s, with no pauses %.2f s"
                          % (game, paced, self.times[game]))

    # The cases of the faults part.

    def case_faults(self):
        """A parted, a garbled and a picture file show the line kestrow-linux --play writes."""
        for name in self.faults:
            line = self.expected("watch/" + name)
            self.watch("watch/" + name)
            self.shows_line(name, line)

    def case_dropped(self):
        """A recording dropped on the page plays, and a fault shows the same line; one named
        like an option is the file, as ./--fast is to kestrow-linux."""
        for name, as_named in (("parted.rec", "parted.rec"), ("--fast", "./--fast")):
            self.open("")
            self.wait("kestrowFrames.count > 0", "the title screen")
            line = self.expected(as_named)
            drag = {"x": 320, "y": 240, "data": {"items": [], "dragOperationsMask": 1,
                                                 "files": [os.path.join(self.recordings, name)]}}
            self.leave()
            for kind in ("dragEnter", "dragOver", "drop"):
                self.page.send("Input.dispatchDragEvent", dict(drag, type=kind))
            self.shows_line("dropped " + name, line)

    def case_missing(self):
        """A recording the server does not have: the page's own line, with the status; its Play
        button opens the page without the recording, on the title screen."""
        self.watch("watch/missing.rec")
        self.refused("watch/missing.rec", "404")
        self.leave()
        self.page.evaluate("document.getElementById('again').click()")
        self.wait("location.search === '' && kestrowFrames.count > 0 && Module.calledRun",
                  "the title screen after Play")

    def case_unsafe(self):
        """A name that leaves the page's folder or site is not fetched at all."""
        site = self.server.url.rstrip("/")
        host = site.split(":", 1)[1]
        for name in ("../%s.rec" % GAMES[0], "/%s.rec" % GAMES[0], "%s/%s.rec" % (host, GAMES[0]),
                     "%s/%s.rec" % (site, GAMES[0]), "watch/../../%s.rec" % GAMES[0],
                     "watch//%s.rec" % GAMES[0], "", ".hidden.rec"):
            while not self.browser.events.empty():
                self.browser.events.get()
            self.watch(name)
            self.refused(name, "named by its path")
            fetched = [e["params"]["request"]["url"] for e in list(self.browser.events.queue)
                       if e.get("method") == "Network.requestWillBeSent"
                       and e["params"]["request"]["url"].endswith(".rec")]
            if fetched:
                raise Failure("%r: the page fetched %s" % (name, fetched))

    def run(self, cases):
        return run_cases(self, cases, "watch_", (subprocess.TimeoutExpired,))


PARTS = {"games": ["linked", "picked"],
         "faults": ["faults", "dropped", "missing", "unsafe"]}


def main():
    site, source, shots, linux, part = sys.argv[1:6]
    return test_main("web_watch", shots, lambda: Run(site, source, shots, linux),
                     lambda run: run.run(PARTS[part]))


if __name__ == "__main__":
    sys.exit(main())
