"""Reading what headless Chromium paints: one pixel, an element's centre, and
a link held down with the mouse, through the DevTools protocol."""

import base64
import contextlib

from compare_pages import decode_png

# Chromium fetches nothing but from the loopback server: a page's sheets,
# fonts and scripts at outside addresses go to a proxy that is not there, and
# no name resolves.
LOOPBACK_ONLY = ("--proxy-server=http://127.0.0.1:9", "--proxy-bypass-list=127.0.0.1",
                 "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1", "--dns-prefetch-disable")


def pixel(tools, x, y):
    """The colour at (x, y) of the viewport, as hex digits (lower case)."""
    shot = tools.call("Page.captureScreenshot", format="png",
                      clip={"x": x, "y": y, "width": 1, "height": 1, "scale": 1})
    _, _, lines = decode_png(base64.b64decode(shot["data"]))
    return lines[0][0:3].hex()


def centre(tools, element):
    return tools.call("Runtime.evaluate", returnByValue=True, expression=(
        f"(r => [r.left + r.width / 2, r.top + r.height / 2])"
        f"(document.getElementById('{element}').getBoundingClientRect())"))["result"]["value"]


@contextlib.contextmanager
def held_down(tools, element):
    """The mouse held down on the element, with :active painted; released
    away from it, so that it is no click and nothing navigates."""
    x, y = centre(tools, element)
    tools.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
    tools.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left", clickCount=1)
    try:
        # Two frames, so that the :active style is painted.
        tools.call("Runtime.evaluate", awaitPromise=True, expression=(
            "new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)))"))
        yield
    finally:
        tools.call("Input.dispatchMouseEvent", type="mouseMoved", x=1, y=1)
        tools.call("Input.dispatchMouseEvent", type="mouseReleased", x=1, y=1, button="left", clickCount=1)
