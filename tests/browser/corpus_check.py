#!/usr/bin/env python3
"""Writes random colours into every page of the corpus with the page tool and
checks what it did.

For each page of CORPUS/corpus/pages.txt and each of N colour sets (drawn
from a seeded generator, the seed printed, so a run can be repeated), the
page's folder is copied to a fresh folder and `TOOL write PAGE C1..C5` is run
on the copy. Then:
 (a) every file the tool says it wrote holds its old bytes with exactly the
     listed edits applied, and every other file of the copy keeps its bytes
     and its modification time (and no file appears or goes);
 (b) `TOOL read PAGE` gives the chosen colours, all five;
 (c) headless Chromium paints the chosen colours (page_colours.py), for the
     slots that the read does not report as overridden.

corpus_check.py --tool PATH --corpus DIR [--colours N] [--seed S] [--out DIR] [--no-chromium]
(--corpus is the folder that holds corpus/pages.txt)
Exit status 0 when all pages pass, 1 when any fails, 2 on a fault.
"""

import argparse
import contextlib
import difflib
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_pages import run  # noqa: E402
from page_colours import SLOTS, Painter, manifest, not_links  # noqa: E402

TOOL_SECONDS = 60


class Failure(Exception):
    pass


def snapshot(folder):
    """{absolute path: (bytes, modification time in ns)} of every file under folder."""
    found = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.realpath(os.path.join(top, name))
            with open(path, "rb") as f:
                found[path] = (f.read(), os.stat(path).st_mtime_ns)
    return found


def changed_bytes(expected, actual):
    """How many bytes of actual differ from expected (inserted, deleted or replaced)."""
    if expected == actual:
        return 0
    if len(expected) == len(actual):
        return sum(a != b for a, b in zip(expected, actual))
    matcher = difflib.SequenceMatcher(None, expected, actual, autojunk=False)
    return sum(max(i2 - i1, j2 - j1) for kind, i1, i2, j1, j2 in matcher.get_opcodes() if kind != "equal")


def encoded(replacement, old):
    """The replacement's bytes in the file's own encoding: UTF-8 where the
    old bytes are UTF-8, else Latin-1 (the corpus's other encoding)."""
    try:
        old.decode("utf-8")
        return replacement.encode("utf-8")
    except UnicodeDecodeError:
        return replacement.encode("latin-1")


