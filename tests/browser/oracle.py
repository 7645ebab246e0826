#!/usr/bin/env python3
"""The colours Tintwell reads against the colours headless Chromium paints.

For each row (a BODY tag, CSS rules, or a piece of a page), a page with that
row and one link in each state is served from a loopback server and rendered;
the page's own address is its visited link (Chromium partitions the
history of visited links, and only a page's link to itself is visited without
a click from it); the background is taken from the page's corner, and the text and the three
links each from a block bordered in its own colour (border-color is
currentcolor, which follows :visited), with the active link held down by the
mouse. Tintwell's reading of the same row, from read_colours, must give the
same colour for every colour it sets.

oracle.py --reader PATH --out DIR
Exit status 0 when all are equal, 1 when any differs, 2 on a fault.
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_pages import run, served_chromium  # noqa: E402
from probing import centre, held_down, pixel  # noqa: E402

# The probes: no colour of their own; their borders are currentcolor. #cal is
# a visited link whose colour says when the renderer knows it is visited.
SCAFFOLD = ("<style>#t, #l, #v, #x, #cal { display: inline-block; width: 0; height: 0;"
            " border: 24px solid; margin: 8px; vertical-align: top }"
            " #cal:link { color: #040506 !important } #cal:visited { color: #010203 !important }</style>")
HEAD = '<meta charset="utf-8">' + SCAFFOLD
PROBES = ('<span id="t"></span><a id="l" href="/never-{n}.html"></a><a id="v" href=""></a>'
          '<a id="x" href="/never-held-{n}.html"></a><a id="cal" href=""></a>')

ASTRAL = "\U00080fff"

# WebKit's LayoutTests fast/dom/attribute-legacy-colors, Gecko's test_bug493881
LEGACY = ["", "transparent", " transparent ", "red", " red ", "#f00", " #f00 ", "#ff0000", " #ff0000 ", "#fzz",
          "#ffzzzz", "f00", "ff0000", "#00000000", "foo", "cheese", "ff" + ASTRAL + "ff", "f" + ASTRAL + "f",
          "rgb(255, 0, 0)", "rgba(255,255,255,50%)", "hsl(180,100%,50%)", "hsla(180,100%,50%,50%)", "currentColor",
          "550000001155000000115500000011", "550000000155000000015500000001", "550000000055000000005500000000",
          "550020001155000000115500000011", "55" + ASTRAL + "20" + ASTRAL + "1155" + ASTRAL + ASTRAL + "00115500"
          + ASTRAL + "0011", "#", "#5", "#55", "#555", "#5555", "#55555", "#555555", "#5555555", "5", "55", "555",
          "5555", "55555", "555555", "5555555", "55555555", "f" * 128 + "000000", ASTRAL * 64 + "ffffff", " ",
          " ffffff ", "undefined", "fff", "chucknorris", "   ", "RebeccaPurple", "ff&amp;ff", "&#x66;f&#102;",
          "red/text=blue"]

NAMES = ("aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown "
         "burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan "
         "darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid "
         "darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet "
         "deeppink deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro "
         "ghostwhite gold goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki "
         "lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow "
         "lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen lightskyblue lightslategray "
         "lightslategrey lightsteelblue lightyellow lime limegreen linen magenta maroon mediumaquamarine "
         "mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen mediumturquoise "
         "mediumvioletred midnightblue mintcream mistyrose moccasin navajowhite navy oldlace olive olivedrab "
         "orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred papayawhip peachpuff peru "
         "pink plum powderblue purple rebeccapurple red rosybrown royalblue saddlebrown salmon sandybrown "
         "seagreen seashell sienna silver skyblue slateblue slategray slategrey snow springgreen steelblue tan "
         "teal thistle tomato turquoise violet wheat white whitesmoke yellow yellowgreen").split()

# Opaque values of web-platform-tests' css/css-color/parsing cases, and more of each form
CSS_VALUES = ["rgb(none none none)", "rgb(128 none none)", "rgb(20% none none)", "rgba(none none none)",
              "rgba(128 none none)", "rgba(20% none none)", "rgb(-2 3 4)", "rgb(-20% 20% 40%)", "rgb(257 30 40)",
              "rgb(250% 20% 40%)", "hsl(120 30% 50%)", "hsl(none none none)", "hsl(0 0% 0%)", "hsl(120 0% 50%)",
              "hsl(0 100% 50%)", "hsl(10 100% 50%)", "hsl(0 0% 49.99999%)", "hsl(0 0% 49.999999%)",
              "hsl(120 30 50)", "hsl(120 30% 50)", "hsl(120 30 50%)", "hsl(0 -50% 40%)", "hsl(30 -50% 60)",
              "hsl(0 -50 40%)", "hsl(30 -50 60)", "hwb(120 30% 50%)", "hwb(none none none)", "hwb(0 0% 0%)",
              "hwb(120 0% 0%)", "hwb(120 80% 0%)", "hwb(120 0% 50%)", "hwb(120 30 50)", "hwb(320deg 30% 40%)",
              "hwb(0deg 10% 50%)", "hwb(120deg 10% 50%)", "hwb(0 20% 100%)", "#234", "#FEDCBA", "rgb(2, 3, 4)",
              "rgb(100%, 0%, 0%)", "hsl(120, 100%, 50%)", "rgb(-2, 3, 4)", "rgb(100, 200, 300)",
              "rgb(100%, 200%, 300%)", "CyAn", "#ff0000ff", "#f00f", "rgb(255 128 0 / 100%)",
              "hsl(0.5turn 100% 50%)", "hsl(200grad 100% 50%)", "hsl(3.14159265rad 100% 50%)", "\\72 ed",
              "#\\66 f0", "rgb(127.5, 0.5, 254.5)", "hsl(45 75% 33%)", "hsl(300 20% 80% / 1)", "hwb(200 10% 10%)",
              "hwb(33 45% 5%)", "rgba(12, 34, 56, 100%)", "rgb(1e2, 5e1%, 0)", "hsla(240, 100%, 25%, 1.0)"]

# WPT's values whose exact channels lie halfway between two bytes (42.5,
# 127.5): WPT and Tintwell round them up; Chromium's single-precision sums
# paint some of them one lower (and its getComputedStyle does not always agree
# with its own paint), so there they need only be within one.
HALFWAY = {"hsl(10 100% 50%)", "hwb(320deg 30% 40%)", "hwb(0deg 10% 50%)", "hwb(120deg 10% 50%)",
           "hwb(0 20% 100%)"}

# The cascade: specificity, order, !important, invalid values, shorthands, the tag beneath
CASCADE = [
    ("css", "a:link { color: red }"),
    ("css", "a:link { color: red } a:active { color: lime }"),
    ("css", "a:active { color: lime } a:link { color: red }"),
    ("css", "a:link { color: red } a { color: blue }"),
    ("css", "a { color: blue !important } a:link { color: red }"),
    ("css", "a:visited { color: teal } a { color: olive }"),
    ("css", "body { color: red; color: nonsense }"),
    ("css", "/* body { color: red } */ body { color: /* x */ lime }"),
    ("css", "body { background: url(\"a;b.png\") #123 no-repeat }"),
    ("css", "P, BODY, A:Visited { COLOR: Navy }"),
    ("css", "@media screen { body { color: red } } body { color: lime }"),
    ("css", "body { color: red; a { color: blue } background-color: lime }"),
    ("css", "body{background-color:#800000;color:#008080}a:link{color:#00FFFF}a:visited{color:#FFFF00}"
            "a:active{color:#FF00FF}"),
    ("css", "a:LINK { color: rgb(10%, 20%, 30%) } a:Active { color: hsl(200 50% 50%) !important }"
            " a:active { color: red }"),
    ("css", "body { background: red; background-color: green }"),
    ("css", "body { background-color: green; background: red none }"),
    ("page", "<style>body { color: red } a:visited { color: #ff000080 }</style>"
             "<body text=blue vlink=lime link=navy>"),
    ("page", "<style>body { background: blue !important; color: red }</style>"
             "<body style=\"color: green; background: red\">"),
    ("page", "<style media=print>body{color:red}</style><body text=lime>"),
    ("page", "<style>a{color:red}</style><style>a{color:lime}</style><body>"),
    ("page", "<!-- <body bgcolor=red> --><body text=blue>"),
    ("page", "<title><body bgcolor=red></title><body text=lime>"),
    ("page", "<p>x<body bgcolor=red><body bgcolor=blue text=lime>"),
    ("page", "<BODY aLink=red TEXT='chucknorris' BgColor=\"fff\" vlink=\"&#x31;23\">"),
    ("page", "<body text=red text=blue link=\"\">"),
    ("page", "<style type=text/plain>body{color:red}</style><body text=navy>"),
    ("page", "<style>a:link { color: red }</style><body link=blue alink=lime vlink=olive>"),
]


RULES = ("body {{ background-color: {}; color: {} }} a:link {{ color: {} }} a:visited {{ color: {} }}"
         " a:active {{ color: {} }}")


def rows():
    """(kind, text, the value behind each page colour where the row knows it)"""
    found = []
    for value in LEGACY:
        quoted = value.replace('"', "&quot;")
        found.append(("tag", f'<body bgcolor="{quoted}" text="{quoted}">', []))
    for at in range(0, len(NAMES), 5):
        group = NAMES[at:at + 5] + ["black"] * (5 - len(NAMES[at:at + 5]))
        found.append(("tag", "<body bgcolor={} text={} link={} vlink={} alink={}>".format(*group), group))
        found.append(("css", RULES.format(*group[::-1]), group[::-1]))
    for at in range(0, len(CSS_VALUES), 5):
        group = CSS_VALUES[at:at + 5] + ["black"] * (5 - len(CSS_VALUES[at:at + 5]))
        found.append(("css", RULES.format(*group), group))
    return found + [(kind, text, []) for kind, text in CASCADE]


def within_one(mine, theirs):
    return all(abs(int(mine[i:i + 2], 16) - int(theirs[i:i + 2], 16)) <= 1 for i in (0, 2, 4))


def page_of(kind, text, n):
    probes = PROBES.format(n=n)
    if kind == "css":
        return f"<!DOCTYPE html><html><head>{HEAD}<style>{text}</style></head><body>{probes}</body></html>"
    return f"<!DOCTYPE html><html><head>{HEAD}</head>{text}{probes}</html>"


def painted(tools, url):
    """background, text, link, visited link, active link as Chromium paints them."""
    tools.navigate(url)
    cal = centre(tools, "cal")
    deadline = time.monotonic() + 10
    while pixel(tools, *cal) != "010203":
        if time.monotonic() > deadline:
            raise RuntimeError("the visited link was never painted as visited")
        time.sleep(0.05)
    with held_down(tools, "x"):
        return [pixel(tools, 1, 1)] + [pixel(tools, *centre(tools, e)) for e in ("t", "l", "v", "x")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reader", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    table = rows()
    site = os.path.join(args.out, "site")
    texts = os.path.join(args.out, "rows")
    os.makedirs(site, exist_ok=True)
    os.makedirs(texts, exist_ok=True)
    files = []
    for n, (kind, text, _) in enumerate(table):
        with open(os.path.join(site, f"row-{n}.html"), "w", encoding="utf-8") as f:
            f.write(page_of(kind, text, n))
        files.append(os.path.join(texts, f"row-{n}.txt"))
        with open(files[-1], "w", encoding="utf-8") as f:
            f.write(text)
    read = subprocess.run([args.reader] + files, capture_output=True, text=True, check=True).stdout.splitlines()
    readings = [line.split()[1:] for line in read]

    names = ["background", "text", "link", "visited link", "active link"]
    compared = differing = halfway = 0
    with served_chromium(site, args.out) as (tools, base):
        for n, (kind, text, values) in enumerate(table):
            shown = painted(tools, base + f"row-{n}.html")
            for slot, (mine, theirs) in enumerate(zip(readings[n], shown)):
                if mine == "-":
                    continue
                compared += 1
                if slot < len(values) and values[slot] in HALFWAY and within_one(mine[1:], theirs):
                    halfway += mine[1:] != theirs
                    continue
                if mine[1:] != theirs:
                    differing += 1
                    print(f"row {n} ({kind}) {text!r}: {names[slot]} read as {mine}, Chromium paints #{theirs}")
    print(f"{len(table)} rows, {compared} colours read and compared with Chromium's, {differing} differ"
          f" ({halfway} of the halfway values painted one lower)")
    return 1 if differing else 0


if __name__ == "__main__":
    run(main, "oracle.py")
