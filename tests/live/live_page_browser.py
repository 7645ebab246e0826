#!/usr/bin/env python3
"""The live view in headless Chromium: a tab of the served page gets the
current colours at once, follows each published state without a reload, is
told when the site is gone; and 16 tabs of the page all get the last state of
a 256-step burst.

live_page_browser.py --host PROGRAM --out DIR
Exit status 0 when all holds, 1 when something does not, 2 on a fault.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser"))
from compare_pages import DevTools, chosen_port, chromium_state, devtools_address, run, start_chromium  # noqa: E402

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Live</title>
<style>body { color: var(--tintwell-text, #000000) }</style></head>
<body bgcolor="#ffffff"><p>Some text</p><input id="field">
<div style="height: 5000px"></div></body></html>
"""


def state(background, text):
    return json.dumps({"vars": {"--tintwell-text": text}, "attrs": {"bgcolor": background}})


def rgb(hex_colour):
    value = bytes.fromhex(hex_colour.lstrip("#"))
    return f"rgb({value[0]}, {value[1]}, {value[2]})"


class Host:
    def __init__(self, program, site):
        self.process = subprocess.Popen([program, site, "index.html"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address.startswith("http://127.0.0.1:"):
            raise RuntimeError(f"the host printed no address: {self.address!r}")

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        return answer if answer == "done" else (answer, self.process.stdout.readline())[0]

    def close(self):
        self.process.stdin.close()
        self.process.wait(30)


def evaluate(tools, expression):
    return tools.call("Runtime.evaluate", expression=expression, returnByValue=True)["result"].get("value")


def wait_until(tools, expression, bound=10):
    """Polls an expression in the tab until it is true, within the bound."""
    deadline = time.monotonic() + bound
    while time.monotonic() < deadline:
        if evaluate(tools, expression):
            return True
        time.sleep(0.05)
    return False


def colours_are(background, text):
    return (f"(s => s.backgroundColor === '{rgb(background)}' && s.color === '{rgb(text)}')"
            "(getComputedStyle(document.body))")


def one_tab(tools, host, failures):
    host.command("publish " + state("#800000", "#112233"))
    tools.navigate(host.address)
    if not wait_until(tools, colours_are("#800000", "#112233")):
        failures.append("the tab did not get the current colours on loading")
    # What a reload would lose: a scroll position, a typed value, a script's variable.
    evaluate(tools, "window.scrollTo(0, 1234); document.getElementById('field').value = 'typed';"
                    "window.keptAcross = 42; true")
    host.command("publish " + state("#004000", "#ffee00"))
    if not wait_until(tools, colours_are("#004000", "#ffee00")):
        failures.append("the tab did not follow a published state")
    kept = evaluate(tools, "[window.keptAcross, window.scrollY, document.getElementById('field').value]")
    if kept != [42, 1234, "typed"]:
        failures.append(f"the tab was reloaded or lost its state: {kept}")
    host.command("gone")
    if not wait_until(tools, "document.getElementById('tintwell-gone') !== null"):
        failures.append("the tab was not told that its site is gone")
    elif evaluate(tools, "window.keptAcross") != 42:
        failures.append("the tab was reloaded when its site went")


def sixteen_tabs(port, host, failures):
    """16 targets of the one browser, as 16 tabs of a desktop's browser are."""
    host.command("publish " + state("#000000", "#000000"))
    sessions = []
    for n in range(16):
        with urllib.request.urlopen(urllib.request.Request(
                f"http://127.0.0.1:{port}/json/new?{host.address}", method="PUT"), timeout=30) as answer:
            target = json.load(answer)
        tools = DevTools(target["webSocketDebuggerUrl"])
        sessions.append(tools)
    for n, tools in enumerate(sessions):
        if not wait_until(tools, colours_are("#000000", "#000000"), bound=20):
            failures.append(f"tab {n + 1} of 16 did not get the first state")
    for step in range(1, 257):
        host.command("publish " + state(f"#{step - 1:02x}0000", f"#00{step - 1:02x}00"))
    for n, tools in enumerate(sessions):
        if not wait_until(tools, colours_are("#ff0000", "#00ff00")):
            failures.append(f"tab {n + 1} of 16 did not get the burst's last state")
    streams = host.command("watchers")
    print(f"16 tabs followed the burst over {streams} event stream(s)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    site = tempfile.mkdtemp(prefix="site-", dir=args.out)
    with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as f:
        f.write(PAGE)

    profile = tempfile.mkdtemp(prefix="tintwell-chromium-", dir=args.out)
    browser = start_chromium(profile)
    failures = []
    host = None
    try:
        host = Host(args.host, site)
        tools = DevTools(devtools_address(browser, profile))
        tools.call("Page.enable")
        tools.call("Page.setLifecycleEventsEnabled", enabled=True)
        one_tab(tools, host, failures)
        host.close()
        host = Host(args.host, site)  # a new server: a new token, so a new origin for the tabs
        sixteen_tabs(chosen_port(profile), host, failures)
    except Exception as e:
        raise RuntimeError(f"{e}\n{chromium_state(browser, profile)}") from e
    finally:
        if host:
            host.close()
        os.killpg(browser.pid, 15)
        browser.wait(30)
    for failure in failures:
        print(failure)
    if not failures:
        print("the live page followed every state, kept its own, and heard that its site was gone")
    return 1 if failures else 0


if __name__ == "__main__":
    run(main, "live_page_browser.py")
