#!/usr/bin/env python3
"""What a tab of the live view shows is what the page shows once its colours
are written and it is loaded afresh, pixel for pixel, after each kind of
change in the real main window.

For each page: the window (live_window_host, offscreen) opens it and copies
its live address; a headless Chromium tab shows that address, is scrolled,
and has text typed into a form field where the page has one. Then for each
change (a key on a bar, a bar set, a 256-step drag, a swatch, a paste, a
drop, undo, redo, nearest readable, a screen pick) the tab is waited on until
the new colours are applied and no transition runs, and screenshot, plain
and with the mouse held on a link; the window writes the colours into the
page, a copy of the written site folder is loaded in a second tab from a
plain loopback server, brought to the same scroll position and form text,
and screenshot the same way. The sample page (no page opened) is compared
with a copy of what the live server serves at that moment, loaded without
the live script. The live tab must keep its scroll position, its form text
and its own state throughout: it is never reloaded.

live_matches_written.py --host PROGRAM --pages TESTS/PAGES --out DIR [--only NAME]
Exit status 0 when all holds, 1 when something does not, 2 on a fault.
"""

import argparse
import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
from compare_pages import (DevTools, chosen_port, chromium_state, decode_png, devtools_address, run,  # noqa: E402
                           start_chromium)
from probing import LOOPBACK_ONLY  # noqa: E402

VARIABLES = ["--tintwell-bg", "--tintwell-text", "--tintwell-link", "--tintwell-vlink", "--tintwell-alink"]
TYPED = "typed into the live tab"

# Links that are never visited, one to the page itself (visited: href=""),
# and one held down; a form field; enough height to scroll.
LINKS = """<p><a href="never-visited.html">A link</a> and <a href="">a visited link</a>
and <a href="never-held.html">an active link</a>.</p>
<form><input type="text" name="field"></form>"""
# The links and the field are still in view once the tab is scrolled.
SPACE = '<div style="height: 200px"></div>'
TALL = '<div style="height: 1600px"></div><p>The end.</p>'

OWN_PAGES = {
    # Colours from the BODY tag's attributes alone.
    "body-attributes": {
        "index.html": f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Attributes</title></head>
<body bgcolor="#FFFFF0" text="#202020" link="#0000C0" vlink="#600080" alink="#C00000">
<h1>Attributes only</h1>{SPACE}{LINKS}{TALL}</body></html>
"""},
    # :root custom properties in a sheet in a subfolder.
    "root-variables": {
        "index.html": f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Variables</title>
<link rel="stylesheet" href="styles/site.css"></head>
<body><h1>Custom properties</h1>{SPACE}{LINKS}{TALL}</body></html>
""",
        "styles/site.css": """:root {
  --paper: #F4F1EA;
  --ink: #1B1B1B;
  --accent: #1F5FAF;
  --seen: #7A3F9D;
  --pressed: #D03030;
}
body { background-color: var(--paper); color: var(--ink); font-family: serif; }
a:link { color: var(--accent); }
a:visited { color: var(--seen); }
a:active { color: var(--pressed); }
"""},
    # One rule decides the link, visited and active colours; the changes part them.
    "shared-place": {
        "index.html": """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Shared</title>
<style>
body { background: #FFFFFF; color: #333333; }
a { color: #0066CC; text-decoration: underline; }
h1 { font-weight: normal; }
</style></head>
<body><h1>One rule for every link</h1>""" + SPACE + LINKS + TALL + """</body></html>
"""},
}

# Real pages of the corpus: (folder under tests/pages, page in it).
CORPUS = [
    ("corpus/libxml2-intro", "intro.html"),
    ("corpus/sphinx-support", "support.html"),
    ("corpus/glib-gio-unix-support", "gio/unix-support.html"),
    ("corpus/structlog-license", "license.html"),
    ("own/cascade", "index.html"),
]

