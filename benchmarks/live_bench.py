#!/usr/bin/env python3
"""The live view's speed in headless Chromium: from the moment a state is
handed to the server to the first animation frame of the tab whose computed
background is the new one, against a floor (the same browser and page, with
a minimal event stream that writes each state at once). Both moments are on
the machine's wall clock: CLOCK_REALTIME in the host, performance.timeOrigin
+ performance.now() in the tab. Also a 256-step burst (the last state's
moment to the frame that shows it), a full reload of the page for
reference, and the host's memory with the server and 4 tabs against without.

live_bench.py --host live_host --runs 41 [--summary_out FILE]
"""

import argparse
import json
import math
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browser"))
from compare_pages import DevTools, chosen_port, devtools_address, start_chromium  # noqa: E402

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Live</title>
<style>body {{ color: var(--tintwell-text, #000000) }}</style></head>
<body bgcolor="{background}"><h1>A heading</h1><p>Some text and <a href="x.html">a link</a>.</p></body></html>
"""

# Each frame of the tab, the moment its background first differs from the
# frame before; and the last frames' moments, to know the tab's frame clock.
FRAME_WATCH = """
window.__frames = [];
window.__ticks = [];
(function watch() {
  requestAnimationFrame(function () {
    var now = performance.timeOrigin + performance.now();
    window.__ticks.push(now);
    if (window.__ticks.length > 16) {
      window.__ticks.shift();
    }
    var background = document.body ? getComputedStyle(document.body).backgroundColor : "";
    var frames = window.__frames;
    if (frames.length === 0 || frames[frames.length - 1][0] !== background) {
      frames.push([background, now]);
    }
    watch();
  });
})();
"""

FRAME = 1e9 / 60  # ns


def state(background, text="#102030"):
    return json.dumps({"vars": {"--tintwell-text": text}, "attrs": {"bgcolor": background}}, separators=(",", ":"))


def rgb(hex_colour):
    v = bytes.fromhex(hex_colour.lstrip("#"))
    return f"rgb({v[0]}, {v[1]}, {v[2]})"


class Host:
    def __init__(self, program, mode, site):
        self.process = subprocess.Popen([program, mode, site, "index.html"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.address = None if mode == "live" else self.process.stdout.readline().strip()

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def close(self):
        self.process.stdin.close()
        self.process.wait(30)


class Tab:
    def __init__(self, port, address):
        with urllib.request.urlopen(urllib.request.Request(f"http://127.0.0.1:{port}/json/new?about:blank",
                                                           method="PUT"), timeout=30) as answer:
            target = json.load(answer)
        self.tools = DevTools(target["webSocketDebuggerUrl"])
        self.tools.call("Page.enable")
        self.tools.call("Page.setLifecycleEventsEnabled", enabled=True)
        self.tools.call("Page.addScriptToEvaluateOnNewDocument", source=FRAME_WATCH)
        self.tools.navigate(address)

    def front(self):
        """Only the tab in front gets animation frames: each run brings its tab there first."""
        self.tools.call("Page.bringToFront")
        time.sleep(0.05)

    def wait_for_phase(self, phase):
        """Waits until `phase` (0 to 1) of a frame after one of the tab's frames.
        The time to a paint is mostly the wait for the next frame: a sample and
        its floor taken at the same phase, and the phases spread evenly over a
        frame, compare what each adds instead of where the loop's rhythm
        happened to fall."""
        ticks = self.evaluate("window.__ticks") or []
        if len(ticks) < 3:
            raise RuntimeError("the tab draws no frames")
        # The median step, as the ticks may span a time the tab was behind another.
        period = statistics.median(b - a for a, b in zip(ticks, ticks[1:]))
        now = time.time_ns() / 1e6
        if now - ticks[-1] > 4 * period:
            raise RuntimeError("the tab in front draws no frames")
        # Two milliseconds ahead at least, so that the sleep can end in time.
        frames = math.ceil((now + 2 - ticks[-1]) / period - phase)
        target = ticks[-1] + (frames + phase) * period
        time.sleep(max(0, target - now - 1) / 1e3)
        while time.time_ns() / 1e6 < target:
            pass

    def evaluate(self, expression):
        try:
            return self.tools.call("Runtime.evaluate", expression=expression, returnByValue=True)["result"].get("value")
        except RuntimeError:  # between two documents
            return None

    def painted(self, background, bound=10):
        """The moment (ns, wall clock) of the first frame with this background."""
        deadline = time.monotonic() + bound
        wanted = rgb(background)
        while time.monotonic() < deadline:
            moment = self.evaluate(f"(window.__frames || []).filter(f => f[0] === '{wanted}').map(f => f[1])[0]")
            if moment is not None:
                return moment * 1e6
            time.sleep(0.01)
        raise RuntimeError(f"the tab never painted {background}")


def phases(runs):
    """Phases spread evenly over a frame, in an order of their own (the same each run)."""
    spread = [(k + 0.5) / runs for k in range(runs)]
    random.Random(runs).shuffle(spread)
    return spread


def timed_publish(host, tab, background, phase=None):
    tab.front()
    if phase is not None:
        tab.wait_for_phase(phase)
    published = int(host.command("publish " + state(background))) * 1000
    return tab.painted(background) - published


def timed_burst(host, tab, burst):
    """256 states 1 to 2 ms apart, as a drag's are: bursts of many lengths, so
    that where the last state falls within the server's frame varies as in use."""
    tab.front()
    states = [state(f"#{step:02x}{burst:02x}01") for step in range(256)]
    gap_us = 1000 + burst * 389 % 1000
    published = int(host.command(f"burst 256 {gap_us} " + " ".join(states))) * 1000
    return tab.painted(f"#ff{burst:02x}01") - published


def timed_reload(tab, site, background):
    with open(os.path.join(site, "index.html.new"), "w", encoding="utf-8") as f:
        f.write(PAGE.format(background=background))
    os.replace(os.path.join(site, "index.html.new"), os.path.join(site, "index.html"))
    tab.front()
    started = time.time_ns()
    tab.tools.call("Page.reload", ignoreCache=True)
    return tab.painted(background) - started


def fmt_ns(ns):
    for unit, scale in (("ms", 1e6), ("us", 1e3), ("ns", 1)):
        if abs(ns) >= scale or unit == "ns":
            v = ns / scale
            return (f"{v:.0f}" if abs(v) >= 100 else f"{v:.1f}" if abs(v) >= 10 else f"{v:.2f}") + " " + unit


def fmt_mib(kib):
    v = kib / 1024
    return (f"{v:.0f}" if abs(v) >= 100 else f"{v:.1f}" if abs(v) >= 10 else f"{v:.2f}") + " MiB"


def frame_row(figure, value, floor_name, floor):
    within = value <= floor + FRAME
    return [figure, fmt_ns(value), f"{floor_name} {fmt_ns(floor)}", f"{value / floor:.2f}x",
            "<= floor + 1 frame (16.7 ms)", "ok" if within else "MISSED"]


def write_rows(rows, summary_out):
    """The summary's rows, tab-separated, to scripts/bench's table and the terminal."""
    text = "".join("\t".join(row) + "\n" for row in rows)
    if summary_out:
        with open(summary_out, "a", encoding="utf-8") as f:
            f.write(text)
    sys.stdout.write(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--runs", type=int, default=41)
    parser.add_argument("--summary_out", default="")
    args = parser.parse_args()

    out = tempfile.mkdtemp(prefix="tintwell-live-bench-")
    live_site, floor_site = os.path.join(out, "live"), os.path.join(out, "floor")
    for site in (live_site, floor_site):
        os.makedirs(site)
        with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as f:
            f.write(PAGE.format(background="#ffffff"))
    profile = os.path.join(out, "profile")
    os.makedirs(profile)
    browser = start_chromium(profile)
    live = Host(args.host, "live", live_site)
    floor = Host(args.host, "floor", floor_site)
    rows = []
    try:
        without_kib = int(live.command("rss"))
        live.address = live.command("start")
        devtools_address(browser, profile)
        port = chosen_port(profile)
        live_tab, floor_tab = Tab(port, live.address), Tab(port, floor.address)
        timed_publish(live, live_tab, "#000001")
        timed_publish(floor, floor_tab, "#000001")

        samples = {"live": [], "floor": [], "live_burst": [], "floor_burst": [], "reload": []}
        for run, phase in enumerate(phases(args.runs)):
            colour = f"#{run + 2:02x}{run * 5 % 256:02x}80"
            samples["live"].append(timed_publish(live, live_tab, colour, phase))
            time.sleep(0.05)  # a quiet frame or more before the next change
            samples["floor"].append(timed_publish(floor, floor_tab, colour, phase))
            time.sleep(0.05)
        for burst in range(args.runs):
            samples["live_burst"].append(timed_burst(live, live_tab, burst))
            time.sleep(0.05)
            samples["floor_burst"].append(timed_burst(floor, floor_tab, burst))
            time.sleep(0.05)
        for run in range(args.runs):
            samples["reload"].append(timed_reload(floor_tab, floor_site, f"#{run + 2:02x}4040"))

        medians = {name: statistics.median(values) for name, values in samples.items()}
        rows.append(frame_row("live_publish_to_paint", medians["live"], "sse floor", medians["floor"]))
        rows.append(frame_row("live_burst_256_last_paint", medians["live_burst"], "sse floor", medians["floor_burst"]))
        rows.append(["live_full_reload (reference)", fmt_ns(medians["reload"]), f"sse floor {fmt_ns(medians['floor'])}",
                     f"{medians['reload'] / medians['floor']:.2f}x", "-", "-"])

        # Memory: the host with the server and 4 tabs of the page, against before the server started.
        tabs = [live_tab] + [Tab(port, live.address) for _ in range(3)]
        final = "#4a4a4a"
        live.command("publish " + state(final))
        for tab in tabs:
            tab.front()
            tab.painted(final)
        with_kib = int(live.command("rss"))
        grown = with_kib - without_kib
        rows.append(["live_rss_server_4_tabs", "+" + fmt_mib(grown), f"no server {fmt_mib(without_kib)}", "-",
                     "<= +2 MiB", "ok" if grown <= 2048 else "MISSED"])
        for name, values in samples.items():
            print(f"{name}: median {fmt_ns(statistics.median(values))}, "
                  f"min {fmt_ns(min(values))}, max {fmt_ns(max(values))} over {len(values)}")
        print(f"rss without the server {without_kib} KiB, with it and 4 tabs {with_kib} KiB")
    except Exception as e:  # a fault of the harness: said in the table, not hidden
        rows = [["live_publish_to_paint", "-", "-", "-", "-", f"not measured: {e}".replace("\t", " ")[:200]]]
    finally:
        live.close()
        floor.close()
        os.killpg(browser.pid, 15)
        browser.wait(30)
        shutil.rmtree(out, ignore_errors=True)

    write_rows(rows, args.summary_out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
