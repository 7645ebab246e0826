#!/usr/bin/env python3
"""Renders the same page twice in headless Chromium, once coloured by a BODY
tag's attributes and once by CSS rules in a <style> element, with the active
link held down through the DevTools protocol, and compares the screenshots
pixel for pixel. Also checks that each of the five colours shows, so that two
equally uncoloured pages cannot pass.

compare_pages.py --tag FILE --css FILE --out DIR --colours BG,TEXT,LINK,VLINK,ALINK
Exit status 0 when the pages are the same, 1 when they differ, 2 on a fault.
"""

import argparse
import base64
import contextlib
import ctypes
import functools
import http.server
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Colours</title>{style}</head>
{body}
<h1 id="text">Plain text</h1>
<h1><a id="link" href="never-visited.html">A link</a></h1>
<h1><a id="visited" href="">A visited link</a></h1>
<h1><a id="active" href="never-visited-either.html">An active link</a></h1>
</body></html>
"""


class DevTools:
    """The least of a WebSocket client (RFC 6455) that the DevTools protocol needs."""

    def __init__(self, url):
        rest = url.split("://", 1)[1]
        hostport, path = rest.split("/", 1)
        host, port = hostport.rsplit(":", 1)
        self.sock = socket.create_connection((host, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(
            f"GET /{path} HTTP/1.1\r\nHost: {hostport}\r\nUpgrade: websocket\r\n"
            f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n".encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                raise RuntimeError("DevTools closed the connection during the handshake")
            head += chunk
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise RuntimeError("DevTools refused the WebSocket: " + head.decode(errors="replace"))
        self.next_id = 0
        self.events = []

    def _recv_exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise RuntimeError("DevTools closed the connection")
            data += chunk
        return data

    def _send(self, text):
        payload = text.encode()
        header = bytes([0x81])
        mask = os.urandom(4)
        n = len(payload)
        if n < 126:
            header += bytes([0x80 | n])
        elif n < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def _receive(self):
        message = b""
        while True:
            first, second = self._recv_exact(2)
            n = second & 0x7F
            closing = first & 0x0F == 0x8
            if n == 126:
                n = struct.unpack(">H", self._recv_exact(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._recv_exact(8))[0]
            payload = self._recv_exact(n)
            if closing:
                code = struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else None
                raise RuntimeError(f"DevTools closed the WebSocket (code {code}) {payload[2:].decode(errors='replace')}")
            message += payload
            if first & 0x80:
                return json.loads(message)

    def call(self, method, **params):
        self.next_id += 1
        self._send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = self._receive()
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def wait_for(self, event, bound=30, where=lambda params: True):
        deadline = time.monotonic() + bound
        while time.monotonic() < deadline:
            for i, message in enumerate(self.events):
                if message.get("method") == event and where(message.get("params", {})):
                    del self.events[i]
                    return message
            self.events.append(self._receive())
        raise RuntimeError(f"no {event} within {bound} s")

    def navigate(self, url):
        """Loads url and returns once its own load event has fired: a load
        event of the page before it (the first about:blank, late on a loaded
        machine) carries another loader."""
        loader = self.call("Page.navigate", url=url)["loaderId"]
        self.wait_for("Page.lifecycleEvent",
                      where=lambda params: params.get("name") == "load" and params.get("loaderId") == loader)


def decode_png(data):
    """(width, height, rows of RGB bytes) of an 8-bit RGB or RGBA PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise RuntimeError("not a PNG")
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour_type not in (2, 6) or interlace:
                raise RuntimeError(f"PNG form not handled: depth {depth}, type {colour_type}")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        base = y * (stride + 1)
        kind, line = raw[base], bytearray(raw[base + 1:base + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else upper_left
                line[i] = (line[i] + predictor) & 0xFF
        previous = line
        rgb = bytes(line) if channels == 3 else bytes(b for i, b in enumerate(line) if i % 4 != 3)
        rows.append(rgb)
    return width, height, rows


def chosen_port(profile):
    """The DevTools port Chromium chose, once it has written the whole line.

    Chromium picks a free port itself: a port picked here and freed for it
    can be taken by another test's Chromium before this one binds it; this
    one then listens on ::1 only, and its DevTools client drives the other's
    page until the other test ends and closes it."""
    try:
        with open(os.path.join(profile, "DevToolsActivePort"), encoding="ascii") as f:
            port, newline, _ = f.read().partition("\n")
    except FileNotFoundError:
        return None
    return int(port) if newline else None


def chromium_state(browser, profile):
    """Whether Chromium still runs, and the last of its own errors (D-Bus's
    complaints about the absent system bus left out)."""
    state = "running" if browser.poll() is None else f"ended with status {browser.returncode}"
    with open(os.path.join(profile, "chromium.log"), encoding="utf-8", errors="replace") as f:
        errors = [line.strip() for line in f if ("ERROR" in line or "FATAL" in line) and "dbus" not in line]
    return f"chromium {state}" + "".join("\n  " + line for line in errors[-5:])


def end_with_parent():
    """Chromium has a session of its own, so that stopping it stops all its
    processes; this also ends it when the harness is killed (a test's
    timeout), which would otherwise leave it running."""
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG, kept across exec


def start_chromium(profile, extra_args=()):
    argv = ["chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            f"--user-data-dir={profile}", "--remote-debugging-port=0",
            "--remote-debugging-address=127.0.0.1", "--window-size=800,600", "--hide-scrollbars",
            "--force-device-scale-factor=1"]
    if os.geteuid() == 0:
        argv.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    argv += list(extra_args)
    log = open(os.path.join(profile, "chromium.log"), "wb")
    # Started before any thread of ours, as preexec_fn needs.
    return subprocess.Popen(argv + ["about:blank"], stdout=log, stderr=subprocess.STDOUT, start_new_session=True,
                            preexec_fn=end_with_parent)


def devtools_address(browser, profile):
    """The WebSocket of Chromium's first page, once Chromium listens (it
    writes its port after it has bound it) and has that page."""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if browser.poll() is not None:
            raise RuntimeError("chromium ended before its DevTools answered")
        port = chosen_port(profile)
        try:
            if port is not None:
                with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=5) as answer:
                    pages = [t for t in json.load(answer) if t.get("type") == "page"]
                if pages:
                    return pages[0]["webSocketDebuggerUrl"]
        except OSError:  # a loaded machine's Chromium slow to answer, within the bound
            pass
        time.sleep(0.2)
    raise RuntimeError("chromium's DevTools did not answer")


@contextlib.contextmanager
def served_chromium(site, out, extra_args=()):
    """A loopback server for the folder `site` (an ordinary origin, as on the
    web) and a headless Chromium with its profile in `out`, driven over
    DevTools: yields the DevTools client and the server's address."""
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    profile = tempfile.mkdtemp(prefix="tintwell-chromium-", dir=out)
    browser = start_chromium(profile, extra_args)
    server = None
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=site))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        tools = DevTools(devtools_address(browser, profile))
        tools.call("Page.enable")
        tools.call("Page.setLifecycleEventsEnabled", enabled=True)
        yield tools, f"http://127.0.0.1:{server.server_address[1]}/"
    except Exception as e:
        raise RuntimeError(f"{e}\n{chromium_state(browser, profile)}") from e
    finally:
        os.killpg(browser.pid, 15)
        browser.wait(30)
        if server:
            server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


