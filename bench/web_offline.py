# web_offline.py -- the browser page's warm start with its service worker and without, in one run
"""Usage: web_offline.py WEB_BUILD SOURCE_DIR [--runs N] [--delay MS] [--same-tab] [--folder]
                      [--stopped] [--floor]

WEB_BUILD is the browser build's folder (tools/build-web). Two copies of its site are served from
one server to one headless Chromium: the page as built, whose service worker keeps its files, and
the same page with offline.js emptied, so that no worker is registered and the browser's own HTTP
cache is all it has. Each is visited once and left WARM_STAY seconds (the worker keeps the files
and the browser its compiled code), then WARM_LOADS times more; then both are timed N times each,
interleaved, in turn forwards and backwards: navigation to the title screen shown on the canvas,
read from the page's own clock, which starts at the navigation; with the medians of when the
page's own answer, kestrow.js and kestrow.wasm had come in, to show where the time goes. Each
visit after the first is in a new tab, as a player comes back to the game; --same-tab visits in
the first visit's tab, where the page without a worker has its scripts still in the tab's memory,
and one with a worker has them from the worker. --delay makes the server wait MS milliseconds
before each answer, as a server across a network does; this one is on 127.0.0.1.
The tabs are not asked for their exceptions and console (DevTools' Runtime domain stays off), as a
player's browser has no DevTools: with it on, V8 notes where each error is made, the game's start
makes one, and kestrow.js from the worker's cache, whose code the browser compiled ahead when the
worker kept it, has no note of its source positions: the whole script is parsed again at each
visit (some 15 ms) for them, which a visit with no DevTools does not do.
--folder visits the folder (".../worker/") where the page is named otherwise (".../index.html").
--stopped has the browser stop its service workers before each timed visit, as it does with an
idle worker within a minute: a player coming back finds it stopped (the visits of a run come
about a second apart, and a worker that is not stopped is still running from the last one).
--floor times a third copy in the same turns, whose worker keeps nothing and sends every request
of its folder to the network by the browser's routes, its script never asked: what the browser
costs a page for having a worker in charge at all, whatever the worker does.
It judges nothing; the ratio is the figure with the worker over the one without, of one run."""
import argparse
import os
import shutil
import signal
import statistics
import sys
import tempfile
import time

from PIL import Image

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
from browser import Chromium, Page, QuietHandler, Server  # noqa: E402

WARM_STAY = 5   # seconds the first visit stays
WARM_LOADS = 3  # visits after it before the timed ones

# --floor's worker: in charge of its folder, every request left to the network by a route. Its fetch
# handler is never called, but a worker without one would not be put in charge of the requests.
FLOOR_WORKER = """'use strict';
self.addEventListener('install', event => {
  const folder = {urlPattern: {pathname: new URL('./', location).pathname + '*'}};
  event.addRoutes({condition: folder, source: 'network'});
  self.skipWaiting();
});
self.addEventListener('activate', event => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', event => event.respondWith(fetch(event.request)));
"""


class SlowHandler(QuietHandler):
    delay = 0  # seconds

    def send_head(self):
        time.sleep(self.delay)
        return super().send_head()


def visit(browser, url, splash, worker, tab=None, stopper=None):
    """Navigation to the title screen's first frame (ms); the frame must be the title picture and
    the page in the worker's hands, or not, as asked (None: either, as on a first visit, which
    the worker takes over as it starts). In a new tab unless one is given; the workers stopped
    first through the tab stopper, if one is given."""
    if stopper:
        stopper.send("ServiceWorker.stopAllWorkers")
    page = tab or Page(browser, runtime=False)
    try:
        return timed(page, url, splash, worker)
    finally:
        if not tab:
            page.close()


def timed(page, url, splash, worker):
    page.evaluate("window.kestrowLeft = true")
    page.navigate(url)
    if not page.wait_for("!window.kestrowLeft && window.kestrowFrames && kestrowFrames.count > 0",
                         120):
        sys.exit("%s showed no frame within 120 s" % url)
    if page.canvas_pixels() != splash:
        sys.exit("%s's first frame is not the title picture" % url)
    controlled = page.evaluate("!!(navigator.serviceWorker && navigator.serviceWorker.controller)")
    if worker is not None and controlled != worker:
        sys.exit("%s is %sin a service worker's hands" % (url, "" if controlled else "not "))
    return page.evaluate(MILESTONES)


