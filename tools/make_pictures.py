#!/usr/bin/python3
"""make_pictures.py -- draws all 80 Kestrow pictures procedurally into images/.

Run from anywhere with Debian's Python (it needs python3-pil):
    /usr/bin/python3 tools/make_pictures.py
Every random choice uses a fixed seed, so the output is the same on every run.
Text is drawn with the 5x7 bitmap font below, so no system font is needed.
"""

import math
import os
import random
import struct
import zlib

from PIL import Image

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
IMAGES = os.path.join(ROOT, "images")
CELL = 32
CLEAR = (0, 0, 0, 0)
INK = (18, 18, 14, 255)  # outline drawn round every sprite so it reads on any terrain

# ---------------------------------------------------------------- bitmap font

FONT = {
    "A": ".###.|#...#|#...#|#####|#...#|#...#|#...#",
    "B": "####.|#...#|#...#|####.|#...#|#...#|####.",
    "C": ".###.|#...#|#....|#....|#....|#...#|.###.",
    "D": "####.|#...#|#...#|#...#|#...#|#...#|####.",
    "E": "#####|#....|#....|####.|#....|#....|#####",
    "F": "#####|#....|#....|####.|#....|#....|#....",
    "G": ".###.|#...#|#....|#.###|#...#|#...#|.####",
    "H": "#...#|#...#|#...#|#####|#...#|#...#|#...#",
    "I": ".###.|..#..|..#..|..#..|..#..|..#..|.###.",
    "J": "..###|...#.|...#.|...#.|...#.|#..#.|.##..",
    "K": "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#",
    "L": "#....|#....|#....|#....|#....|#....|#####",
    "M": "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#",
    "N": "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#",
    "O": ".###.|#...#|#...#|#...#|#...#|#...#|.###.",
    "P": "####.|#...#|#...#|####.|#....|#....|#....",
    "Q": ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#",
    "R": "####.|#...#|#...#|####.|#.#..|#..#.|#...#",
    "S": ".####|#....|#....|.###.|....#|....#|####.",
    "T": "#####|..#..|..#..|..#..|..#..|..#..|..#..",
    "U": "#...#|#...#|#...#|#...#|#...#|#...#|.###.",
    "V": "#...#|#...#|#...#|#...#|#...#|.#.#.|..#..",
    "W": "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#.",
    "X": "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#",
    "Y": "#...#|#...#|.#.#.|..#..|..#..|..#..|..#..",
    "Z": "#####|....#|...#.|..#..|.#...|#....|#####",
    "0": ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.",
    "1": "..#..|.##..|..#..|..#..|..#..|..#..|.###.",
    "2": ".###.|#...#|....#|...#.|..#..|.#...|#####",
    "3": "#####|...#.|..#..|...#.|....#|#...#|.###.",
    "4": "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.",
    "5": "#####|#....|####.|....#|....#|#...#|.###.",
    "6": "..##.|.#...|#....|####.|#...#|#...#|.###.",
    "7": "#####|....#|...#.|..#..|.#...|.#...|.#...",
    "8": ".###.|#...#|#...#|.###.|#...#|#...#|.###.",
    "9": ".###.|#...#|#...#|.####|....#|...#.|.##..",
    "-": ".....|.....|.....|#####|.....|.....|.....",
    ".": ".....|.....|.....|.....|.....|.##..|.##..",
    "!": "..#..|..#..|..#..|..#..|..#..|.....|..#..",
    ":": ".....|.##..|.##..|.....|.##..|.##..|.....",
    " ": ".....|.....|.....|.....|.....|.....|.....",
}


def text_width(text, sx):
    return len(text) * 6 * sx - sx if text else 0


