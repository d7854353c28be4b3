# web_vs_linux.py -- the browser build against the Linux program in one run: start-up, pace, compose
"""Usage: web_vs_linux.py LINUX_BUILD WEB_BUILD SOURCE_DIR [--runs N] [--seconds S]

LINUX_BUILD holds kestrow-linux, bench/compose_frame and bench/plain_sdl (a release build with the
benchmarks); WEB_BUILD is the browser build's folder, built here with the browser's compose_frame
and plain_sdl programs (tools/build-web --benchmarks). The Linux programs run on an X server this
script starts and keeps; the browser is headless Chromium. Reports, for both:
- start-up: starting the program to its title picture shown (Linux), and navigation to the title
  screen's first frame (browser); medians of N runs, the two programs' runs interleaved;
- the same for the plain SDL2 program (bench/plain_sdl.cpp), which shows the title picture and
  nothing more: in the browser it runs in the game's page with the game's data file, so it is the
  floor that any program pays there before its own work;
- the browser's own floor: a page with no program that puts one 640 x 480 picture on a canvas;
- pace: one turn (16 frames and their pauses at the first game's pace), from the frames shown
  while S seconds of level 7 play (the first game) with no key down;
- compose: the busy scene "level 14, seed 14" drawn, the mean of 3200 frames.
A browser keeps what it compiled of a page's program for the next visit, but only once the page
has run a while: the browser's start-up is timed with a warm cache, after a first visit (reported
too, as the figure of a cold cache) that stays WARM_STAY seconds and WARM_LOADS more visits.
It judges nothing; the ratios are the browser's figure over Linux's, all measured in this run."""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

# Leave no compiled copies of the shared scripts in the source folder.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
sys.path.insert(0, HERE)
import title_screen  # noqa: E402
from browser import Chromium, Page, Server  # noqa: E402

FRAMES = 16     # frames of a turn
GAP = 0.25      # seconds between two frames that no turn of play takes: the title screen's wait
WARM_STAY = 5   # seconds the first visit stays, for the browser to keep its compiled code
WARM_LOADS = 3  # visits after it before the timed ones


def turn_time(times):
    """One turn's length from the times of consecutive frames (seconds): any 16 frames in a row
    span one turn, pauses included. Only the longest stretch without a title-screen wait counts."""
    stretches, current = [], [times[0]]
    for before, after in zip(times, times[1:]):
        if after - before > GAP:
            stretches.append(current)
            current = []
        current.append(after)
    stretches.append(current)
    longest = max(stretches, key=len)
    turns = (len(longest) - 1) // FRAMES
    if turns < 3:
        sys.exit("too few turns of play to measure: %d" % turns)
    return (longest[turns * FRAMES] - longest[0]) / turns


def linux_frames(screen, game, seconds):
    """Plays with no key down from the title screen; the times at which the window was drawn."""
    process, window, damage, _, deadline = game.start(screen)
    game.presented(screen, window, deadline)
    screen.press(window, title_screen.KEY_P, True)
    pressed = time.monotonic()
    screen.press(window, title_screen.KEY_P, False)
    times, end = [], pressed + seconds
    while True:
        event = screen.next_event(end)
        if event is None:
            break
        # Raw rectangles: every drawing is reported, the last rectangle of one marked as such.
        if event.type == screen.damage_base.value and event.xany.drawable == window and \
                not event.xdamage.more:
            times.append(time.monotonic())
    title_screen.stop(screen, process, damage)
    return times


def browser_visit(page, url):
    """Navigation to the page's first frame (ms), read from the page's own clock, which starts
    at the navigation."""
    page.navigate(url)
    if not page.wait_for("window.kestrowFrames && kestrowFrames.count > 0", 120):
        sys.exit("%s showed no title screen within 120 s" % url)
    return page.evaluate("kestrowFrames.times[0]")


def browser_starts(page, urls, runs):
    """For each page: its first visit (the caches cold), then `runs` visits with the caches warm,
    the pages' runs interleaved, in turn forwards and backwards."""
    cold = []
    for url in urls:
        cold.append(browser_visit(page, url))
        time.sleep(WARM_STAY)
        for _ in range(WARM_LOADS):
            browser_visit(page, url)
    warm = [[] for _ in urls]
    for run in range(runs):
        order = list(range(len(urls)))
        for i in order if run % 2 == 0 else order[::-1]:
            warm[i].append(browser_visit(page, urls[i]))
    return cold, warm


def plain_page(web_build):
    """The plain SDL2 program in a copy of the game's page, with the game's data file; the URL
    path of the copy under WEB_BUILD."""
    folder = os.path.join(web_build, "cmake", "bench", "plain_page")
    os.makedirs(folder, exist_ok=True)
    site = os.path.join(web_build, "kestrow")
    for name in ("index.html", "images.js", "images.data"):
        shutil.copy(os.path.join(site, name), folder)
    # The page loads kestrow.js, which names its own .wasm file.
    built = os.path.join(web_build, "cmake", "bench")
    shutil.copy(os.path.join(built, "plain_sdl.js"), os.path.join(folder, "kestrow.js"))
    shutil.copy(os.path.join(built, "plain_sdl.wasm"), folder)
    return "cmake/bench/plain_page/index.html"