# When the page's answer, kestrow.js and kestrow.wasm had come in, and the title showed (ms).
MILESTONES = """[performance.getEntriesByType('navigation')[0].responseEnd].concat(
  ['kestrow.js', 'kestrow.wasm'].map(file => performance.getEntriesByType('resource')
    .find(entry => entry.name.endsWith('/' + file)).responseEnd), [kestrowFrames.times[0]])"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("web_build")
    parser.add_argument("source")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--delay", type=float, default=0)
    parser.add_argument("--same-tab", action="store_true")
    parser.add_argument("--folder", action="store_true")
    parser.add_argument("--stopped", action="store_true")
    parser.add_argument("--floor", action="store_true")
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    splash = Image.open(os.path.join(args.source, "images", "other", "splash.png"))
    splash = splash.convert("RGBA").tobytes()
    scratch = tempfile.mkdtemp(prefix="kestrow-bench-offline-")
    site = os.path.join(args.web_build, "kestrow")
    shutil.copytree(site, os.path.join(scratch, "worker"))
    shutil.copytree(site, os.path.join(scratch, "plain"))
    with open(os.path.join(scratch, "plain", "offline.js"), "w") as empty:
        empty.write("// no service worker\n")
    if args.floor:
        shutil.copytree(site, os.path.join(scratch, "floor"))
        with open(os.path.join(scratch, "floor", "sw.js"), "w") as worker:
            worker.write(FLOOR_WORKER)
    print("load average before: %.2f %.2f %.2f" % os.getloadavg(), "(%d cores)" % os.cpu_count())
    server = Server(scratch, handler=type("Handler", (SlowHandler,), {"delay": args.delay / 1000}))
    chromium = Chromium()
    try:
        page = Page(chromium, runtime=False)
        tab = page if args.same_tab else None
        leaf = "" if args.folder else "index.html"
        pages = [(server.url + "worker/" + leaf, True), (server.url + "plain/" + leaf, False)]
        if args.floor:
            pages.append((server.url + "floor/" + leaf, True))
        cold = []
        for url, worker in pages:
            cold.append(visit(chromium, url, splash, None, page))
            if worker and not page.wait_for("navigator.serviceWorker.ready.then(r => !!r.active)",
                                            120):
                sys.exit("the service worker did not start")
            time.sleep(WARM_STAY)
            for _ in range(WARM_LOADS):
                visit(chromium, url, splash, worker, tab)
        stopper = None
        if args.stopped:
            stopper = page
            stopper.send("ServiceWorker.enable")
        warm = [[] for _ in pages]
        for run in range(args.runs):
            turn = list(range(len(pages)))
            for i in turn if run % 2 == 0 else reversed(turn):
                warm[i].append(visit(chromium, pages[i][0], splash, pages[i][1], tab, stopper))
    finally:
        chromium.close()
        server.close()
        shutil.rmtree(scratch, ignore_errors=True)
    medians = [statistics.median(times[-1] for times in page) for page in warm]
    with_worker, without = medians[:2]
    print("warm start to the title screen, %s, %s, %s, server's delay %g ms, median of %d (ms): "
          "with the service worker %.1f, without %.1f; ratio %.2f"
          % ("same tab" if args.same_tab else "new tabs", "the folder" if args.folder else
             "index.html", "workers stopped" if args.stopped else "workers left running",
             args.delay, args.runs, with_worker, without, with_worker / without))
    if args.floor:
        print("the floor, a worker that sends every request to the network: %.1f; ratio %.2f "
              "to the page without; the service worker's ratio to it %.2f"
              % (medians[2], medians[2] / without, with_worker / medians[2]))
    names = ("with", "without", "floor")
    print("medians (ms) of the page's answer, kestrow.js, kestrow.wasm in, the title shown: " +
          "; ".join(name + " " + " ".join("%.0f" % statistics.median(times[k] for times in page)
                                          for k in range(4)) for name, page in zip(names, warm)))
    print("runs (ms): " + "; ".join(name + " " + " ".join("%.0f" % times[-1] for times in page)
                                    for name, page in zip(names, warm)))
    print("first visits, caches cold (ms): " + " and ".join("%.0f" % t[-1] for t in cold))
    print("load average after: %.2f %.2f %.2f" % os.getloadavg())
    return 0


if __name__ == "__main__":
    sys.exit(main())
