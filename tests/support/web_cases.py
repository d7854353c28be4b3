# web_cases.py -- what the browser tests share: the page's picture helpers, their cases run one by
# one with a screenshot of each failure, and a main that always closes the browser and the server
import base64
import os
import signal
import sys
import traceback

from browser import BrowserError

# Page helpers on top of the frame recorder: whether a picture shows at a pixel position, on the
# canvas now or on one of the frames kept since the last clear. kestrowPictures is filled by the
# test with the pictures it looks for.
PAGE_HELPERS = """
window.kestrowPictures = window.kestrowPictures || {};
window.kestrowCanvas = () => document.getElementById('canvas').getContext('2d')
  .getImageData(0, 0, 640, 480).data;
window.kestrowAt = (frame, name, x, y) => {
  const p = kestrowPictures[name];
  for (let i = 0; i < p.w * p.h; i++) {
    if (p.data[4 * i + 3] !== 255) continue;
    const q = 4 * ((y + Math.floor(i / p.w)) * 640 + x + i % p.w);
    if (frame[q] !== p.data[4 * i] || frame[q + 1] !== p.data[4 * i + 1] ||
        frame[q + 2] !== p.data[4 * i + 2]) return false;
  }
  return true;
};
window.kestrowKeptAt = (name, x, y) => kestrowFrames.kept.some(f => kestrowAt(f, name, x, y));
"""


class Failure(Exception):
    """A check of a case that did not hold, saying what the page showed."""


def load_page(page, url, helpers, pictures, timeout):
    """Loads the page at url afresh, waits for its script to run, then gives it helpers (script)
    and the pictures the test looks for (name: RGBA image) in kestrowPictures."""
    page.navigate(url)
    if not page.wait_for("document.readyState === 'complete' && !!window.kestrowFrames", timeout):
        raise Failure("the page did not load")
    page.evaluate(helpers)
    for name, image in pictures.items():
        data = base64.b64encode(image.tobytes()).decode()
        page.evaluate("kestrowPictures[%r] = {w: %d, h: %d, data: Uint8Array.from("
                      "atob(%r), c => c.charCodeAt(0))}; 0"
                      % (name, image.width, image.height, data))


def run_cases(run, names, prefix, errors=()):
    """Plays run.case_NAME for each name and prints a line for each, its docstring saying what it
    proves; a case that fails leaves a screenshot of run.page as run.shots/PREFIX + NAME.png.
    errors: other exceptions that fail their case alone. Returns (passed, failed)."""
    passed = failed = 0
    for name in names:
        case = getattr(run, "case_" + name)
        what = " ".join(case.__doc__.split())
        try:
            case()
        except (Failure, BrowserError, *errors) as error:
            failed += 1
            shot = os.path.join(run.shots, prefix + name + ".png")
            try:
                run.page.screenshot(shot)
                error = "%s (screenshot %s)" % (error, shot)
            except BrowserError:
                pass
            print("FAIL %s: %s: %s" % (name, what, error), flush=True)
        else:
            passed += 1
            print("ok   %s: %s" % (name, what), flush=True)
    return passed, failed


def main(program, shots, start, play):
    """A test's main: start() makes its run (the browser, the server, a scratch folder), play(run)
    plays its cases and gives (passed, failed); the run is closed whatever happens, also when ctest
    stops the test on its time limit. Prints the summary line; returns the exit status."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(program + ": stopped by a signal"))
    os.makedirs(shots, exist_ok=True)
    run = None
    passed = failed = 0
    try:
        run = start()
        passed, failed = play(run)
    except Exception:  # the browser or the server could not start: say so, count it
        traceback.print_exc()
        failed += 1
    finally:
        if run is not None:
            run.close()
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed or not passed else 0
