#!/usr/bin/env python3
"""The live view from the user's key: Right sent through XTEST to the focused
red bar of the real program (under a private Xvfb, benchmarks/live_key_host)
to the first animation frame of a headless Chromium tab of the sample page
whose computed background is the new colour; against the floor, the same
browser and page with the minimal event stream (live_host floor) sending the
same state at a logged moment. Both moments on the machine's wall clock:
CLOCK_REALTIME at the key's send, performance.timeOrigin + performance.now()
in the tab. Also a drag of the green bar's thumb, 128 pixels in 256 motions
1 to 2 ms apart, from its last motion to the frame that shows the drag's
last colour, against the floor sending 256 states as far apart along the
same colours.

live_key_bench.py --key_host live_key_host --tintwell tintwell --host live_host --runs 41 [--summary_out FILE]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browser"))
from compare_pages import chosen_port, devtools_address, start_chromium  # noqa: E402
from live_bench import FRAME, Host, Tab, fmt_ns, phases, rgb, write_rows  # noqa: E402

# The sample page's colours at start-up, in the tag's order.
START = ["#800000", "#008080", "#00FFFF", "#FFFF00", "#FF00FF"]
VARIABLES = ["--tintwell-bg", "--tintwell-text", "--tintwell-link", "--tintwell-vlink", "--tintwell-alink"]


def state(background):
    colours = [background] + START[1:]
    return json.dumps({"vars": dict(zip(VARIABLES, colours)), "attrs": {}}, separators=(",", ":"))


def hex_of(red, green, blue):
    return f"#{red:02X}{green:02X}{blue:02X}"


class KeyHost:
    def __init__(self, program, tintwell):
        self.process = subprocess.Popen([program, f"--tintwell={tintwell}"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address.startswith("http://127.0.0.1:"):
            raise RuntimeError("the program under Xvfb gave no address")

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return int(self.process.stdout.readline()) * 1000  # ns

    def close(self):
        self.process.stdin.close()
        self.process.wait(30)


def painted_after(tab, background, moment_ns, bound=10, what="the tab"):
    """The moment (ns) of the first frame at or after moment_ns with this background."""
    deadline = time.monotonic() + bound
    wanted = rgb(background)
    after = moment_ns / 1e6
    while time.monotonic() < deadline:
        found = tab.evaluate(f"(window.__frames || []).filter(f => f[0] === '{wanted}' && f[1] >= {after})"
                             ".map(f => f[1])[0]")
        if found is not None:
            return found * 1e6
        time.sleep(0.01)
    raise RuntimeError(f"{what} never painted {background}; it shows {last_background(tab)}")


def last_background(tab):
    return tab.evaluate("getComputedStyle(document.body).backgroundColor")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--key_host", required=True)
    parser.add_argument("--tintwell", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--runs", type=int, default=41)
    parser.add_argument("--summary_out", default="")
    args = parser.parse_args()

    out = tempfile.mkdtemp(prefix="tintwell-live-key-bench-")
    profile = os.path.join(out, "profile")
    os.makedirs(profile)
    floor_site = os.path.join(out, "floor")
    os.makedirs(floor_site)
    browser = start_chromium(profile)
    rows = []
    key_host = floor = None
    try:
        key_host = KeyHost(args.key_host, args.tintwell)
        # The floor shows the very page the server shows, with its own five-line script.
        with urllib.request.urlopen(key_host.address, timeout=30) as answer:
            page = answer.read()
        with open(os.path.join(floor_site, "index.html"), "wb") as f:
            f.write(page)
        floor = Host(args.host, "floor", floor_site)
        devtools_address(browser, profile)
        port = chosen_port(profile)
        live_tab, floor_tab = Tab(port, key_host.address), Tab(port, floor.address)

        red = 0x80
        samples = {"key": [], "floor": [], "drag": [], "floor_drag": []}
        # One untimed run of each first; each key and its floor at the same phase of a frame.
        for run, phase in [(-1, 0.5)] + list(enumerate(phases(args.runs))):
            live_tab.front()
            live_tab.wait_for_phase(phase)
            sent = key_host.command("key")
            red += 1
            colour = hex_of(red, 0, 0)
            try:
                key = painted_after(live_tab, colour, sent) - sent
            except RuntimeError:
                raise RuntimeError(f"the key to {colour} was not painted; the tab shows {last_background(live_tab)}")
            time.sleep(0.05)
            floor_tab.front()
            floor_tab.wait_for_phase(phase)
            sent = int(floor.command("publish " + state(colour))) * 1000
            floor_key = painted_after(floor_tab, colour, sent, what="the floor's tab") - sent
            time.sleep(0.05)
            if run >= 0:
                samples["key"].append(key)
                samples["floor"].append(floor_key)

        for run in range(-1, args.runs):
            gap_us = 1000 + run * 389 % 1000 if run >= 0 else 1500
            live_tab.front()
            before = [int(p) for p in last_background(live_tab)[4:-1].split(",")]
            first = time.time_ns()
            sent = key_host.command(f"drag {gap_us}")
            time.sleep(0.3)
            # The drag's last colour, as the bar ended.
            parts = [int(p) for p in last_background(live_tab)[4:-1].split(",")]
            final = hex_of(*parts)
            drag = painted_after(live_tab, final, first, what="the live tab, after a drag,") - sent
            # The floor: 256 states as far apart, along the same colours to the same last one.
            # Truncated toward the last colour, so that only the last state
            # reaches it, as a drag back down would otherwise reach it a step early.
            states = [state(hex_of(parts[0], before[1] + int((parts[1] - before[1]) * k / 256), 0))
                      for k in range(1, 257)]
            time.sleep(0.05)
            floor_tab.front()
            sent_floor = int(floor.command(f"burst 256 {gap_us} " + " ".join(states))) * 1000
            floor_drag = painted_after(floor_tab, final, sent_floor, what="the floor's tab, after a burst,") - sent_floor
            time.sleep(0.05)
            if run >= 0:
                samples["drag"].append(drag)
                samples["floor_drag"].append(floor_drag)

        medians = {name: statistics.median(values) for name, values in samples.items()}
        ratio = medians["key"] / medians["floor"]
        rows.append(["live_key_to_paint", fmt_ns(medians["key"]), f"sse floor {fmt_ns(medians['floor'])}",
                     f"{ratio:.2f}x", "<= 1.2x floor", "ok" if ratio <= 1.2 else "MISSED"])
        within = medians["drag"] <= medians["floor_drag"] + FRAME
        rows.append(["live_drag_256_last_paint", fmt_ns(medians["drag"]),
                     f"sse floor {fmt_ns(medians['floor_drag'])}", f"{medians['drag'] / medians['floor_drag']:.2f}x",
                     "<= floor + 1 frame (16.7 ms)", "ok" if within else "MISSED"])
        for name, values in samples.items():
            print(f"{name}: median {fmt_ns(statistics.median(values))}, "
                  f"min {fmt_ns(min(values))}, max {fmt_ns(max(values))} over {len(values)}")
    except Exception as e:  # a fault of the harness: said in the table, not hidden
        rows = [["live_key_to_paint", "-", "-", "-", "-", f"not measured: {e}".replace("\t", " ")[:200]]]
    finally:
        for host in (key_host, floor):
            if host:
                host.close()
        os.killpg(browser.pid, 15)
        browser.wait(30)
        shutil.rmtree(out, ignore_errors=True)

    write_rows(rows, args.summary_out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