def draw_text(img, x, y, text, colour, sx, sy=None, shadow=None):
    """Draws text with the 5x7 font, each font pixel sx wide and sy high."""
    sy = sy or sx
    if shadow:
        draw_text(img, x + max(1, sx // 2), y + max(1, sy // 2), text, shadow, sx, sy)
    for i, ch in enumerate(text):
        rows = FONT[ch].split("|")
        for r, row in enumerate(rows):
            for c, bit in enumerate(row):
                if bit == "#":
                    rect(img, x + (i * 6 + c) * sx, y + r * sy,
                         x + (i * 6 + c + 1) * sx - 1, y + (r + 1) * sy - 1, colour)


def draw_text_outlined(img, x, y, text, colour, outline, sx, sy=None, shadow=None, drop=None):
    sy = sy or sx
    drop = drop or sx
    if shadow:
        draw_text(img, x + drop, y + drop, text, shadow, sx, sy)
    t = max(1, sx // 5)
    for dx in (-t, 0, t):
        for dy in (-t, 0, t):
            if dx or dy:
                draw_text(img, x + dx, y + dy, text, outline, sx, sy)
    draw_text(img, x, y, text, colour, sx, sy)


# ---------------------------------------------------------------- primitives

def new(w=CELL, h=CELL, fill=CLEAR):
    return Image.new("RGBA", (w, h), fill)


def put(img, x, y, colour):
    if 0 <= x < img.width and 0 <= y < img.height:
        img.putpixel((int(x), int(y)), colour)


def rect(img, x0, y0, x1, y1, colour):
    """Fills the inclusive rectangle, clipped to the picture."""
    for y in range(max(0, int(y0)), min(img.height, int(y1) + 1)):
        for x in range(max(0, int(x0)), min(img.width, int(x1) + 1)):
            img.putpixel((x, y), colour)


def disc(img, cx, cy, r, colour):
    for y in range(int(cy - r - 1), int(cy + r + 2)):
        for x in range(int(cx - r - 1), int(cx + r + 2)):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                put(img, x, y, colour)


def ring(img, cx, cy, r, colour):
    for y in range(int(cy - r - 1), int(cy + r + 2)):
        for x in range(int(cx - r - 1), int(cx + r + 2)):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if r - 1 < d <= r:
                put(img, x, y, colour)


def polygon(img, points, colour):
    """Fills a convex or simple polygon by testing each pixel centre."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    for y in range(int(min(ys)), int(max(ys)) + 1):
        for x in range(int(min(xs)), int(max(xs)) + 1):
            if inside(points, x + 0.5, y + 0.5):
                put(img, x, y, colour)


def inside(points, px, py):
    hit = False
    n = len(points)
    for i in range(n):
        (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
        if (y0 > py) != (y1 > py) and px < x0 + (py - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def outline(img, colour=INK):
    """Adds a one-pixel outline (4-neighbour) round every opaque pixel."""
    src = img.copy()
    for y in range(img.height):
        for x in range(img.width):
            if src.getpixel((x, y))[3] >= 128:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if 0 <= nx < img.width and 0 <= ny < img.height and src.getpixel((nx, ny))[3] >= 128:
                    img.putpixel((x, y), colour)
                    break
    return img


def blend_over(img, x, y, colour):
    """Paints a colour with its own alpha over whatever the pixel holds."""
    if not (0 <= x < img.width and 0 <= y < img.height):
        return
    r, g, b, a = colour
    if a <= 0:
        return
    base = img.getpixel((int(x), int(y)))
    fa = a / 255.0
    ba = base[3] / 255.0
    oa = fa + ba * (1 - fa)
    mix = [int((colour[i] * fa + base[i] * ba * (1 - fa)) / oa) for i in range(3)]
    img.putpixel((int(x), int(y)), (mix[0], mix[1], mix[2], int(oa * 255)))


def shade(c, k):
    return tuple(max(0, min(255, int(v * k))) for v in c[:3]) + (c[3] if len(c) > 3 else 255,)


def rgb(hexstr):
    h = hexstr.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), 255)


def facings(master):
    """The four facings from one master drawn pointing up: up, down, left, right."""
    return {
        "up": master,
        "down": master.transpose(Image.ROTATE_180),
        "left": master.transpose(Image.ROTATE_90),
        "right": master.transpose(Image.ROTATE_270),
    }


# ---------------------------------------------------------------- terrain

EARTH = (128, 116, 78)  # dusty steppe: the vehicles' greens, reds and violets stand out on it


def earth_base(seed, spread):
    """Opaque earth with per-pixel grain only, so any two tiles meet without a seam."""
    rnd = random.Random(seed)
    img = new(fill=EARTH)
    for y in range(CELL):
        for x in range(CELL):
            k = 1.0 + rnd.uniform(-spread, spread)
            g = rnd.random()
            c = shade(EARTH, k)
            if g < 0.06:
                c = shade((108, 112, 64, 255), k)  # a fleck of dry grass
            img.putpixel((x, y), c)
    return img


def tuft(img, x, y, rnd):
    """A small clump of grass blades; kept inside the tile."""
    dark, light = (70, 92, 40, 255), (118, 140, 62, 255)
    for dx in range(-2, 3):
        h = 3 - abs(dx) + rnd.randint(0, 1)
        for dy in range(h):
            put(img, x + dx, y - dy, light if dy == h - 1 else dark)
    put(img, x - 1, y + 1, shade(EARTH, 0.75))
    put(img, x, y + 1, shade(EARTH, 0.75))
    put(img, x + 1, y + 1, shade(EARTH, 0.75))


def pebble(img, x, y, size):
    stone, lit, dim = (150, 144, 128, 255), (190, 184, 166, 255), (84, 78, 62, 255)
    rect(img, x, y, x + size - 1, y + size - 2, stone)
    put(img, x, y, lit)
    rect(img, x, y + size - 1, x + size - 1, y + size - 1, dim)


def make_ground0():
    rnd = random.Random(100)
    img = earth_base(1, 0.05)
    for x, y in ((8, 10), (22, 20), (12, 25)):
        tuft(img, x, y, rnd)
    return img


def make_ground1():
    img = earth_base(2, 0.05)
    for x, y, s in ((6, 7, 3), (20, 12, 2), (24, 24, 3), (11, 21, 2), (16, 4, 2)):
        pebble(img, x, y, s)
    return img


def make_ground3():
    """A shallow patch of darker, churned earth with a tyre rut through it."""
    rnd = random.Random(300)
    img = earth_base(3, 0.05)
    for y in range(5, 27):
        for x in range(5, 27):
            d = math.hypot((x - 15.5) / 10.0, (y - 16) / 8.0) + rnd.uniform(-0.12, 0.12)
            if d < 1.0:
                k = 0.84 + 0.1 * d + rnd.uniform(-0.04, 0.04)
                img.putpixel((x, y), shade(EARTH, k))
    for x in range(9, 23, 2):
        put(img, x, 13, shade(EARTH, 0.76))
        put(img, x + 1, 19, shade(EARTH, 0.76))
    tuft(img, 25, 27, rnd)
    return img


def make_ground4():
    """The common tile: grain only, very quiet, since it fills most of the field."""
    return earth_base(4, 0.035)


def make_ground2():
    """A concrete block with bevelled edges and a shadow: plainly solid and raised."""
    img = earth_base(5, 0.05)
    # shadow cast down-right onto the earth
    for y in range(4, 31):
        for x in range(4, 31):
            img.putpixel((x, y), shade(img.getpixel((x, y)), 0.55))
    face, top_lit, dark = (150, 150, 146, 255), (196, 196, 190, 255), (82, 82, 82, 255)
    rect(img, 2, 2, 28, 28, (40, 40, 40, 255))
    rect(img, 3, 3, 27, 27, face)
    rnd = random.Random(55)
    for y in range(3, 28):
        for x in range(3, 28):
            img.putpixel((x, y), shade(face, 1.0 + rnd.uniform(-0.06, 0.06)))
    # bevel: light top and left, dark bottom and right
    rect(img, 3, 3, 27, 4, top_lit)
    rect(img, 3, 3, 4, 27, top_lit)
    rect(img, 3, 26, 27, 27, dark)
    rect(img, 26, 3, 27, 27, dark)
    # inner slab, a little darker, with a crack
    rect(img, 8, 8, 22, 22, (128, 128, 124, 255))
    rect(img, 8, 8, 22, 8, dark)
    rect(img, 8, 8, 8, 22, dark)
    rect(img, 9, 22, 22, 22, top_lit)
    rect(img, 22, 9, 22, 22, top_lit)
    for x, y in ((12, 11), (13, 12), (13, 13), (14, 14), (15, 14), (16, 15), (16, 16), (17, 17)):
        put(img, x, y, (70, 70, 70, 255))
    # hazard stripes on the top edge say "do not drive here"
    for x in range(5, 26):
        if (x // 3) % 2 == 0:
            put(img, x, 5, (214, 170, 40, 255))
            put(img, x, 6, (214, 170, 40, 255))
    for cx, cy in ((6, 24), (24, 24)):
        put(img, cx, cy, (60, 60, 60, 255))
    return img


# ---------------------------------------------------------------- vehicles

def tread(img, x0, x1, y0, y1, base, lit):
    rect(img, x0, y0, x1, y1, base)
    for y in range(y0 + 1, y1, 3):
        rect(img, x0, y, x1, y, lit)
    rect(img, x0, y0, x0, y1, shade(base, 0.7))


def make_player_master():
    """The player's tank: olive hull, round turret, white star on the rear deck."""
    img = new()
    track, track_lit = (52, 52, 42, 255), (96, 96, 78, 255)
    tread(img, 5, 10, 4, 28, track, track_lit)
    tread(img, 21, 26, 4, 28, track, track_lit)
    hull, hull_lit, hull_dim = rgb("6f8f2c"), rgb("9ab848"), rgb("4b6320")
    rect(img, 9, 6, 22, 27, hull)
    rect(img, 9, 6, 22, 7, hull_lit)       # sloped front plate catches the light
    rect(img, 9, 6, 9, 27, hull_lit)
    rect(img, 22, 6, 22, 27, hull_dim)
    rect(img, 10, 26, 21, 27, hull_dim)
    # white star: the player's marking
    star = (240, 240, 224, 255)
    for r, row in enumerate(("...#...", "..###..", "#######", ".#####.", "..###..", ".##.##.", ".#...#.")):
        for c, bit in enumerate(row):
            if bit == "#":
                put(img, 13 + c, 20 + r, star)
    turret = rgb("7f9f34")
    disc(img, 16, 14, 5.6, hull_dim)
    disc(img, 15.6, 13.6, 5.0, turret)
    disc(img, 14.5, 12.5, 2.2, rgb("a6c456"))
    disc(img, 17.5, 15.5, 1.4, rgb("3c4f1a"))  # hatch
    # barrel reaches the top edge so the facing is plain
    rect(img, 15, 1, 16, 10, rgb("3f521a"))
    rect(img, 15, 1, 15, 10, rgb("6f8f2c"))
    rect(img, 14, 0, 17, 2, rgb("2e3c12"))
    return outline(img)


def make_enemy_master():
    """The enemy tank: rust-red, boxy, angled hull, square turret set back, thick barrel."""
    img = new()
    track, track_lit = (46, 36, 32, 255), (92, 74, 64, 255)
    tread(img, 3, 9, 5, 28, track, track_lit)
    tread(img, 22, 28, 5, 28, track, track_lit)
    hull, hull_lit, hull_dim = rgb("a8401e"), rgb("d46a3a"), rgb("6e2812")
    polygon(img, [(8, 10), (12, 6), (20, 6), (24, 10), (24, 28), (8, 28)], hull)
    rect(img, 12, 6, 19, 7, hull_lit)
    rect(img, 8, 10, 8, 28, hull_lit)
    rect(img, 23, 10, 23, 28, hull_dim)
    rect(img, 9, 27, 22, 27, hull_dim)
    # black warning band across the rear deck
    rect(img, 9, 24, 22, 25, (30, 20, 18, 255))
    for x in range(9, 23, 4):
        rect(img, x, 24, x + 1, 25, (220, 180, 60, 255))
    # square turret, set back
    rect(img, 10, 12, 21, 22, (60, 20, 10, 255))
    rect(img, 11, 13, 20, 21, rgb("c0542a"))
    rect(img, 11, 13, 20, 13, hull_lit)
    rect(img, 11, 13, 11, 21, hull_lit)
    rect(img, 12, 18, 14, 20, (60, 20, 10, 255))  # hatch
    # thick, short-muzzled gun
    rect(img, 14, 1, 17, 12, rgb("4a1a0c"))
    rect(img, 15, 1, 15, 12, rgb("8a3418"))
    rect(img, 13, 0, 18, 2, (30, 14, 8, 255))
    return outline(img)


def make_smart_master():
    """The smart enemy: violet hover-tank, no tracks, four fan pods and a sensor dish."""
    img = new()
    pod, pod_glow = rgb("2a1c48"), rgb("58e0f0")
    for cx, cy in ((7.5, 8.5), (24.5, 8.5), (7.5, 24.5), (24.5, 24.5)):
        disc(img, cx, cy, 5.0, pod)
        ring(img, cx, cy, 4.2, pod_glow)
        disc(img, cx, cy, 1.3, rgb("9ff8ff"))
    body, body_lit, body_dim = rgb("7a48c8"), rgb("aa86ee"), rgb("4a2a86")
    polygon(img, [(16, 4), (26, 12), (26, 22), (16, 30), (6, 22), (6, 12)], body_dim)
    polygon(img, [(16, 5), (25, 12), (25, 21), (16, 28), (7, 21), (7, 12)], body)
    polygon(img, [(16, 5), (25, 12), (16, 12), (7, 12)], body_lit)
    # twin thin emitters
    rect(img, 12, 0, 12, 12, rgb("c8b8f0"))
    rect(img, 19, 0, 19, 12, rgb("c8b8f0"))
    rect(img, 12, 0, 12, 1, rgb("58e0f0"))
    rect(img, 19, 0, 19, 1, rgb("58e0f0"))
    rect(img, 12, 10, 19, 12, body_dim)
    # sensor dish
    disc(img, 16, 19, 5.2, rgb("d8d8e8"))
    disc(img, 16.6, 19.6, 3.8, rgb("a0a0bc"))
    ring(img, 16, 19, 2.6, rgb("e8e8f8"))
    disc(img, 16, 19, 1.3, rgb("ff4a8a"))
    return outline(img)


# ---------------------------------------------------------------- shells, smoke

SHELL_CORE = (255, 252, 220, 255)
SHELL_HOT = (255, 214, 80, 255)
SHELL_RIM = (200, 90, 20, 255)


def draw_shell(img, tip_y, trail=8, trail_alpha=1.0):
    """An up-flying shell with its nose at tip_y and a tapering trail below it."""
    for i in range(trail):
        y = tip_y + 7 + i
        f = 1 - i / float(trail)
        col = (255, int(140 + 100 * f), int(40 * f), int(230 * f * trail_alpha) + 25)
        blend_over(img, 16, y, col)
        if i < trail // 2:
            blend_over(img, 15, y, (255, 120, 30, int(150 * f * trail_alpha)))
            blend_over(img, 17, y, (255, 120, 30, int(150 * f * trail_alpha)))
    rect(img, 14, tip_y + 1, 17, tip_y + 6, SHELL_HOT)
    rect(img, 15, tip_y, 16, tip_y + 3, SHELL_CORE)
    for y in range(tip_y + 1, tip_y + 7):
        put(img, 13, y, SHELL_RIM)
        put(img, 18, y, SHELL_RIM)
    put(img, 14, tip_y, SHELL_RIM)
    put(img, 17, tip_y, SHELL_RIM)
    put(img, 15, tip_y - 1, SHELL_RIM)
    put(img, 16, tip_y - 1, SHELL_RIM)


def make_shell_master():
    img = new()
    draw_shell(img, 11, trail=10)
    return img


def puff(img, cx, cy, r, grey, alpha):
    for y in range(int(cy - r - 1), int(cy + r + 2)):
        for x in range(int(cx - r - 1), int(cx + r + 2)):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / r
            if d < 1:
                k = 1.15 - 0.35 * d - 0.2 * ((x - cx + y - cy) / (2 * r))
                blend_over(img, x, y, shade((grey, grey, grey, 255), k)[:3] + (int(alpha * (1 - d * d * 0.6)),))


def make_smoke_master():
    """Puffs left behind a shell flying up: the oldest, largest lowest."""
    img = new()
    for cx, cy, r, g, a in ((15, 25, 5.5, 120, 150), (17, 18, 4.5, 150, 180), (15.5, 12, 3.5, 175, 210),
                            (16.5, 7, 2.5, 200, 230)):
        puff(img, cx, cy, r, g, a)
    return img


# ---------------------------------------------------------------- fire and explosions

FIRE = [(255, 255, 236), (255, 236, 120), (255, 170, 40), (220, 80, 20), (120, 30, 10)]


def fire_colour(d):
    """Fire colour for a relative distance d from the centre (0 hot .. 1 edge)."""
    steps = (0.3, 0.5, 0.72, 0.9)
    for i, s in enumerate(steps):
        if d < s:
            return FIRE[i]
    return FIRE[4]


def fireball(img, cx, cy, r, seed, lumps=7, rough=0.22, squash=1.0):
    """A ragged ball of fire: its radius wobbles with the angle, fixed by the seed."""
    rnd = random.Random(seed)
    phases = [rnd.uniform(0, 6.283) for _ in range(3)]
    amps = [rnd.uniform(0.4, 1.0) for _ in range(3)]
    for y in range(int(cy - r * 1.4 - 2), int(cy + r * 1.4 + 3)):
        for x in range(int(cx - r * 1.4 - 2), int(cx + r * 1.4 + 3)):
            dx, dy = x + 0.5 - cx, (y + 0.5 - cy) / squash
            a = math.atan2(dy, dx)
            wob = sum(amps[i] * math.sin((i + 2) * a + phases[i]) for i in range(3)) / 3.0
            edge = r * (1 + rough * wob + rough * 0.4 * math.sin(lumps * a + phases[0]))
            d = math.hypot(dx, dy) / edge
            if d < 1:
                put(img, x, y, fire_colour(d + rnd.uniform(-0.05, 0.05)) + (255,))


def make_explosion(stage):
    img = new()
    rnd = random.Random(700 + stage)
    if stage == 0:
        fireball(img, 16, 16, 4.5, 1, rough=0.35)
        for a in range(8):  # a star of sparks
            ang = a * math.pi / 4 + 0.3
            for t in (6, 7):
                put(img, 16 + math.cos(ang) * t, 16 + math.sin(ang) * t, (255, 240, 150, 255))
    elif stage == 1:
        fireball(img, 16, 16, 8.5, 2, rough=0.3)
        for _ in range(12):
            ang, t = rnd.uniform(0, 6.283), rnd.uniform(10, 13)
            put(img, 16 + math.cos(ang) * t, 16 + math.sin(ang) * t, (255, 220, 90, 255))
    elif stage == 2:
        for cx, cy, r in ((10, 22, 5), (22, 23, 5), (23, 10, 4.5)):
            puff(img, cx, cy, r, 70, 235)
        fireball(img, 16, 15.5, 11.5, 3, rough=0.28)
        debris(img, rnd, 10, 12.5, 15)
    else:
        for cx, cy, r in ((8, 9, 6), (24, 8, 6), (7, 23, 6.5), (24, 24, 6.5), (16, 27, 5)):
            puff(img, cx, cy, r, 58, 240)
        fireball(img, 16, 16, 13.5, 4, rough=0.3, lumps=9)
        fireball(img, 15, 15, 5.5, 5, rough=0.4)
        debris(img, rnd, 16, 13.5, 15.5)
    return img


def debris(img, rnd, count, r0, r1):
    """Dark shards and bright sparks flung out past the fireball."""
    for i in range(count):
        ang, t = rnd.uniform(0, 6.283), rnd.uniform(r0, r1)
        x, y = 16 + math.cos(ang) * t, 16 + math.sin(ang) * t
        if i % 3 == 0:
            put(img, x, y, (255, 230, 120, 255))
        else:
            rect(img, x, y, x + 1, y, (40, 32, 28, 255))
            put(img, x, y + 1, (90, 70, 50, 255))


def make_fire_up(step):
    """Firing flash for a shot going up. Steps 0-5 lie on the cell in front of the shooter
    (the shooter's muzzle is at this cell's bottom edge); steps 6 and 7 lie on the next cell,
    where the shell flies on toward the top with its trail fading."""
    img = new()
    if step == 0:
        fireball(img, 16, 31, 4.5, 11, rough=0.3)
    elif step == 1:
        fireball(img, 16, 30, 8.5, 12, rough=0.3, squash=1.2)
        for x, y in ((8, 24), (24, 25), (12, 20), (21, 19)):
            put(img, x, y, (255, 240, 150, 255))
    elif step == 2:
        fireball(img, 16, 29, 12, 13, rough=0.28, squash=1.1)
        draw_shell(img, 16, trail=0)
    elif step == 3:
        puff(img, 10, 29, 5, 120, 200)
        puff(img, 22, 29, 5, 120, 200)
        fireball(img, 16, 30, 8.5, 14, rough=0.3)
        flame(img, 15, 30)
        draw_shell(img, 10, trail=0)
    elif step == 4:
        puff(img, 9, 28, 5, 140, 170)
        puff(img, 23, 28, 5, 140, 170)
        puff(img, 16, 30, 5.5, 125, 190)
        fireball(img, 16, 31, 4, 15, rough=0.3)
        flame(img, 7, 28)
        draw_shell(img, 2, trail=0)
    elif step == 5:
        puff(img, 8, 27, 5.5, 160, 120)
        puff(img, 24, 27, 5.5, 160, 120)
        puff(img, 16, 29, 6, 150, 140)
        flame(img, 0, 22, fade=0.8)
    elif step == 6:
        puff(img, 16, 30, 4, 180, 90)
        flame(img, 10, 32, fade=0.75)
        draw_shell(img, 14, trail=0)
    else:
        puff(img, 16, 31, 3, 190, 50)
        draw_shell(img, 11, trail=12, trail_alpha=0.8)
    return img


def flame(img, y0, y1, fade=1.0):
    """The streak of flame the shell drags behind it, brightest near the shell."""
    for y in range(y0, y1):
        f = 1 - (y - y0) / float(max(1, y1 - y0))
        a = int(255 * fade * (0.35 + 0.65 * f))
        blend_over(img, 16, y, (255, int(170 + 80 * f), int(60 * f), a))
        blend_over(img, 15, y, (255, 140, 30, int(a * 0.7)))
        if f > 0.5:
            blend_over(img, 17, y, (255, 140, 30, int(a * 0.5)))


# ---------------------------------------------------------------- level badge, banners

PLATE = (28, 30, 36, 255)
PLATE_EDGE = (150, 156, 170, 255)
LABEL = (210, 214, 222, 255)
NUMBER = (255, 206, 64, 255)


def make_level_label():
    """Left half of the badge: open on its right side, where the number joins it."""
    img = new(64, 32, PLATE)
    rect(img, 0, 0, 63, 1, PLATE_EDGE)
    rect(img, 0, 30, 63, 31, PLATE_EDGE)
    rect(img, 0, 0, 1, 31, PLATE_EDGE)
    rect(img, 2, 2, 63, 2, (52, 56, 66, 255))
    draw_text(img, 4, 9, "LEVEL", LABEL, 2, 2, shadow=(0, 0, 0, 255))
    return img


def make_level_number(n):
    img = new(32, 32, PLATE)
    rect(img, 0, 0, 31, 1, PLATE_EDGE)
    rect(img, 0, 30, 31, 31, PLATE_EDGE)
    rect(img, 30, 0, 31, 31, PLATE_EDGE)
    rect(img, 0, 2, 29, 2, (52, 56, 66, 255))
    text = str(n)
    w = text_width(text, 2)
    draw_text(img, (30 - w) // 2 + 1, 6, text, NUMBER, 2, 3, shadow=(0, 0, 0, 255))
    return img


def make_banner(big, small, edge, glow):
    """A solid plate with a double border and large text; 320 x 96 fits at (288, 192)."""
    w, h = 320, 96
    img = new(w, h, (20, 22, 28, 255))
    rect(img, 0, 0, w - 1, h - 1, (0, 0, 0, 255))
    rect(img, 2, 2, w - 3, h - 3, edge)
    rect(img, 5, 5, w - 6, h - 6, (0, 0, 0, 255))
    rect(img, 7, 7, w - 8, h - 8, (24, 26, 34, 255))
    # darker band behind the main line keeps it readable
    rect(img, 7, 13, w - 8, 57, (34, 36, 46, 255))
    bw = text_width(big, 5)
    draw_text_outlined(img, (w - bw) // 2, 18, big, glow, (0, 0, 0, 255), 5, shadow=shade(edge, 0.5))
    sw = text_width(small, 3)
    draw_text(img, (w - sw) // 2, 66, small, (226, 228, 236, 255), 3, shadow=(0, 0, 0, 255))
    for x, y in ((10, 10), (w - 13, 10), (10, h - 13), (w - 13, h - 13)):  # rivets
        rect(img, x, y, x + 2, y + 2, shade(edge, 0.8))
    return img


# ---------------------------------------------------------------- title screen

def paste_scaled(dst, src, x, y, k):
    big = src.resize((src.width * k, src.height * k), Image.NEAREST)
    dst.alpha_composite(big, (x, y))


def make_splash(tiles, vehicles, shells, fire, blasts):
    rnd = random.Random(2024)
    field = new(640, 480)
    # the battlefield, drawn with the game's own tiles at twice their size
    for r in range(8):
        for c in range(10):
            v = rnd.randint(0, 9)
            tile = tiles[4] if v == 2 else tiles[min(v, 4)]
            paste_scaled(field, tile, c * 64, r * 64 - 32, 2)
    for c, r in ((0, 5), (1, 5), (8, 4), (9, 4), (8, 7), (2, 7)):
        paste_scaled(field, tiles[2], c * 64, r * 64 - 32, 2)
    # the skirmish: the player's tank fires at an enemy column across the field
    paste_scaled(field, vehicles["tank"]["right"], 96, 288, 2)
    paste_scaled(field, fire["right"][3], 160, 288, 2)
    paste_scaled(field, shells["right"], 288, 288, 2)
    paste_scaled(field, vehicles["enemy tank"]["left"], 416, 288, 2)
    paste_scaled(field, vehicles["enemy tank"]["down"], 480, 160, 2)
    paste_scaled(field, blasts[3], 568, 364, 2)
    paste_scaled(field, vehicles["enemy smart"]["left"], 544, 288, 2)
    paste_scaled(field, vehicles["enemy tank"]["right"], 288, 160, 2)
    paste_scaled(field, fire["right"][1], 352, 160, 2)
    # a dark sky band for the name, fading into the field
    for y in range(0, 150):
        a = 235 if y < 118 else int(235 * (150 - y) / 32.0)
        for x in range(640):
            blend_over(field, x, y, (14, 16, 24, a))
    name = "KESTROW"
    nw = text_width(name, 12)
    draw_text_outlined(field, (640 - nw) // 2, 14, name, (255, 196, 52, 255), (50, 16, 0, 255), 12,
                       shadow=(150, 56, 12, 255), drop=6)
    # the letters shade from pale gold at the top to orange at the foot, like polished brass
    for y in range(14, 14 + 7 * 12):
        k = (y - 14) / 84.0
        tone = (255, int(236 - 90 * k), int(140 - 120 * k), 255)
        for x in range((640 - nw) // 2, (640 + nw) // 2):
            if field.getpixel((x, y))[:3] == (255, 196, 52):
                field.putpixel((x, y), tone)
    sub = "A TURN-BASED TANK BATTLE"
    draw_text(field, (640 - text_width(sub, 2)) // 2, 112, sub, (200, 206, 220, 255), 2, shadow=(0, 0, 0, 255))
    draw_menu(field)
    return field.convert("RGB")


def key_width(key):
    return max(24, text_width(key, 2) + 10)


def draw_key(img, kx, ky, key, what):
    """A key cap with the key's name on it and what the key does beside it."""
    kw = key_width(key)
    rect(img, kx, ky, kx + kw - 1, ky + 25, (0, 0, 0, 255))
    rect(img, kx + 1, ky + 1, kx + kw - 2, ky + 22, (220, 222, 228, 255))
    rect(img, kx + 1, ky + 21, kx + kw - 2, ky + 24, (130, 134, 146, 255))
    draw_text(img, kx + (kw - text_width(key, 2)) // 2, ky + 5, key, (20, 22, 28, 255), 2)
    draw_text(img, kx + kw + 8, ky + 6, what, (255, 206, 64, 255), 2, shadow=(0, 0, 0, 255))


def draw_menu(img):
    """What the keys do: the title screen answers P, C and Q, and M (sound off and on) counts
    anywhere; Escape counts only in play, where it ends the game, and the program too when it is
    still down as the game ends. The keys of the first row are spread to the box's width."""
    keys = (("P", "PLAY"), ("C", "MANUAL"), ("M", "SOUND"), ("Q", "QUIT"))
    escape = ("ESC", "IN PLAY: END GAME. HELD: QUIT")
    width = lambda key, what: key_width(key) + 8 + text_width(what, 2)
    row = sum(width(key, what) for key, what in keys)
    w, h = max(row + 24 * (len(keys) - 1), width(*escape)) + 28, 100
    x0, y0 = (640 - w) // 2, 372
    rect(img, x0, y0, x0 + w - 1, y0 + h - 1, (0, 0, 0, 255))
    rect(img, x0 + 2, y0 + 2, x0 + w - 3, y0 + h - 3, (150, 156, 170, 255))
    rect(img, x0 + 4, y0 + 4, x0 + w - 5, y0 + h - 5, (24, 26, 34, 255))
    gap = (w - 28 - row) / (len(keys) - 1)
    x = x0 + 14
    for key, what in keys:
        draw_key(img, round(x), y0 + 16, key, what)
        x += width(key, what) + gap
    draw_key(img, x0 + 14, y0 + 58, *escape)


# ---------------------------------------------------------------- writing

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def save(img, rel):
    """Writes the picture as an 8-bit RGB or RGBA PNG with every row unfiltered. Flat-coloured
    pixel art compresses smaller that way than with the filters an encoder picks by guess, and a
    row with no filter is the cheapest for the game's decoder to read back."""
    path = os.path.join(IMAGES, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    colour = {"RGB": 2, "RGBA": 6}[img.mode]
    width, height = img.size
    stride = width * len(img.mode)
    pixels = img.tobytes()
    rows = b"".join(b"\0" + pixels[y * stride:(y + 1) * stride] for y in range(height))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)))
        out.write(png_chunk(b"IDAT", zlib.compress(rows, 9)))
        out.write(png_chunk(b"IEND", b""))


def main():
    tiles = [make_ground0(), make_ground1(), make_ground2(), make_ground3(), make_ground4()]
    for i, t in enumerate(tiles):
        save(t.convert("RGB"), "ground/ground%d.png" % i)

    blasts = [make_explosion(s) for s in range(4)]
    for i, b in enumerate(blasts):
        save(b, "other/explosion%d.png" % i)
    save(make_banner("VICTORY", "LEVEL CLEAR", (214, 170, 40, 255), (255, 214, 72, 255)), "other/win.png")
    save(make_banner("GAME OVER", "TANK LOST", (196, 48, 36, 255), (255, 92, 70, 255)), "other/lose.png")

    fire = {d: [] for d in ("up", "down", "left", "right")}
    for step in range(8):
        for d, img in facings(make_fire_up(step)).items():
            fire[d].append(img)
            save(img, "shell/fire shell %s/fireshell%s%d.png" % (d, d, step))

    shells = facings(make_shell_master())
    for d, img in shells.items():
        save(img, "shell/shell%s.png" % d)
    for d, img in facings(make_smoke_master()).items():
        save(img, "shell/smoke%s.png" % d)

    vehicles = {
        "enemy tank": facings(make_enemy_master()),
        "tank": facings(make_player_master()),
        "enemy smart": facings(make_smart_master()),
    }
    prefix = {"enemy tank": "enemytank", "tank": "tank", "enemy smart": "enemysmart"}
    for kind, views in vehicles.items():
        for d, img in views.items():
            save(img, "%s/%s%s.png" % (kind, prefix[kind], d))

    save(make_level_label(), "other/level.png")
    for n in range(1, 16):
        save(make_level_number(n), "other/num%d.png" % n)
    save(make_splash(tiles, vehicles, shells, fire, blasts), "other/splash.png")


if __name__ == "__main__":
    main()
