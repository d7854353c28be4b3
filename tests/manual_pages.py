#!/usr/bin/python3
"""manual_pages.py -- every option and key a program's --help prints is in its manual page and in man.html

Usage: manual_pages.py <kestrow-linux> <kestrow-replay> <source dir>
The game's --help against packaging/kestrow.6.in, kestrow-replay's against kestrow-replay.6.in,
each rendered by man: an option must be a term of the page's OPTIONS, a key a term of its KEYS.
In man.html an option must be inside <code> (kestrow-replay's beside the program's name), a key
inside <kbd> (Alt+Enter as <kbd>Alt</kbd>+<kbd>Enter</kbd>, the arrows as the four arrows).
"""

import html.parser
import os
import re
import subprocess
import sys

# What --help calls a key and the names the pages give it: the man page's terms, man.html's <kbd>.
KEY_NAMES = {"arrows": (["Left", "Up", "Right", "Down"], ["\u2190", "\u2191", "\u2192", "\u2193"])}
OPTION = re.compile(r"(?<![\w-])(--[a-z]+|-h)(?![\w-])")
KEY = re.compile(r"\b([A-Z]|F[0-9]+|Space|Esc|Alt\+Enter|arrows)\b")


def help_text(program):
    done = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30,
                          env=dict(os.environ, DISPLAY="", WAYLAND_DISPLAY=""))
    if done.returncode != 0 or not done.stdout:
        sys.exit("FAIL: %s --help ended with %d and printed %r" % (program, done.returncode,
                                                                  done.stdout))
    return done.stdout


def options_and_keys(text):
    """The options anywhere in the text; the keys on its lines that are neither the usage line
    nor an option's."""
    keys = []
    for line in text.splitlines():
        if not line.startswith("usage:") and not line.startswith("  "):
            keys += KEY.findall(line)
    return sorted(set(OPTION.findall(text))), sorted(set(keys))


def page_terms(page):
    """The terms of each section of a manual page as man renders it: the lines indented by seven
    columns, the term's own indent."""
    done = subprocess.run(["man", "-l", page], capture_output=True, text=True, timeout=30,
                          env=dict(os.environ, LC_ALL="C", LANG="C", MANWIDTH="200"))
    if done.returncode != 0:
        sys.exit("FAIL: man cannot render %s: %s" % (page, done.stderr))
    sections, section = {}, None
    for line in re.sub(".\b", "", done.stdout).splitlines():
        if re.match(r"^[A-Z][A-Z ]+$", line):
            section = line
        elif section and re.match(r"^ {7}\S", line):
            sections.setdefault(section, []).append(line.strip())
    return sections


class Manual(html.parser.HTMLParser):
    """man.html's <code> texts, and its text with every <kbd> shown as [KEY]."""

    def __init__(self):
        super().__init__()
        self.codes, self.text, self.inside = [], "", None

    def handle_starttag(self, tag, attrs):
        if tag in ("code", "kbd"):
            self.inside = tag
            self.text += "[" if tag == "kbd" else ""
            if tag == "code":
                self.codes.append("")

    def handle_endtag(self, tag):
        if tag == self.inside:
            self.text += "]" if tag == "kbd" else ""
            self.inside = None

    def handle_data(self, data):
        self.text += data
        if self.inside == "code":
            self.codes[-1] += data


def main():
    game, replay, source = sys.argv[1:4]
    manual = Manual()
    manual.feed(open(os.path.join(source, "man.html"), encoding="utf-8").read())
    faults = []
    for program, name in ((game, "kestrow"), (replay, "kestrow-replay")):
        options, keys = options_and_keys(help_text(program))
        if not options:
            faults.append("%s --help names no option" % name)
        page = os.path.join(source, "packaging", name + ".6.in")
        sections = page_terms(page)
        option_terms = " ".join(sections.get("OPTIONS", []))
        key_terms = set()
        for term in sections.get("KEYS", []):
            key_terms.update(re.split(r",\s*|\s+/\s+|\s+", term))
        for option in options:
            if option not in OPTION.findall(option_terms):
                faults.append("%s: %s is no term of OPTIONS" % (name + ".6", option))
            if not any(option in OPTION.findall(code) and
                       (name == "kestrow" or name in code) for code in manual.codes):
                faults.append("man.html: no <code> holds %s%s" %
                              ("" if name == "kestrow" else name + " ", option))
        for key in keys:
            if key in KEY_NAMES:
                in_page, shown = KEY_NAMES[key]
                in_html = ["[%s]" % arrow for arrow in shown]
            else:
                in_page, in_html = [key], ["+".join("[%s]" % part for part in key.split("+"))]
            missing = [term for term in in_page if term not in key_terms]
            if missing:
                faults.append("%s: the key %s is no term of KEYS (%s)" %
                              (name + ".6", key, ", ".join(missing)))
            if not all(kbd in manual.text for kbd in in_html):
                faults.append("man.html: the key %s is not shown as %s" % (key, " ".join(in_html)))
        print("%s --help: options %s; keys %s" % (name, " ".join(options), " ".join(keys) or "none"))
    if faults:
        sys.exit("FAIL:\n" + "\n".join(faults))
    print("ok: every option and key --help prints is in the manual pages and man.html")


if __name__ == "__main__":
    main()
