# web_offline.py -- the browser build installed and played offline: manifest, worker, rebuilds
"""Usage: web_offline.py SITE_FOLDER SOURCE_DIR SHOTS_FOLDER

Serves a copy of SITE_FOLDER (what tools/build-web made) on 127.0.0.1 to headless Chromium; the
cases run in order on one browser profile, the later ones stopping the server and serving a
rebuilt copy at the same address. Every case prints one line; the last line is the summary
"N passed, N failed". A failed case leaves a screenshot in SHOTS_FOLDER."""
import base64
import collections
import hashlib
import io
import json
import os
import re
import shutil
import sys
import tempfile
import threading
import urllib.request

from PIL import Image

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from browser import Chromium, Page, QuietHandler, Server  # noqa: E402
from web_cases import Failure, main as test_main, run_cases  # noqa: E402

WAIT = 60  # seconds allowed for any state to come, however busy the machine
# The pictures that tell the title screen and a level's label, at their places.
PICTURES = {"splash": ("other/splash.png", 0, 0), "level": ("other/level.png", 0, 0)}
# Whether a picture shows on the canvas: every opaque pixel of it matches.
SHOWS = """((name) => {
  const p = kestrowPictures[name], f = document.getElementById('canvas').getContext('2d')
    .getImageData(p.x, p.y, p.w, p.h).data;
  for (let i = 0; i < f.length; i += 4)
    if (p.data[i + 3] === 255 && (f[i] !== p.data[i] || f[i + 1] !== p.data[i + 1] ||
        f[i + 2] !== p.data[i + 2])) return false;
  return true;
})"""
# The names of this folder's caches, and which of the given paths none of them holds.
CACHES = "caches.keys().then(names => names.filter(n => n.endsWith(' ' + location.href.replace(" \
         "/[^/]*$/, ''))))"
MISSING = "Promise.all(%s.map(p => caches.match(p).then(r => r ? null : p)))" \
          ".then(found => found.filter(p => p))"
# Where the visit and each file the page loaded came from, as the browser tells it: "cache" for a
# route to a cache, "fetch-event" for the worker's script, nothing for no worker.
ROUTED = "Object.fromEntries(performance.getEntries().filter(e => 'workerFinalSourceType' in e)" \
         ".map(e => [e.name, e.workerFinalSourceType]))"


class Counted(QuietHandler):
    """Counts the files it sends the browser whole, by path, and their bytes (the test's own
    reads aside)."""
    sent = collections.Counter()
    size = 0
    counting = threading.Lock()  # the server answers each request on a thread of its own

    def copyfile(self, source, outputfile):
        if not self.headers.get("User-Agent", "").startswith("Python-urllib/"):
            with Counted.counting:
                Counted.sent[self.path] += 1
                Counted.size += os.fstat(source.fileno()).st_size
        super().copyfile(source, outputfile)


class Stale(Counted):
    """A server whose answer to "changed since?" is always no, but for the worker's own script
    (the browser's check for a new build must still see it): as one that dates every file of a
    build alike, or names each by its size alone."""

    def send_head(self):
        if (not self.path.endswith("/sw.js") and
                ("If-Modified-Since" in self.headers or "If-None-Match" in self.headers)):
            self.send_response(304)
            self.end_headers()
            return None
        return super().send_head()