def held_down_screenshot(tools):
    """The page with the mouse held down on the active link."""
    x, y = tools.call("Runtime.evaluate", returnByValue=True, expression=(
        "(r => [r.left + r.width / 2, r.top + r.height / 2])"
        "(document.getElementById('active').getBoundingClientRect())"))["result"]["value"]
    tools.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
    tools.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left", clickCount=1)
    # Two frames, so that the :active style is painted.
    tools.call("Runtime.evaluate", awaitPromise=True, expression=(
        "new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)))"))
    shot = base64.b64decode(tools.call("Page.captureScreenshot", format="png")["data"])
    # Released away from the link, so that it is no click and nothing navigates.
    tools.call("Input.dispatchMouseEvent", type="mouseMoved", x=1, y=1)
    tools.call("Input.dispatchMouseEvent", type="mouseReleased", x=1, y=1, button="left", clickCount=1)
    return shot


def colours_in(png):
    _, _, rows = decode_png(png)
    return {bytes(row[i:i + 3]) for row in rows for i in range(0, len(row), 3)}


def screenshot(tools, url, colours):
    tools.navigate(url)
    # The page's own address is in the history once it has loaded, so href=""
    # is a visited link; the renderer learns so a little later, and scripts may
    # not ask (:visited is hidden from them), so the picture tells.
    deadline = time.monotonic() + 10
    while True:
        shot = held_down_screenshot(tools)
        if set(colours) <= colours_in(shot) or time.monotonic() > deadline:
            return shot
        time.sleep(0.2)


def parse_colour(text):
    text = text.strip().lstrip("#")
    return bytes.fromhex(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tag", required=True)
    parser.add_argument("--css", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--colours", required=True)
    args = parser.parse_args()

    tag = open(args.tag, encoding="utf-8").read()
    css = open(args.css, encoding="utf-8").read()
    colours = [parse_colour(c) for c in args.colours.split(",")]
    os.makedirs(args.out, exist_ok=True)
    site = os.path.join(args.out, "site")
    os.makedirs(site, exist_ok=True)
    with open(os.path.join(site, "tag.html"), "w", encoding="utf-8") as f:
        f.write(PAGE.format(style="", body=tag))
    with open(os.path.join(site, "css.html"), "w", encoding="utf-8") as f:
        f.write(PAGE.format(style="<style>\n" + css + "</style>", body="<body>"))

    shots = {}
    with served_chromium(site, args.out) as (tools, base):
        for name in ("tag", "css"):
            shots[name] = screenshot(tools, base + name + ".html", colours)
            with open(os.path.join(args.out, name + ".png"), "wb") as f:
                f.write(shots[name])

    width, height, tag_rows = decode_png(shots["tag"])
    css_size = decode_png(shots["css"])
    if (css_size[0], css_size[1]) != (width, height):
        print(f"the screenshots differ in size: {width}x{height} and {css_size[0]}x{css_size[1]}")
        return 1
    css_rows = css_size[2]
    differing = sum(1 for y in range(height) for x in range(width)
                    if tag_rows[y][3 * x:3 * x + 3] != css_rows[y][3 * x:3 * x + 3])
    names = ["background", "text", "link", "visited link", "active link"]
    pixels = colours_in(shots["tag"])
    missing = [f"{name} #{c.hex()}" for name, c in zip(names, colours) if c not in pixels]
    corner = tag_rows[0][0:3]
    status = 0
    if differing:
        print(f"{differing} of {width * height} pixels differ between tag.png and css.png in {args.out}")
        status = 1
    if missing:
        print("colours not on the BODY tag's page: " + ", ".join(missing))
        status = 1
    if corner != colours[0]:
        print(f"the page's corner is #{corner.hex()}, not the background #{colours[0].hex()}")
        status = 1
    if status == 0:
        print(f"same {width}x{height} pixels, all five colours shown")
    return status


def run(main, name):
    """Exits with main's status, or 2 when the harness itself fails."""
    try:
        sys.exit(main())
    except Exception as e:  # a fault of the harness, not a difference
        print(f"{name}: {e}")
        sys.exit(2)


if __name__ == "__main__":
    run(main, "compare_pages.py")
