# web_vs_linux.py -- the browser build against the Linux program in one run: start-up, pace, compose
"""Usage: web_vs_linux.py LINUX_BUILD WEB_BUILD SOURCE_DIR [--runs N] [--seconds S]

LINUX_BUILD holds kestrow-linux and bench/compose_frame (a release build with the benchmarks);
WEB_BUILD is what tools/build-web made; its compose_frame page is built here if it is missing.
The Linux program runs on an X server this script starts and keeps; the browser is headless
Chromium. Reports, for both:
- start-up: starting the program to its title picture shown (Linux), and navigation to the title
  screen's first frame with a warm cache (browser); medians of N runs;
- pace: one turn (16 frames and their pauses at the first game's pace), from the frames shown
  while S seconds of level 7 play (the first game) with no key down;
- compose: the busy scene "level 14, seed 14" drawn, the mean of 3200 frames.
It judges nothing; the ratios are the browser's figure over Linux's, all measured in this run."""
import argparse
import ctypes
import os
import signal
import statistics
import subprocess
import sys
import time

# Leave no compiled copies of the shared scripts in the source folder.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
sys.path.insert(0, HERE)
import e2e_screen  # noqa: E402
import title_screen  # noqa: E402
from browser import Chromium, Page, Server  # noqa: E402

FRAMES = 16     # frames of a turn
GAP = 0.25      # seconds between two frames that no turn of play takes: the title screen's wait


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
    notify = ctypes.cast(ctypes.pointer(screen.event),
                         ctypes.POINTER(e2e_screen.XDamageNotify)).contents
    times, end = [], pressed + seconds
    while True:
        event = screen.next_event(end)
        if event is None:
            break
        # Raw rectangles: every drawing is reported, the last rectangle of one marked as such.
        if event.type == screen.damage_base.value and event.xany.drawable == window and \
                not notify.more:
            times.append(time.monotonic())
    title_screen.stop(screen, process, damage)
    return times


def browser_start(page, url, runs):
    page.navigate(url)  # the first load fills the cache
    page.wait_for("window.kestrowFrames && kestrowFrames.count > 0", 120)
    figures = []
    for _ in range(runs):
        page.navigate(url)
        if not page.wait_for("window.kestrowFrames && kestrowFrames.count > 0", 120):
            sys.exit("the page showed no title screen within 120 s")
        figures.append(page.evaluate("kestrowFrames.times[0]") / 1000)
    return figures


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
    page_dir = os.path.join(args.web_build, "cmake", "bench")
    if not os.path.exists(os.path.join(page_dir, "compose_frame.html")):
        # Debian's emcc runs on Debian's node and python, as tools/build-web sets them.
        env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"),
                   EMSDK_PYTHON=os.environ.get("EMSDK_PYTHON", "/usr/bin/python3"))
        subprocess.run(["cmake", "--build", os.path.join(args.web_build, "cmake"), "--target",
                        "compose_frame"], check=True, stdout=subprocess.DEVNULL, env=env)
    print("load average before: %s (%d cores)" % (title_screen.load(), os.cpu_count()))

    server = title_screen.start_server()
    try:
        screen = title_screen.Screen()
        game = title_screen.Program(
            "the game", [os.path.realpath(os.path.join(args.linux_build, "kestrow-linux"))],
            source)
        game.settle(screen)
        for _ in range(args.runs):
            game.run(screen)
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
        web_start = browser_start(page, site.url + "kestrow/index.html", args.runs)
        web_turn = turn_time(browser_frames(page, args.seconds))
        web_frame = browser_compose(page, site.url + "cmake/bench/compose_frame.html")
    finally:
        chromium.close()
        site.close()

    rows = [("start-up to the title screen (median ms)", statistics.median(game.startups),
             statistics.median(web_start) * 1000),
            ("one turn at the first game's pace (ms)", linux_turn * 1000, web_turn * 1000),
            ("busy frame composed (us)", linux_frame, web_frame)]
    print("%-42s %10s %10s %7s" % ("", "Linux", "browser", "ratio"))
    for name, linux, web in rows:
        print("%-42s %10.1f %10.1f %7.2f" % (name, linux, web, web / linux))
    print("load average after: %s" % title_screen.load())
    return 0


if __name__ == "__main__":
    sys.exit(main())