# Each change, in turn; an option click only chooses what the next change edits.
STEPS = [
    "key RedScroll Left",
    "bar BlueScroll 200",
    "option optTXTColor",
    "drag GreenScroll 0 255",
    "option optNewLink",
    "swatch 5",
    'paste <body bgcolor="#FDF6E3" text="#073642" link="#268BD2" vlink="#6C71C4" alink="#DC322F">',
    'drop <body bgcolor="#102030" text="#E0E0C0" link="#FFB000" vlink="#40C0FF" alink="#FF4080">',
    "undo",
    "redo",
    "option optVisited",
    "pick 203040",
    "readable",
    "option optActive",
    "pick FF00FF",
    "option optBGColor",
    "drag RedScroll 255 0",
]


class Host:
    """The real main window behind its commands."""

    def __init__(self, program, page):
        argv = [program] + ([page] if page else [])
        self.process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        first = self.process.stdout.readline().split()
        if len(first) != 2 or not first[0].startswith("http://127.0.0.1:"):
            raise RuntimeError(f"the window gave no address: {first!r}")
        self.address, self.colours = first[0], first[1].split(",")

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().split(" ", 1)
        if answer[0] != "done":
            raise RuntimeError(f"{line}: {' '.join(answer).strip() or 'the window ended'}")
        self.colours = answer[1].strip().split(",")
        return self.colours

    def close(self):
        self.process.stdin.close()
        self.process.wait(30)


def evaluate(tools, expression, awaited=False):
    result = tools.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=awaited)
    if "exceptionDetails" in result:
        raise RuntimeError(f"{expression[:60]}…: {result['exceptionDetails'].get('text')}")
    return result["result"].get("value")


def wait_until(tools, expression, bound=10):
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        if evaluate(tools, expression):
            return True
        time.sleep(0.02)
    return False


def frames(tools, n=2):
    evaluate(tools, "new Promise(done => { let n = %d; const next = () => --n ? requestAnimationFrame(next) : done(true);"
                    " requestAnimationFrame(next); })" % n, awaited=True)


def applied(colours):
    """True once the live script has applied these colours and nothing is
    still in transition towards them."""
    return ("(want => { const s = document.documentElement.style;"
            f" return want.every((v, i) => s.getPropertyValue({json.dumps(VARIABLES)}[i]).trim().toUpperCase() === v)"
            " && document.getAnimations().every(a => a.playState !== 'running'); })"
            f"({json.dumps([c.upper() for c in colours])})")


# The page's first link and its first text field within the viewport once
# scrolled, by their index, so that the same ones are found in the copy.
FIND = """(() => {
  const within = e => { const r = e.getBoundingClientRect();
    return r.width > 2 && r.height > 2 && r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth; };
  const links = Array.from(document.links);
  const fields = Array.from(document.querySelectorAll('input[type=text], input:not([type]), textarea'));
  return {link: links.findIndex(within), field: fields.findIndex(within)};
})()"""


def arrange(tools, scroll, field, typed=True):
    """The tab scrolled to `scroll`, with text typed into field `field`."""
    # At once: a page's own smooth scrolling would still be under way at the picture.
    evaluate(tools, f"window.scrollTo({{top: {scroll}, left: 0, behavior: 'instant'}}); true")
    if field >= 0:
        evaluate(tools, "document.querySelectorAll('input[type=text], input:not([type]), textarea')"
                        f"[{field}].focus(); true")
        if typed:
            tools.call("Input.insertText", text=TYPED)
        else:
            evaluate(tools, "document.activeElement.value = %s; true" % json.dumps(TYPED))
    # No caret, no focus ring and no hover in either picture.
    evaluate(tools, "document.activeElement && document.activeElement.blur(); true")
    tools.call("Input.dispatchMouseEvent", type="mouseMoved", x=1, y=1)


