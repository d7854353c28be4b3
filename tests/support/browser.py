# browser.py -- headless Chromium driven through the DevTools protocol, and a local web server
"""Shared by the browser tests and the browser benchmark. Chromium is spoken to over
--remote-debugging-pipe (JSON messages ended by a NUL byte on file descriptors 3 and 4), so
nothing but Python's standard library is needed."""
import base64
import fcntl
import functools
import http.server
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

# Kept for every frame the game presents: when it came (performance.now()) and, while a test asks
# for them, the pixels. The game's window is a 2D canvas that SDL fills with putImageData.
FRAME_RECORDER = """
(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  const frames = window.kestrowFrames = {count: 0, times: [], keep: 0, kept: []};
  CanvasRenderingContext2D.prototype.putImageData = function (image) {
    put.apply(this, arguments);
    frames.count++;
    frames.times.push(performance.now());
    if (frames.times.length > 4000) frames.times.splice(0, 2000);
    if (frames.keep > 0) {
      frames.kept.push(new Uint8ClampedArray(image.data));
      if (frames.kept.length > frames.keep) frames.kept.shift();
    }
  };
  // Where a picture (RGBA, w x h) appears in a 640-pixel-wide frame: every opaque pixel of the
  // picture matches. Half-transparent pixels are blended with what lies below and are skipped.
  window.kestrowFind = (frame, picture, w, h) => {
    const opaque = [];
    for (let i = 0; i < w * h; i++)
      if (picture[4 * i + 3] === 255) opaque.push(i);
    const found = [];
    for (let y = 0; y + h <= 480; y++)
      for (let x = 0; x + w <= 640; x++) {
        let k = 0;
        for (; k < opaque.length; k++) {
          const i = opaque[k], p = 4 * ((y + Math.floor(i / w)) * 640 + x + i % w);
          if (frame[p] !== picture[4 * i] || frame[p + 1] !== picture[4 * i + 1] ||
              frame[p + 2] !== picture[4 * i + 2]) break;
        }
        if (k === opaque.length) found.push([x, y]);
      }
    return found;
  };
})();
"""

CHROMIUM_FLAGS = [
    "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    # The manual opens in a second tab; the game's tab must not be slowed down behind it.
    "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows", "--window-size=800,600",
]


class BrowserError(Exception):
    pass


class Chromium:
    """One headless Chromium with a fresh profile, removed again by close()."""

    def __init__(self, binary="chromium"):
        self.profile = tempfile.mkdtemp(prefix="kestrow-chromium-")
        to_browser, self.to_browser = os.pipe()
        self.from_browser, from_browser = os.pipe()
        # Out of the way of 3 and 4, which the child gets.
        high = [fcntl.fcntl(fd, fcntl.F_DUPFD, 10) for fd in (to_browser, from_browser)]
        for fd in (to_browser, from_browser):
            os.close(fd)

        def child_pipes():
            os.dup2(high[0], 3)
            os.dup2(high[1], 4)

        self.process = subprocess.Popen(
            [binary, "--remote-debugging-pipe", "--user-data-dir=" + self.profile]
            + CHROMIUM_FLAGS + ["about:blank"],
            pass_fds=(3, 4), preexec_fn=child_pipes, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for fd in high:
            os.close(fd)
        self.next_id = 0
        self.replies = {}
        self.events = queue.Queue()
        self.lock = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        while True:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                break
            pending += chunk
            while b"\0" in pending:
                raw, pending = pending.split(b"\0", 1)
                message = json.loads(raw)
                if "id" in message:
                    with self.lock:
                        self.replies[message["id"]] = message
                        self.lock.notify_all()
                else:
                    self.events.put(message)
        with self.lock:
            self.replies[None] = {"error": {"message": "Chromium closed its pipe"}}
            self.lock.notify_all()

    def send(self, method, params=None, session=None, timeout=60):
        with self.lock:
            self.next_id += 1
            ident = self.next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self.lock:
            while ident not in self.replies and None not in self.replies:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BrowserError("no answer to %s within %d s" % (method, timeout))
                self.lock.wait(left)
            reply = self.replies.pop(ident, None) or self.replies[None]
        if "error" in reply:
            raise BrowserError("%s: %s" % (method, reply["error"].get("message")))
        return reply["result"]

    def wait_event(self, test, timeout):
        """The first event (as a dict) for which test() is true, or None after timeout seconds."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            try:
                event = self.events.get(timeout=left)
            except queue.Empty:
                return None
            if test(event):
                return event

    def close(self):
        try:
            self.send("Browser.close", timeout=10)
            self.process.wait(timeout=10)
        except (BrowserError, OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()
        for fd in (self.to_browser, self.from_browser):
            os.close(fd)
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """One tab, with the frame recorder installed before any page script runs. The tab reports
    its exceptions and console messages unless runtime is false: reporting them makes V8 note
    where each error is made, which a player's browser does not, so a benchmark leaves it off."""

    def __init__(self, browser, runtime=True):
        self.browser = browser
        target = browser.send("Target.createTarget", {"url": "about:blank"})
        self.target = target["targetId"]
        self.session = browser.send("Target.attachToTarget",
                                    {"targetId": self.target, "flatten": True})["sessionId"]
        self.send("Page.enable")
        if runtime:
            self.send("Runtime.enable")
        self.send("Page.addScriptToEvaluateOnNewDocument", {"source": FRAME_RECORDER})

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, params, self.session, timeout)

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})

    def evaluate(self, expression, timeout=60):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, timeout)
        if "exceptionDetails" in result:
            raise BrowserError("%s: %s" % (expression[:60], result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, timeout=60, poll=0.02):
        """Polls a page expression until it is truthy; returns its value, or None on timeout."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(poll)
        return None

    def key(self, name, down=True):
        """Presses (down) or releases a key on the focused element, as a real keyboard would."""
        code, key, key_code, text = KEYS[name]
        params = {"type": ("keyDown" if text else "rawKeyDown") if down else "keyUp",
                  "code": code, "key": key, "windowsVirtualKeyCode": key_code}
        if down and text:
            params["text"] = text
        self.send("Input.dispatchKeyEvent", params)

    def tap(self, name):
        self.key(name, True)
        self.key(name, False)

    def canvas_pixels(self):
        """The canvas as RGBA bytes, 640 x 480."""
        data = self.evaluate(
            "(() => { const c = document.getElementById('canvas');"
            " const d = c.getContext('2d').getImageData(0, 0, 640, 480).data;"
            " let s = ''; for (let i = 0; i < d.length; i += 0x8000)"
            " s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));"
            " return btoa(s); })()")
        return base64.b64decode(data)

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})


# DevTools key names: DOM code, DOM key, Windows key code, text typed.
KEYS = {
    "Escape": ("Escape", "Escape", 27, ""),
    "Space": ("Space", " ", 32, " "),
    "ArrowLeft": ("ArrowLeft", "ArrowLeft", 37, ""),
    "ArrowUp": ("ArrowUp", "ArrowUp", 38, ""),
    "ArrowRight": ("ArrowRight", "ArrowRight", 39, ""),
    "ArrowDown": ("ArrowDown", "ArrowDown", 40, ""),
}
for letter in "CPQXZ":
    KEYS[letter] = ("Key" + letter, letter.lower(), ord(letter), letter.lower())


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Server:
    """Serves a folder on 127.0.0.1 at a free port, or at the port given (the same origin again,
    after another server stopped), from a thread of this process."""

    def __init__(self, folder, port=0, handler=QuietHandler):
        handler = functools.partial(handler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