class Run:
    def __init__(self, site, source, shots):
        self.source = source
        self.shots = shots
        self.scratch = tempfile.mkdtemp(prefix="kestrow-offline-")
        self.game = os.path.join(self.scratch, "game")
        shutil.copytree(site, self.game)
        shutil.copytree(site, os.path.join(self.scratch, "plain"))
        self.server = Server(self.scratch, handler=Counted)
        self.port = self.server.httpd.server_address[1]
        self.browser = Chromium()
        self.page = Page(self.browser)
        self.pictures = {}
        for name, (path, x, y) in PICTURES.items():
            image = Image.open(os.path.join(source, "images", path)).convert("RGBA")
            self.pictures[name] = (image, x, y)

    def close(self):
        self.browser.close()
        if self.server:
            self.server.close()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def url(self, path):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def open(self, path="game/index.html", page=None):
        page = page or self.page
        page.evaluate("window.kestrowLeft = true")
        page.navigate(self.url(path))
        if not page.wait_for("!window.kestrowLeft && document.readyState === 'complete' && "
                             "location.href === %r" % self.url(path), WAIT):
            raise Failure("%s did not load; the tab shows %r" % (
                path, page.evaluate("location.href + ': ' + document.title")))

    def wait(self, expression, what, page=None):
        if not (page or self.page).wait_for(expression, WAIT):
            raise Failure("%s did not come within %d s; the page shows %s"
                          % (what, WAIT, self.describe(page or self.page)))

    def describe(self, page):
        text = page.evaluate("document.body ? document.body.innerText.trim().slice(0, 200) : ''")
        frames = page.evaluate("window.kestrowFrames ? kestrowFrames.count : -1")
        return "%r, %d frames presented" % (text, frames)

    def shows(self, name):
        return "%s(%r)" % (SHOWS, name)

    def title_shown(self, page=None):
        page = page or self.page
        for name, (image, x, y) in self.pictures.items():
            data = base64.b64encode(image.tobytes()).decode()
            page.evaluate("window.kestrowPictures = window.kestrowPictures || {};"
                          "kestrowPictures[%r] = {x: %d, y: %d, w: %d, h: %d, data: "
                          "Uint8Array.from(atob(%r), c => c.charCodeAt(0))}; 0"
                          % (name, x, y, image.width, image.height, data))
        self.wait("kestrowFrames.count > 0 && " + self.shows("splash"), "the title screen", page)

    def plays(self):
        self.title_shown()
        self.page.tap("P")
        self.wait(self.shows("level"), "the first level's label")

    def kept_paths(self):
        """What a visit with no network needs: the page, also as its folder, and all it loads, the
        manual with the pictures it shows, and the manifest with its icons."""
        paths = ["", "index.html", "kestrow.wasm", "images.data", "man.html"]
        with open(os.path.join(self.game, "index.html")) as page:
            paths += re.findall(r'<(?:script|link)\b[^>]*\b(?:src|href)="([^"]+)"', page.read())
        with open(os.path.join(self.game, "man.html")) as manual:
            paths += sorted(set(re.findall(r'<img src="([^"]+)"', manual.read())))
        with open(os.path.join(self.game, "manifest.webmanifest")) as manifest:
            paths += [icon["src"] for icon in json.load(manifest)["icons"]]
        return ["/game/" + path for path in paths]

    def stop_server(self):
        self.server.close()
        self.server = None

    # The cases, in the order they run. Each raises Failure with what it saw.

    def case_manifest(self):
        """The page names a manifest that parses, fits the page, and names icons at their sizes."""
        self.open()
        manifest = self.page.send("Page.getAppManifest")
        if manifest["url"] != self.url("game/manifest.webmanifest") or manifest["errors"]:
            raise Failure("the page's manifest is %r, with errors %r"
                          % (manifest["url"], manifest["errors"]))
        data = json.loads(manifest["data"])
        expected = {"name": "Kestrow", "short_name": "Kestrow", "start_url": "index.html",
                    "display": "fullscreen", "orientation": "landscape"}
        wrong = {key: data.get(key) for key, value in expected.items() if data.get(key) != value}
        # The installed page opens on the colour the page has.
        page = self.page.evaluate("getComputedStyle(document.body).backgroundColor")
        rgb = "rgb(%d, %d, %d)" % tuple(int(data.get("background_color", "#")[i:i + 2], 16)
                                        for i in (1, 3, 5))
        if rgb != page or data.get("theme_color") != data["background_color"]:
            wrong["colours"] = (data.get("background_color"), data.get("theme_color"), page)
        if wrong:
            raise Failure("the manifest has %r" % wrong)
        sizes = []
        for icon in data["icons"]:
            with urllib.request.urlopen(self.url("game/" + icon["src"])) as response:
                png = response.read()
            width, height = Image.open(io.BytesIO(png)).size
            if icon["sizes"] != "%dx%d" % (width, height) or icon["type"] != "image/png":
                raise Failure("%s is %d x %d, named %r" % (icon["src"], width, height, icon))
            made = os.path.join(self.source, "packaging", "icons", "kestrow-%d.png" % width)
            with open(made, "rb") as original:
                if original.read() != png:
                    raise Failure("%s is not make_icon.py's %s" % (icon["src"], made))
            sizes.append(width)
        if sorted(sizes) != [192, 512]:
            raise Failure("the icons are %r pixels wide, not 192 and 512" % sizes)

    def case_kept(self):
        """The first visit installs the service worker, which keeps every file a visit needs; the
        server sends each of them once, to the page and the worker together."""
        self.title_shown()
        self.wait("navigator.serviceWorker.controller && "
                  "navigator.serviceWorker.controller.state === 'activated'",
                  "the service worker in charge of the page")
        missing = self.page.evaluate(MISSING % json.dumps(self.kept_paths()))
        if missing:
            raise Failure("no cache holds %s" % ", ".join(missing))
        twice = {path: count for path, count in Counted.sent.items() if count > 1}
        if twice or not Counted.sent["/game/kestrow.wasm"]:
            raise Failure("the server sent these files more than once: %r" % twice)
        print("  the first visit: %d files, %d bytes" % (len(Counted.sent), Counted.size))

    def case_routed(self):
        """A later visit, to the page or to its folder, is answered by the browser from the kept
        files: the navigation and every file the page loads come by the worker's route to its
        cache, none from the worker's script."""
        for path in ("game/", "game/index.html"):
            self.open(path)
            self.title_shown()
            sources = self.page.evaluate(ROUTED)
            wrong = {url: source for url, source in sources.items() if source != "cache"}
            if wrong or len(sources) < 2:
                raise Failure("a visit to %s had its files from %r" % (path, wrong or sources))

    def case_no_worker(self):
        """Where the browser has no service workers the page plays all the same."""
        page = Page(self.browser)
        try:
            page.send("Page.addScriptToEvaluateOnNewDocument",
                      {"source": "delete Navigator.prototype.serviceWorker;"})
            # A folder of its own, out of the reach of the worker that the first visit installed.
            self.open("plain/index.html", page)
            self.title_shown(page)
            if page.evaluate("'serviceWorker' in navigator"):
                raise Failure("the page still sees service workers")
            page.tap("P")
            self.wait(self.shows("level"), "the first level's label", page)
            thrown = [e for e in list(self.browser.events.queue)
                      if e.get("sessionId") == page.session
                      and e.get("method") == "Runtime.exceptionThrown"]
            if thrown:
                raise Failure("the page threw %r" % thrown[0]["params"]["exceptionDetails"])
        finally:
            page.close()

    def case_offline(self):
        """With the server stopped, a visit to the folder shows the title, one to the page shows it
        and P plays; the manual shows."""
        self.stop_server()
        self.open("game/")
        self.title_shown()
        self.open()
        self.plays()
        self.open("game/man.html")
        broken = self.page.evaluate("[...document.images].filter(i => !i.complete || "
                                    "!i.naturalWidth).map(i => i.getAttribute('src'))")
        if broken or not self.page.evaluate("document.images.length"):
            raise Failure("the manual shows no picture for %r" % broken)

    def rebuild(self, mark):
        """A new build of the same version at the same address: its page adds the mark to the
        version it names, its program's data sets the mark too, and its service worker names a
        new digest, which it returns."""
        with open(os.path.join(self.game, "index.html")) as page:
            text = page.read()
        found = re.search(r'<p id="version">([^<]*)</p>', text)
        if not found:
            raise Failure("the page names no version")
        with open(os.path.join(self.game, "index.html"), "w") as page:
            page.write(text.replace(found.group(0),
                                    '<p id="version">%s%s</p>' % (found.group(1), mark)))
        with open(os.path.join(self.game, "images.js"), "a") as data:
            data.write("\nwindow.kestrowMark = %r;\n" % mark)
        with open(os.path.join(self.game, "sw.js")) as worker:
            text = worker.read()
        found = re.search(r"const BUILD = '([0-9a-f]+)'", text)
        if not found:
            raise Failure("sw.js names no build")
        old = found.group(1)
        new = hashlib.sha256(old.encode()).hexdigest()[:len(old)]
        with open(os.path.join(self.game, "sw.js"), "w") as worker:
            worker.write(text.replace(old, new))
        return new

    def build_shown(self, mark):
        """The page and its data are of the build with this mark, and the title shows."""
        # While the page starts again, it may have no body for a moment.
        self.wait("document.getElementById('version')?.textContent.endsWith(%r) && "
                  "window.kestrowMark === %r" % (mark, mark), "the page and data of build %r"
                  % mark)
        self.title_shown()

    def only_cache(self, digest):
        self.wait("%s.then(names => names.length === 1 && names[0].includes(%r))"
                  % (CACHES, digest), "the new build's cache alone")
        missing = self.page.evaluate(MISSING % json.dumps(self.kept_paths()))
        if missing:
            raise Failure("no cache holds %s" % ", ".join(missing))

    def case_rebuilt(self):
        """The next visit after a rebuild gets the new build, whose files replace the old, even
        from a server that says of the old build's files that they are still current."""
        digest = self.rebuild(" (rebuilt)")
        self.server = Server(self.scratch, self.port, handler=Stale)
        self.open()
        self.build_shown(" (rebuilt)")
        self.only_cache(digest)
        self.stop_server()
        self.open()
        self.build_shown(" (rebuilt)")

    def case_rebuilt_in_play(self):
        """A rebuild that comes while a game is on leaves the game be; the next visit gets it."""
        self.server = self.server or Server(self.scratch, self.port)
        self.open()
        self.build_shown(" (rebuilt)")
        self.plays()
        digest = self.rebuild(" (again)")
        self.page.evaluate("navigator.serviceWorker.getRegistration().then(r => r.update())")
        self.only_cache(digest)
        # The frames go on in the same page, of the build it started with.
        self.page.evaluate("kestrowFrames.count = 0")
        self.wait("kestrowFrames.count > 16 && window.kestrowMark === ' (rebuilt)'",
                  "the game going on")
        self.open()
        self.build_shown(" (again)")

    def run(self):
        cases = ["manifest", "kept", "routed", "no_worker", "offline", "rebuilt",
                 "rebuilt_in_play"]
        # # A file the build lacks fails its case alone, as a picture missing does.
        return run_cases(self, cases, "offline_", (OSError, ValueError, KeyError))


def main():
    site, source, shots = sys.argv[1:4]
    return test_main("web_offline", shots, lambda: Run(site, source, shots), lambda run: run.run())


if __name__ == "__main__":
    sys.exit(main())