def pictures(tools, link):
    """The viewport plain, and with the mouse held down on link `link`."""
    tools.call("Input.dispatchMouseEvent", type="mouseMoved", x=1, y=1)
    frames(tools)
    plain = base64.b64decode(tools.call("Page.captureScreenshot", format="png")["data"])
    if link < 0:
        return plain, None
    x, y = evaluate(tools, f"(r => [r.left + r.width / 2, r.top + r.height / 2])"
                           f"(document.links[{link}].getBoundingClientRect())")
    tools.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
    tools.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left", clickCount=1)
    try:
        frames(tools)
        held = base64.b64decode(tools.call("Page.captureScreenshot", format="png")["data"])
    finally:
        # Released away from the link, so that it is no click and nothing navigates.
        tools.call("Input.dispatchMouseEvent", type="mouseMoved", x=1, y=1)
        tools.call("Input.dispatchMouseEvent", type="mouseReleased", x=1, y=1, button="left", clickCount=1)
        evaluate(tools, "document.activeElement && document.activeElement.blur(); true")
    return plain, held


def differing(a, b):
    """How many pixels differ between two PNGs (-1: not the same size)."""
    if a == b:
        return 0
    wa, ha, ra = decode_png(a)
    wb, hb, rb = decode_png(b)
    if (wa, ha) != (wb, hb):
        return -1
    return sum(1 for y in range(ha) if ra[y] != rb[y] for x in range(wa) if ra[y][3 * x:3 * x + 3] != rb[y][3 * x:3 * x + 3])


class Static:
    """A plain loopback server over a folder: the written page as the web serves it."""

    def __init__(self, root):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

        self.root = root
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=root))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}/"
        self.copies = 0

    def close(self):
        self.server.shutdown()


class Case:
    def __init__(self, name, site, page):
        self.name, self.site, self.page = name, site, page  # site None: the sample page


def own_cases(out):
    cases = []
    for name, files in OWN_PAGES.items():
        site = os.path.join(out, "sites", name)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(site, path)), exist_ok=True)
            with open(os.path.join(site, path), "w", encoding="utf-8") as f:
                f.write(text)
        cases.append(Case(name, site, "index.html"))
    return cases


def corpus_cases(pages, out):
    cases = []
    for folder, page in CORPUS:
        site = os.path.join(out, "sites", folder.replace("/", "-"))
        shutil.copytree(os.path.join(pages, folder), site, symlinks=False,
                        ignore=lambda where, names: [n for n in names if os.path.islink(os.path.join(where, n))])
        cases.append(Case(folder, site, page))
    return cases


def check_case(case, host_program, live, second, static, out, failures):
    host = Host(host_program, os.path.join(case.site, case.page) if case.site else None)
    shots = os.path.join(out, "shots", case.name.replace("/", "-"))
    os.makedirs(shots, exist_ok=True)
    compared = 0
    try:
        live.navigate(host.address)
        if not wait_until(live, applied(host.colours)):
            failures.append(f"{case.name}: the tab never showed the first colours {host.colours}")
            return
        found = evaluate(live, FIND)
        evaluate(live, "window.tintwellKept = 'the same tab'; true")
        scroll = evaluate(live, "Math.max(0, Math.min(120, document.documentElement.scrollHeight - innerHeight))")
        arrange(live, scroll, -1)
        found = evaluate(live, FIND)  # what is in view once scrolled
        arrange(live, scroll, found["field"])
        for step in STEPS:
            colours = host.command(step)
            if step.startswith("option "):
                continue
            if not wait_until(live, applied(colours)):
                failures.append(f"{case.name}: after '{step}' the tab did not get {colours}")
                continue
            live_plain, live_held = pictures(live, found["link"])
            address = written_copy(case, host, static)
            deadline = time.monotonic() + 10
            while True:
                # The copy's visited links are known to its renderer a little after it loads.
                second.navigate(address)
                arrange(second, scroll, found["field"], typed=False)
                plain, held = pictures(second, found["link"])
                differences = [differing(live_plain, plain)] + ([differing(live_held, held)] if held else [])
                if not any(differences) or time.monotonic() > deadline:
                    break
                time.sleep(0.2)
            compared += 1
            if any(differences):
                label = step.split(" ")[0]
                for kind, picture in (("live", live_plain), ("written", plain), ("live-held", live_held),
                                      ("written-held", held)):
                    if picture:
                        with open(os.path.join(shots, f"{compared:02d}-{label}-{kind}.png"), "wb") as f:
                            f.write(picture)
                failures.append(f"{case.name}: after '{step[:40]}' the live tab and the written page differ in "
                                f"{differences} pixels (plain, held); see {shots}")
        kept = evaluate(live, "[window.tintwellKept, window.scrollY, (document.querySelectorAll("
                              "'input[type=text], input:not([type]), textarea')[%d] || {}).value]" % found["field"])
        want = ["the same tab", scroll, TYPED if found["field"] >= 0 else None]
        if kept != want:
            failures.append(f"{case.name}: the live tab was reloaded or lost its state: {kept}, not {want}")
        print(f"{case.name}: {compared} changes compared, link {found['link']}, field {found['field']},"
              f" scrolled {scroll}", flush=True)
    finally:
        host.close()