def run_tool(tool, *args):
    try:
        done = subprocess.run([tool, *args], capture_output=True, timeout=TOOL_SECONDS, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        raise Failure(f"`{os.path.basename(tool)} {args[0]}` did not end within {TOOL_SECONDS} s")
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace").strip()


def parsed(text, what):
    try:
        value = json.loads(text)
    except ValueError as e:
        raise Failure(f"{what} printed no JSON ({e}): {text[:200]!r}")
    if not isinstance(value, dict):
        raise Failure(f"{what} printed {type(value).__name__}, not an object")
    return value


def edits_by_file(answer, copy, before):
    """The tool's edits, checked for form, grouped per file: {path: [(begin, end, bytes)]}."""
    edits, written = answer.get("edits"), answer.get("written")
    if not isinstance(edits, list) or not isinstance(written, list) or not all(isinstance(w, str) for w in written):
        raise Failure("write's JSON lacks an edits list or a written list of paths")
    root = os.path.realpath(copy) + os.sep
    for path in written:
        if not os.path.isabs(path) or not os.path.realpath(path).startswith(root):
            raise Failure(f"written names {path}, outside the page's folder")
    written = {os.path.realpath(path) for path in written}
    grouped = {}
    for edit in edits:
        if not isinstance(edit, dict) or not isinstance(edit.get("file"), str) \
                or not isinstance(edit.get("replacement"), str) \
                or not all(type(edit.get(k)) is int for k in ("begin", "end")):
            raise Failure(f"an edit is not {{file, begin, end, replacement}}: {edit!r}"[:300])
        path = os.path.realpath(edit["file"]) if os.path.isabs(edit["file"]) else edit["file"]
        if path not in before:
            raise Failure(f"an edit names {path}, not a file of the page's folder")
        if path not in written:
            raise Failure(f"{path} has edits but is not in written")
        old = before[path][0]
        if not 0 <= edit["begin"] <= edit["end"] <= len(old):
            raise Failure(f"an edit of {path} spans {edit['begin']}..{edit['end']}, outside its {len(old)} bytes")
        grouped.setdefault(path, []).append((edit["begin"], edit["end"], encoded(edit["replacement"], old)))
    for path, spans in grouped.items():
        for (_, end, _), (begin, _, _) in zip(spans, spans[1:]):
            if begin < end:
                raise Failure(f"the edits of {os.path.relpath(path, root)} are not sorted, or overlap")
    return grouped, written


def check_bytes(before, after, grouped, written, copy):
    """Failures of (a), and how many bytes changed that no edit names."""
    problems, stray = [], 0
    root = os.path.realpath(copy)
    for path in sorted(set(after) - set(before)):
        problems.append(f"a new file appeared: {os.path.relpath(path, root)}")
        stray += len(after[path][0])
    for path, (old, mtime) in sorted(before.items()):
        if path not in after:
            problems.append(f"{os.path.relpath(path, root)} is gone")
            stray += len(old)
            continue
        new, new_mtime = after[path]
        if path in written:
            expected, at = b"", 0
            for begin, end, replacement in grouped.get(path, []):
                expected += old[at:begin] + replacement
                at = end
            expected += old[at:]
            if new != expected:
                n = changed_bytes(expected, new)
                stray += n
                problems.append(f"{os.path.relpath(path, root)}: {n} bytes differ from its old bytes with the listed edits applied")
        else:
            if new != old:
                n = changed_bytes(old, new)
                stray += n
                problems.append(f"{os.path.relpath(path, root)} is not in written but {n} of its bytes changed")
            elif new_mtime != mtime:
                problems.append(f"{os.path.relpath(path, root)} is not in written but its modification time changed")
    return problems, stray


def colour_sets(seed, pages, n):
    draw = random.Random(seed)
    return [[["#%06X" % draw.randrange(1 << 24) for _ in SLOTS] for _ in range(n)] for _ in range(pages)]


def compared(what, chosen, got, overridden):
    """Mismatches of the slots not overridden, and how many were compared."""
    wrong, count = [], 0
    for slot, name in enumerate(SLOTS):
        if slot in overridden:
            continue
        count += 1
        value = got[slot] if slot < len(got) else None
        if not isinstance(value, str) or value.upper() != chosen[slot]:
            wrong.append(f"{what}: {name} is {value}, not {chosen[slot]}")
    return wrong, count


def trial(tool, painter, folder, page, chosen, copy):
    """One colour set on a fresh copy of the page's folder:
    (problems, bytes changed outside the edits, Chromium's agreeing, compared)."""
    shutil.copytree(folder, copy, ignore=not_links)
    target = os.path.join(copy, page)
    before = snapshot(copy)
    status, out, err = run_tool(tool, "write", target, *chosen)
    if status != 0:
        raise Failure(f"write exited with {status}: {err}")
    grouped, written = edits_by_file(parsed(out, "write"), copy, before)
    problems, stray = check_bytes(before, snapshot(copy), grouped, written, copy)

    status, out, err = run_tool(tool, "read", target)
    if status != 0:
        raise Failure(f"read of the written page exited with {status}: {err}")
    reading = parsed(out, "read")
    got, overridden = reading.get("colours"), reading.get("overridden", [])
    if not isinstance(got, list) or not isinstance(overridden, list):
        raise Failure("read's JSON lacks a colours list or an overridden list")
    overridden = {slot for slot in overridden if type(slot) is int}
    # Tintwell reads only the places it writes: its reading has all five,
    # whatever else the page holds.
    wrong, _ = compared("read", chosen, got, set())
    problems += wrong

    agreeing = count = 0
    if painter:
        try:
            painted = painter.colours(copy, page)
        except RuntimeError as e:
            raise Failure(f"Chromium: {e}")
        wrong, count = compared("Chromium", chosen, [painted[s] for s in SLOTS], overridden)
        agreeing = count - len(wrong)
        problems += wrong
    return problems, stray, agreeing, count


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--corpus", required=True, help="the folder that holds corpus/pages.txt")
    parser.add_argument("--colours", type=int, default=2, help="colour sets per page")
    parser.add_argument("--seed", type=int)
    parser.add_argument("--out", help="a folder in which the copies are kept, in corpus-check/; a temporary one otherwise")
    parser.add_argument("--no-chromium", action="store_true", help="leave out check (c)")
    args = parser.parse_args()

    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 32)
    print(f"seed {seed} (repeat with --seed {seed})", flush=True)
    pages = manifest(os.path.join(args.corpus, "corpus", "pages.txt"))
    sets = colour_sets(seed, len(pages), args.colours)
    originals = {folder: snapshot(folder) for folder, _, _, _ in pages}

    failed = written = stray_total = agreeing_total = compared_total = 0
    with contextlib.ExitStack() as stack:
        if args.out:
            # The last run's copies stay to be looked at, until the next run.
            out = os.path.join(args.out, "corpus-check")
            shutil.rmtree(out, ignore_errors=True)
        else:
            out = stack.enter_context(tempfile.TemporaryDirectory(prefix="tintwell-corpus-"))
        os.makedirs(out, exist_ok=True)
        painter = None if args.no_chromium else stack.enter_context(Painter(os.path.join(out, "chromium")))
        for n, (folder, page, label, where) in enumerate(pages):
            problems = []
            page_agreeing = page_compared = 0
            for k, chosen in enumerate(sets[n]):
                copy = os.path.join(out, f"page-{n}-set-{k}", os.path.basename(folder))
                try:
                    found, stray, agreeing, count = trial(args.tool, painter, folder, page, chosen, copy)
                    written += len(SLOTS)
                except Failure as e:
                    found, stray, agreeing, count = [str(e)], 0, 0, 0
                problems += [f"{' '.join(chosen)}: {p}" for p in found]
                stray_total += stray
                page_agreeing += agreeing
                page_compared += count
            agreeing_total += page_agreeing
            compared_total += page_compared
            chromium = "" if painter is None else f", Chromium {page_agreeing} of {page_compared}"
            print(f"{where} ({label}): {'FAILED' if problems else 'ok'}"
                  f" ({len(sets[n])} colour sets{chromium})", flush=True)
            for problem in problems:
                print("    " + problem, flush=True)
            failed += bool(problems)
    for folder, files in originals.items():
        if snapshot(folder) != files:
            print(f"the corpus folder {folder} itself changed")
            failed += 1
    print(f"pages {len(pages)}, colours written {written}, bytes changed outside the values {stray_total},"
          f" Chromium agreeing {agreeing_total} of {compared_total}")
    if failed:
        print(f"{failed} pages failed; seed {seed}")
    return 1 if failed else 0


if __name__ == "__main__":
    run(main, "corpus_check.py")
