#!/usr/bin/env python3
"""The five colours a page paints in headless Chromium: its background, its
text, and its link, visited link and active link.

The page's folder is copied to a scratch folder that a loopback server
serves, and probes are put into the copy of the page, never into the page:
a span for the text and a link for each state, each an empty box whose
border is currentcolor (which follows :visited, where getComputedStyle does
not tell), moved to be children of the body and fixed in the viewport's
bottom corner. The visited probe links to the page itself (href="", the one
link Chromium counts as visited without a click from the page), and a like
link, painted in a colour of our own only once visited, says when the
renderer knows so. The active probe is held down with the mouse. The
background is read inside the body's box once everything but the probes is
made invisible, so the body's own background shows, or the canvas's.

page_colours.py FOLDER PAGE          prints {"background": "#RRGGBB", ...}
page_colours.py --manifest PAGES.TXT prints a line per page of the manifest
Exit status 0, or 2 on a fault.
"""

import argparse
import contextlib
import json
import os
import shutil
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_pages import run, served_chromium  # noqa: E402
from probing import LOOPBACK_ONLY, centre, held_down, pixel  # noqa: E402

SLOTS = ("background", "text", "link", "visited", "active")

PROBE_IDS = ("tintwell-probe-text", "tintwell-probe-link", "tintwell-probe-visited", "tintwell-probe-active",
             "tintwell-probe-calibration")

# The page's rules may style spans and links in any way but their colour.
BOX = ("position: fixed !important; bottom: 8px !important; right: {right}px !important;"
       " top: auto !important; left: auto !important; display: block !important;"
       " width: 0 !important; height: 0 !important; margin: 0 !important; padding: 0 !important;"
       " border: 24px solid !important; box-sizing: content-box !important; background: none !important;"
       " z-index: 2147483647 !important; opacity: 1 !important; visibility: visible !important;"
       " transform: none !important; filter: none !important; outline: none !important;"
       " box-shadow: none !important; float: none !important; mix-blend-mode: normal !important")

CALIBRATION = ("<style>a#tintwell-probe-calibration:link { color: #040506 !important }"
               " a#tintwell-probe-calibration:visited { color: #010203 !important }</style>")

# Moves the probes under the body (a page may leave elements open where they
# went in), hides everything else, and gives the point where the body's
# background shows: inside its box, within the viewport.
ARRANGE = """(() => {
  const ids = %s;
  const probes = ids.map(id => document.getElementById(id));
  if (!document.body || probes.some(p => !p)) return null;
  for (const p of probes) document.body.appendChild(p);
  for (const e of document.body.querySelectorAll('*'))
    if (!ids.includes(e.id)) e.style.setProperty('visibility', 'hidden', 'important');
  const r = document.body.getBoundingClientRect();
  const inside = (v, low, high) => Math.min(Math.max(v, low), high);
  const w = innerWidth, h = innerHeight;
  if (r.width < 1 || r.height < 1 || r.right < 2 || r.bottom < 2 || r.left > w - 3 || r.top > h - 70)
    return [2, 2];
  return [inside(Math.floor(r.left) + 2, 2, w - 3), inside(Math.floor(r.top) + 2, 2, h - 70)];
})()""" % json.dumps(list(PROBE_IDS))


def probes():
    # Links that no page is at stay unvisited; the active one is never followed.
    # Chromium counts a link to the page itself as visited only when its
    # address is empty, not when it is spelled out.
    hrefs = (None, "/tintwell-never-visited.html", "", "/tintwell-never-held.html", "")
    parts = [CALIBRATION]
    for n, (probe, href) in enumerate(zip(PROBE_IDS, hrefs)):
        style = BOX.format(right=8 + 56 * n)
        if href is None:
            parts.append(f'<span id="{probe}" style="{style}"></span>')
        else:
            parts.append(f'<a id="{probe}" href="{href}" style="{style}"></a>')
    return "".join(parts).encode("ascii")