EMPTY_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>empty</title></head>
<body><canvas width="640" height="480"></canvas>
<script>
var context = document.querySelector('canvas').getContext('2d');
context.putImageData(context.createImageData(640, 480), 0, 0);
</script></body></html>
"""


def empty_page(web_build):
    """A page that only draws one frame on its canvas; its URL path under WEB_BUILD."""
    folder = os.path.join(web_build, "cmake", "bench", "empty_page")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "index.html"), "w") as out:
        out.write(EMPTY_PAGE)
    return "cmake/bench/empty_page/index.html"


def browser_frames(page, seconds):
    pressed = page.evaluate("performance.now()")
    page.tap("P")
    time.sleep(seconds)
    return [t / 1000 for t in page.evaluate("kestrowFrames.times") if t > pressed]


def compose_figure(text, where):
    if "compose_frame_us" not in (text or ""):
        sys.exit("compose_frame gave no figure in %s: %s" % (where, (text or "")[-400:]))
    return float(text.split("compose_frame_us")[1].split()[0])


def browser_compose(page, url):
    page.navigate(url)
    text = page.wait_for("(() => { const o = document.getElementById('output');"
                         " return o && o.value.includes('compose_frame_us') && o.value; })()",
                         300, poll=0.2)
    return compose_figure(text, "the browser")


def linux_compose(program, folder):
    out = subprocess.run([program], cwd=folder, check=True, capture_output=True, text=True).stdout
    return compose_figure(out, "Linux")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("linux_build")
    parser.add_argument("web_build")
    parser.add_argument("source")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=6)
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    source = os.path.realpath(args.source)
    # The plain program decodes with SDL2_image, which only the benchmarks' build makes.
    subprocess.run([os.path.join(source, "tools", "build-web"), "--benchmarks", args.web_build],
                   check=True, stdout=subprocess.DEVNULL)
    print("load average before: %s (%d cores)" % (title_screen.load(), os.cpu_count()))

    server = title_screen.start_server()
    try:
        screen = title_screen.Screen()
        game = title_screen.Program(
            "the game", [os.path.realpath(os.path.join(args.linux_build, "kestrow-linux"))],
            source)
        plain = title_screen.Program(
            "the plain SDL2 program",
            [os.path.realpath(os.path.join(args.linux_build, "bench", "plain_sdl"))], source)
        game.settle(screen)
        plain.settle(screen)
        for run in range(args.runs):
            for program in (game, plain) if run % 2 == 0 else (plain, game):
                program.run(screen)
        linux_turn = turn_time(linux_frames(screen, game, args.seconds))
        title_screen.xlib.XCloseDisplay(screen.display)
        linux_frame = linux_compose(
            os.path.realpath(os.path.join(args.linux_build, "bench", "compose_frame")), source)
    finally:
        server.terminate()
        server.wait()

    site = Server(args.web_build)
    chromium = Chromium()
    try:
        page = Page(chromium)
        game_url = site.url + "kestrow/index.html"
        cold, (web_start, web_plain, web_empty) = browser_starts(
            page, [game_url, site.url + plain_page(args.web_build),
                   site.url + empty_page(args.web_build)], args.runs)
        browser_visit(page, game_url)
        web_turn = turn_time(browser_frames(page, args.seconds))
        web_frame = browser_compose(page, site.url + "cmake/bench/compose_frame.html")
    finally:
        chromium.close()
        site.close()

    rows = [("start-up to the title screen (median ms)", statistics.median(game.startups),
             statistics.median(web_start)),
            ("plain SDL2 program's start-up (median ms)", statistics.median(plain.startups),
             statistics.median(web_plain)),
            ("one turn at the first game's pace (ms)", linux_turn * 1000, web_turn * 1000),
            ("busy frame composed (us)", linux_frame, web_frame)]
    print("%-42s %10s %10s %7s" % ("", "Linux", "browser", "ratio"))
    for name, linux, web in rows:
        print("%-42s %10.1f %10.1f %7.2f" % (name, linux, web, web / linux))
    print("start-up runs (ms), game: Linux %s; browser %s" % (
        title_screen.spread(game.startups, ""), title_screen.spread(web_start, "")))
    print("start-up runs (ms), plain: Linux %s; browser %s" % (
        title_screen.spread(plain.startups, ""), title_screen.spread(web_plain, "")))
    print("browser's first visit, caches cold: game %.0f ms, plain %.0f ms" % tuple(cold[:2]))
    print("floor, the browser's plain program over the Linux game: %.2f" % (
        statistics.median(web_plain) / statistics.median(game.startups)))
    empty = statistics.median(web_empty)
    print("floor, a page that only draws a frame (median %.1f ms) over the Linux game: %.2f" % (
        empty, empty / statistics.median(game.startups)))
    print("load average after: %s" % title_screen.load())
    return 0


if __name__ == "__main__":
    sys.exit(main())