def written_copy(case, host, static):
    """The page as written now, copied where the plain server serves it."""
    static.copies += 1
    copy = os.path.join(static.root, str(static.copies))
    if case.site:
        host.command("write")
        shutil.copytree(case.site, copy)
        return static.base + f"{static.copies}/" + case.page
    # The sample page has no file: what the server sends now, without its script.
    os.makedirs(copy)
    with urllib.request.urlopen(host.address, timeout=30) as answer:
        page = answer.read()
    name = host.address.rsplit("/", 1)[1]
    with open(os.path.join(copy, name), "wb") as f:
        f.write(page)
    return static.base + f"{static.copies}/" + name


def new_window(port):
    """A tab in a window of its own, so that both tabs are shown and paint
    frames (a tab behind another gets no animation frames)."""
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/version", timeout=30) as answer:
        browser = DevTools(json.load(answer)["webSocketDebuggerUrl"])
    target = browser.call("Target.createTarget", url="about:blank", newWindow=True)["targetId"]
    browser.sock.close()
    return DevTools(f"ws://127.0.0.1:{port}/devtools/page/{target}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--pages", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--only", help="one page's name")
    args = parser.parse_args()
    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    os.makedirs(args.out)
    cases = [Case("sample page", None, None)] + own_cases(args.out) + corpus_cases(args.pages, args.out)
    if args.only:
        cases = [c for c in cases if c.name == args.only]
    static = Static(os.path.join(args.out, "static"))
    os.makedirs(static.root, exist_ok=True)
    profile = tempfile.mkdtemp(prefix="tintwell-chromium-", dir=args.out)
    browser = start_chromium(profile, LOOPBACK_ONLY)
    failures = []
    try:
        live = DevTools(devtools_address(browser, profile))
        second = new_window(chosen_port(profile))
        for tools in (live, second):
            tools.call("Page.enable")
            tools.call("Page.setLifecycleEventsEnabled", enabled=True)
            tools.call("Emulation.setDeviceMetricsOverride", width=800, height=600, deviceScaleFactor=1, mobile=False)
            tools.call("Emulation.setFocusEmulationEnabled", enabled=True)
        for case in cases:
            check_case(case, args.host, live, second, static, args.out, failures)
    except Exception as e:
        traceback.print_exc()
        raise RuntimeError(f"{e}\n{chromium_state(browser, profile)}") from e
    finally:
        os.killpg(browser.pid, 15)
        browser.wait(30)
        static.close()
    for failure in failures:
        print(failure)
    if not failures:
        print(f"{len(cases)} pages: the live tab matched the written page after every change")
    return 1 if failures else 0


if __name__ == "__main__":
    run(main, "live_matches_written.py")
