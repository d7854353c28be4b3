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
import time
import urllib.request

from PIL import Image

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from browser import BrowserError, Chromium, Page, QuietHandler, Server  # noqa: E402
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
    reads aside), and keeps the paths asked for that it does not have."""
    sent = collections.Counter()
    size = 0
    missed = []
    counting = threading.Lock()  # the server answers each request on a thread of its own

    def send_error(self, code, *args, **kwargs):
        if code == 404:
            Counted.missed.append(self.path)
        super().send_error(code, *args, **kwargs)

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
        self.site = site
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
        # The tab's icon is the game's, so that no browser asks for a favicon.ico.
        linked = self.page.evaluate("[...document.querySelectorAll('link[rel~=icon]')]"
                                    ".map(link => link.href)")
        if not linked or set(linked) - {self.url("game/" + i["src"]) for i in data["icons"]}:
            raise Failure("the page's icons are %r, not the game's" % linked)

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
        if Counted.missed:
            raise Failure("the browser asked for %s, which the server has not" % Counted.missed)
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
        text = text.replace(old, new)
        # Each file's digest, as the build writes it.
        for name in ("index.html", "images.js"):
            with open(os.path.join(self.game, name), "rb") as changed:
                digest = hashlib.sha256(changed.read()).hexdigest()
            text, count = re.subn(r'("%s": ")([0-9a-f]+)"' % re.escape(name),
                                  lambda m: m.group(1) + digest[:len(m.group(2))] + '"', text)
            if count != 1:
                raise Failure("sw.js names no digest of %s" % name)
        with open(os.path.join(self.game, "sw.js"), "w") as worker:
            worker.write(text)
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

    def settled(self, expression, what):
        """Waits for a page expression while the page may be replaced under it."""
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            try:
                if self.page.evaluate("document.readyState === 'complete' && (%s)" % expression):
                    return
            except BrowserError:
                pass  # the page is being replaced
            time.sleep(0.02)
        raise Failure("%s did not come within %d s; the page shows %s"
                      % (what, WAIT, self.describe(self.page)))

    def said(self):
        """What the tab wrote on its console, and threw, since the last call, in order."""
        lines = []
        while not self.browser.events.empty():
            event = self.browser.events.get()
            if event.get("sessionId") != self.page.session:
                continue
            if event.get("method") == "Runtime.consoleAPICalled":
                lines.append(" ".join(str(a.get("value", a.get("description", "")))
                                      for a in event["params"]["args"]))
            elif event.get("method") == "Runtime.exceptionThrown":
                details = event["params"]["exceptionDetails"]
                lines.append(details.get("exception", {}).get("description", details["text"]))
        return [line.splitlines()[0] for line in lines if line]

    def kept_whole(self, folder, wasm):
        """Waits for the folder's worker in charge of the page, kestrow.wasm kept whole."""
        self.settled("navigator.serviceWorker.controller?.state === 'activated' && "
                     "caches.match('kestrow.wasm').then(r => r && r.arrayBuffer())"
                     ".then(b => b && b.byteLength === %d)" % len(wasm),
                     "the worker in charge of %s with kestrow.wasm whole" % folder)

    def case_healed(self):
        """A kept file broken (kestrow.wasm cut short in the cache): the next visit with the
        network finds it, clears the kept files and loads the game from the network once, and
        it plays; the worker then keeps the whole file again."""
        self.server = self.server or Server(self.scratch, self.port)
        with open(os.path.join(self.game, "kestrow.wasm"), "rb") as whole:
            wasm = whole.read()
        self.kept_whole("game/", wasm)
        broken = self.page.evaluate(
            "%s.then(names => Promise.all(names.map(async name => {"
            " const cache = await caches.open(name), kept = await cache.match('kestrow.wasm');"
            " const bytes = await kept.arrayBuffer();"
            " await cache.put('kestrow.wasm', new Response(bytes.slice(0, bytes.byteLength >> 1),"
            " {headers: kept.headers})); return name; })))" % CACHES)
        if not broken:
            raise Failure("no cache held kestrow.wasm to break")
        self.said()
        self.page.evaluate("window.kestrowLeft = true")
        self.page.navigate(self.url("game/index.html"))
        self.settled("!window.kestrowLeft && "
                     "performance.getEntriesByType('navigation')[0].type === 'reload'",
                     "the page loaded again")
        self.settled("window.kestrowFrames && kestrowFrames.count > 0",
                     "the title screen after the page loaded again")
        source = self.page.evaluate("performance.getEntriesByName(new URL('kestrow.wasm', "
                                    "location).href)[0]?.workerFinalSourceType || 'network'")
        said = self.said()
        print("  broken in %s; the visit said, in order:" % broken[0])
        for line in said:
            print("    " + line)
        print("  loaded again: kestrow.wasm from the %s" % source)
        if source != "network" or not any("broken kestrow.wasm" in line for line in said):
            raise Failure("the page loaded again with kestrow.wasm from the %s, saying %r"
                          % (source, said))
        self.plays()
        self.kept_whole("game/", wasm)
        print("  P plays; the worker keeps kestrow.wasm whole again, %d bytes" % len(wasm))

    def case_cut_short(self):
        """A first visit to a folder whose kestrow.wasm is cut short (an upload broken off): the
        worker fetches it again, keeps none of it and does not take over; once the whole file
        is up, the next visit plays and the worker keeps it whole."""
        folder = os.path.join(self.scratch, "cut")
        shutil.copytree(self.site, folder)
        path = os.path.join(folder, "kestrow.wasm")
        with open(path, "rb") as whole:
            wasm = whole.read()
        with open(path, "wb") as cut:
            cut.write(wasm[:len(wasm) // 2])
        if self.server:
            self.stop_server()
        self.server = Server(self.scratch, self.port, handler=Counted)
        Counted.sent.clear()
        self.open("cut/index.html")
        self.wait("document.getElementById('status').textContent.includes('CompileError')",
                  "the cut program stopped")
        # The page's copy, then the worker's, asked again past the browser's own copy.
        deadline = time.monotonic() + WAIT
        while Counted.sent["/cut/kestrow.wasm"] < 2:
            if time.monotonic() > deadline:
                raise Failure("the server sent kestrow.wasm %d times, not to the page and to the "
                              "worker fetching it again" % Counted.sent["/cut/kestrow.wasm"])
            time.sleep(0.05)
        self.wait("navigator.serviceWorker.getRegistration().then(r => !r || !r.installing)",
                  "the worker's install over")
        took = self.page.evaluate("navigator.serviceWorker.getRegistration()"
                                  ".then(r => !!(r && (r.waiting || r.active)))")
        kept = self.page.evaluate("caches.match('kestrow.wasm').then(r => r && r.arrayBuffer())"
                                  ".then(b => b && b.byteLength)")
        if took or kept:
            raise Failure("the worker took over: %r, keeping %r bytes of kestrow.wasm; the "
                          "server sent it %d times" % (took, kept,
                                                       Counted.sent["/cut/kestrow.wasm"]))
        print("  kestrow.wasm cut to %d bytes: the server sent it %d times, no worker took "
              "charge and no cache holds it" % (len(wasm) // 2, Counted.sent["/cut/kestrow.wasm"]))
        with open(path, "wb") as whole:
            whole.write(wasm)
        later = time.time() + 2  # newer than the cut copy the browser holds
        os.utime(path, (later, later))
        self.open("cut/index.html")
        self.title_shown()
        self.kept_whole("cut/", wasm)

    def run(self):
        cases = ["manifest", "kept", "routed", "no_worker", "offline", "rebuilt",
                 "rebuilt_in_play", "healed", "cut_short"]
        # # A file the build lacks fails its case alone, as a picture missing does.
        return run_cases(self, cases, "offline_", (OSError, ValueError, KeyError))


def main():
    site, source, shots = sys.argv[1:4]
    return test_main("web_offline", shots, lambda: Run(site, source, shots), lambda run: run.run())


if __name__ == "__main__":
    sys.exit(main())
