#!/usr/bin/python3
"""make_icon.py -- makes the desktop, web app and Windows icons from the game's pictures into packaging/icons/.

Run from anywhere with Debian's Python (it needs python3-pil), after changing the art:
    /usr/bin/python3 tools/make_icon.py
The icon is the player's tank on a ground cell, one 32 x 32 badge scaled up by whole pixels so
it stays as crisp as the game draws it. The desktop takes 32 to 128; the browser's installed page
takes 192 and 512. Kestrow.exe carries kestrow.ico, which holds the sizes Windows shows (16, 24,
32, 48 and 256): those that are no whole multiple of 32 are scaled by averaging, as nearest
pixels would give rows of uneven height.
"""

import os

from PIL import Image

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SIZES = (32, 64, 128, 192, 512)
WINDOWS_SIZES = (16, 24, 32, 48, 256)


def badge():
    ground = Image.open(os.path.join(ROOT, "images", "ground", "ground0.png")).convert("RGBA")
    tank = Image.open(os.path.join(ROOT, "images", "tank", "tankup.png")).convert("RGBA")
    return Image.alpha_composite(ground, tank)


def main():
    small = badge()
    out = os.path.join(ROOT, "packaging", "icons")
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        icon = small.resize((size, size), Image.NEAREST)
        icon.save(os.path.join(out, "kestrow-%d.png" % size), optimize=True)
    # The largest first: the others go along as pictures of their own sizes.
    frames = [small.resize((size, size), Image.NEAREST if size % 32 == 0 else Image.BOX)
              for size in sorted(WINDOWS_SIZES, reverse=True)]
    frames[0].save(os.path.join(out, "kestrow.ico"), sizes=[f.size for f in frames],
                   append_images=frames[1:])


if __name__ == "__main__":
    main()