def with_probes(page):
    """The page's bytes with the probes just before its last </body>, or at
    its end; ASCII, so they read the same in any of the pages' encodings."""
    at = page.lower().rfind(b"</body")
    inserted = probes()
    return page + inserted if at < 0 else page[:at] + inserted + page[at:]


def not_links(folder, names):
    """Symbolic links are not copied: the server would follow them out."""
    return [name for name in names if os.path.islink(os.path.join(folder, name))]


class Painter:
    """One headless Chromium and a loopback server over a scratch folder, for
    as many pages as asked."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.site = os.path.join(scratch, "site")
        self.pages = 0
        self.stack = contextlib.ExitStack()

    def __enter__(self):
        os.makedirs(self.site, exist_ok=True)
        self.tools, self.base = self.stack.enter_context(served_chromium(self.site, self.scratch, LOOPBACK_ONLY))
        return self

    def __exit__(self, *exc):
        return self.stack.__exit__(*exc)

    def colours(self, folder, page):
        """{"background": "#RRGGBB", "text": …, "link": …, "visited": …, "active": …}
        of `page` (a path relative to `folder`) as Chromium paints it."""
        self.pages += 1
        copy = os.path.join(self.site, str(self.pages))
        shutil.copytree(folder, copy, ignore=not_links)
        address = self.base + f"{self.pages}/" + urllib.parse.quote(page.replace(os.sep, "/"))
        with open(os.path.join(folder, page), "rb") as f:
            original = f.read()
        with open(os.path.join(copy, page), "wb") as f:
            f.write(with_probes(original))
        try:
            return self._painted(address)
        finally:
            shutil.rmtree(copy, ignore_errors=True)

    def _painted(self, address):
        tools = self.tools
        tools.navigate(address)
        where = tools.call("Runtime.evaluate", returnByValue=True, expression=ARRANGE)["result"].get("value")
        if where is None:
            raise RuntimeError(f"{address}: the probes are not in the page's body")
        tools.call("Runtime.evaluate", awaitPromise=True, expression=(
            "new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)))"))
        calibration = centre(tools, PROBE_IDS[4])
        deadline = time.monotonic() + 10
        while pixel(tools, *calibration) != "010203":
            if time.monotonic() > deadline:
                raise RuntimeError(f"{address}: the visited link was never painted as visited"
                                   " (does a <base> send href=\"\" elsewhere?)")
            time.sleep(0.05)
        with held_down(tools, PROBE_IDS[3]):
            found = [pixel(tools, *where)] + [pixel(tools, *centre(tools, probe)) for probe in PROBE_IDS[:4]]
        return {slot: "#" + value.upper() for slot, value in zip(SLOTS, found)}


def manifest(path):
    """(folder, page relative to it, label) of each line of a pages.txt: its
    paths are relative to the folder above the manifest's, and a page's
    folder is the first two parts of its path."""
    root = os.path.dirname(os.path.dirname(os.path.abspath(path)))
    entries = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            where, _, label = line.partition(" ")
            parts = where.split("/")
            if len(parts) < 3 or ".." in parts:
                raise RuntimeError(f"{path}: {where} is not FOLDER/NAME/PAGE")
            entries.append((os.path.join(root, *parts[:2]), "/".join(parts[2:]), label.strip(), where))
    return entries


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder", nargs="?")
    parser.add_argument("page", nargs="?")
    parser.add_argument("--manifest")
    parser.add_argument("--out", help="a folder for the scratch copies and Chromium's profile")
    args = parser.parse_args()
    if bool(args.manifest) == bool(args.folder and args.page):
        parser.error("give FOLDER PAGE or --manifest PAGES.TXT")

    with contextlib.ExitStack() as stack:
        out = args.out or stack.enter_context(tempfile.TemporaryDirectory(prefix="tintwell-colours-"))
        os.makedirs(out, exist_ok=True)
        with Painter(out) as painter:
            if args.manifest:
                for folder, page, _, where in manifest(args.manifest):
                    print(where, json.dumps(painter.colours(folder, page)), flush=True)
            else:
                print(json.dumps(painter.colours(args.folder, args.page)))
    return 0


if __name__ == "__main__":
    run(main, "page_colours.py")
