# startup_trace.py -- where the start-up goes, in the game and in the plain SDL2 program
"""Usage: startup_trace.py KESTROW_LINUX PLAIN_SDL SOURCE_DIR [--runs N]   (as root, with perf)

Puts perf's user-space probes on the two programs' main, on SDL's start of its video, window and
present, on the game's loading of its pictures and on SDL2_image's IMG_Load, then starts each
program N times in turn on an X server of its own, from SOURCE_DIR (where images/ is). For each
program it prints the median time of every step from main, and from the process's start to main.
The probes cost a little where they fire and more where a library is mapped, so the times are a
few milliseconds longer than without them; the shape is what this shows. The probes are removed
at the end. It judges nothing; the figures are read by a person.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

SDL = "/lib/x86_64-linux-gnu/libSDL2-2.0.so.0"
SDL_IMAGE = "/lib/x86_64-linux-gnu/libSDL2_image-2.0.so.0"

# (binary, function, whether its return is probed too); perf names an event by its function, once
# for all binaries, so the plain program's main is named for the program.
PROBES = [
    ("GAME", "main", False), ("GAME", "load_images", True),
    ("PLAIN", "plain_main=main", False),
    (SDL, "SDL_Init", True), (SDL, "SDL_InitSubSystem", True), (SDL, "SDL_CreateWindow", True),
    (SDL, "SDL_UpdateWindowSurface", True),
    (SDL_IMAGE, "IMG_Load", True),
]


def perf(*args, check=True):
    return subprocess.run(["perf", *args], check=check, capture_output=True, text=True)


def add_probes(game, plain):
    for binary, function, returns in PROBES:
        path = {"GAME": game, "PLAIN": plain}.get(binary, binary)
        perf("probe", "-q", "-x", path, "--add", function)
        if returns:
            perf("probe", "-q", "-x", path, "--add", function + "%return")


def remove_probes():
    perf("probe", "-q", "-d", "probe_*:*", check=False)


def trace(program, source_dir, display, scratch):
    """The events of one start of program, as (thread, seconds, name) in order, the process's
    start first; the program is stopped once its first frames are shown."""
    data = os.path.join(scratch, "trace.data")
    environment = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    subprocess.run(["timeout", "-s", "INT", "1.5", "perf", "record", "-q", "-o", data,
                    "-e", "sched:sched_process_exec", "-e", "probe_*:*", program],
                   cwd=source_dir, env=environment, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    script = perf("script", "-i", data, "-F", "tid,time,event").stdout
    events = []
    for line in script.splitlines():
        fields = line.split()
        if len(fields) < 3:
            continue
        name = fields[2].rstrip(":").split(":")[-1]
        events.append((int(fields[0]), float(fields[1].rstrip(":")), name))
    return events


def steps(events):
    """The times of the steps that matter, in ms from main (the process's start is negative)."""
    main_thread, main = next((tid, t) for tid, t, name in events if name.endswith("main"))
    start = next(t for _, t, name in events if name == "sched_process_exec")
    found = {"process started": start}

    def first(label, name, thread=None, after=0.0, other_thread=False):
        for tid, t, event in events:
            if (event == name and (thread is None or (tid == thread) != other_thread) and
                    t >= after):
                found.setdefault(label, t)
                return t
        return None

    # The game starts SDL's video on a thread of its own, beside its pictures; the plain program
    # does one thing after the other on one thread.
    first("video started (SDL)", "SDL_InitSubSystem")
    first("video ready (SDL)", "SDL_InitSubSystem__return")
    if "video started (SDL)" not in found:
        first("video started (SDL)", "SDL_Init")
        first("video ready (SDL)", "SDL_Init__return")
    first("window opening (SDL)", "SDL_CreateWindow")
    first("window open (SDL)", "SDL_CreateWindow__return")
    # The game's window thread shows the window black while the pictures load.
    first("black window shown", "SDL_UpdateWindowSurface__return", main_thread,
          other_thread=True)
    loaded = first("pictures loaded", "load_images__return")
    if loaded is not None:
        first("pictures loading", "load_images")
    else:
        first("picture loading (SDL2_image)", "IMG_Load")
        loaded = first("picture loaded (SDL2_image)", "IMG_Load__return")
    first("title shown", "SDL_UpdateWindowSurface__return", main_thread, loaded or 0.0)
    return {label: (t - main) * 1000 for label, t in found.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("game")
    parser.add_argument("plain")
    parser.add_argument("source_dir")
    parser.add_argument("--runs", type=int, default=10)
    options = parser.parse_args()
    programs = {"kestrow-linux": os.path.realpath(options.game),
                "plain SDL2": os.path.realpath(options.plain)}
    with tempfile.TemporaryDirectory(prefix="kestrow-trace.") as scratch:
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                   "1024x768x24", "-nolisten", "tcp"], pass_fds=(write,),
                                  stderr=subprocess.DEVNULL)
        os.close(write)
        display = ":" + os.read(read, 16).decode().strip()
        os.close(read)
        remove_probes()
        try:
            add_probes(*programs.values())
            runs = {name: [] for name in programs}
            for _ in range(options.runs):
                for name, program in programs.items():
                    runs[name].append(steps(trace(program, options.source_dir, display,
                                                  scratch)))
        finally:
            remove_probes()
            server.terminate()
            server.wait()
    print("load average %s (%d cores); medians of %d starts, ms from main" % (
        " ".join(open("/proc/loadavg").read().split()[:3]), os.cpu_count(), options.runs))
    for name, results in runs.items():
        print(name + ":")
        labels = sorted({label for result in results for label in result},
                        key=lambda label: statistics.median(
                            r[label] for r in results if label in r))
        for label in labels:
            times = [r[label] for r in results if label in r]
            print("  %7.1f  %s%s" % (statistics.median(times), label,
                                     "" if len(times) == len(results) else
                                     " (in %d starts)" % len(times)))


if __name__ == "__main__":
    sys.exit(main())
