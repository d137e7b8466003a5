#!/usr/bin/env python3
"""Breaks, one at a time, every file a play reads, and runs the play against each broken tree.

The list of files comes from the game itself: a first run of the play with
"--log debug" names every file it reads ("FileUtils: read '...'"), so files
that new scenes bring join the sweep on their own. A list file (one path
relative to the asset tree a line) may be given instead.

For each file it makes broken variants (missing, empty, half, random bytes
flipped, another kind's bytes; pictures also claim an absurd size; JSON files
also nest without end and hold absurd numbers), builds a tree of links to the
real assets with that one file replaced, runs the play under the given game
binary (the sanitizer build by default) in parallel, and prints a table per
kind: tried, crashes, hangs, sanitizer reports, and runs in which no log line
named the broken file although the game read it.

Exit code: 0 when there was no crash, hang or sanitizer report (and, with
--strict, every read variant was named), 1 otherwise, 2 on bad arguments.
"""

import argparse
import concurrent.futures
import hashlib
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

PICTURES = {".png", ".jpg", ".jpeg"}
JSON_KINDS = {".json", ".exportjson"}
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer")
READ_LINE = re.compile(r"FileUtils: read '([^']+)'")


def kind_of(path):
    ext = os.path.splitext(path)[1].lower()
    return ext if ext else "(none)"


def rng_for(path, variant):
    return random.Random(int(hashlib.sha1((path + "|" + variant).encode()).hexdigest()[:12], 16))


# Variants: each takes the original bytes (and the whole list, for "other kind")
# and gives the broken bytes, or None for a missing file.

def png_claiming(data, w, h):
    if len(data) < 33 or data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    head = bytearray(data)
    head[16:24] = struct.pack(">II", w, h)
    head[29:33] = struct.pack(">I", zlib.crc32(bytes(head[12:29])) & 0xFFFFFFFF)
    return bytes(head)


def jpeg_claiming(data, w, h):
    out = bytearray(data)
    for i in range(2, len(out) - 9):
        if out[i] == 0xFF and out[i + 1] in (0xC0, 0xC1, 0xC2):
            out[i + 5:i + 9] = struct.pack(">HH", h, w)
            return bytes(out)
    return None


def absurd_numbers(data):
    values = [b"1e308", b"-1e308", b"1e999", b"-0.0", b"4294967297", b"1e-320"]
    counter = [0]

    def swap(_):
        counter[0] += 1
        return values[counter[0] % len(values)]

    return re.sub(rb"(?<![\w.\"])-?\d+(\.\d+)?([eE][-+]?\d+)?(?![\w\"])", swap, data)


def variants_for(path, data, other):
    """(name, bytes or None) for one file."""
    kind = kind_of(path)
    out = [("missing", None), ("empty", b""), ("half", data[: len(data) // 2])]
    rnd = rng_for(path, "flip")
    flipped = bytearray(data)
    for _ in range(max(1, min(16, len(flipped) // 64))):
        if flipped:
            flipped[rnd.randrange(len(flipped))] ^= 0xFF
    out.append(("flipped", bytes(flipped)))
    if other is not None:
        out.append(("other-kind", other))
    if kind == ".png":
        huge = png_claiming(data, 16384, 16384)
        if huge:
            out.append(("huge-header", huge))
    elif kind in (".jpg", ".jpeg"):
        huge = jpeg_claiming(data, 65535, 65535)
        if huge:
            out.append(("huge-header", huge))
    if kind in JSON_KINDS:
        out.append(("deep-nesting", b"[" * 100000 + b"]" * 100000))
        out.append(("absurd-numbers", absurd_numbers(data)))
    return out


def discover(game, assets, play, work, timeout):
    """Every file the play reads, relative to the asset tree, in the order first read."""
    out = os.path.join(work, "discover")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    cmd = [game, "--headless", "--play", play, "--assets", assets, "--out", out, "--storage", out + "/storage", "--log", "debug"]
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    text = proc.stdout.decode(errors="replace")
    if proc.returncode != 0:
        sys.stderr.write(text[-4000:])
        raise SystemExit("sweep: the play does not pass on the unbroken tree (exit %d)" % proc.returncode)
    root = os.path.realpath(assets)
    seen = []
    for m in READ_LINE.finditer(text):
        full = os.path.realpath(m.group(1))
        if full.startswith(root + os.sep):
            rel = os.path.relpath(full, root)
            if rel not in seen:
                seen.append(rel)
    return seen


def build_tree(assets, tree, broken, data):
    """A tree of links to the real assets, with `broken` replaced by data (or absent)."""
    for dirpath, _, files in os.walk(assets):
        rel = os.path.relpath(dirpath, assets)
        target = os.path.join(tree, rel) if rel != "." else tree
        os.makedirs(target, exist_ok=True)
        for f in files:
            r = os.path.normpath(os.path.join(rel, f))
            if r == broken:
                continue
            os.symlink(os.path.join(os.path.realpath(dirpath), f), os.path.join(target, f))
    if data is not None:
        dest = os.path.join(tree, broken)
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        with open(dest, "wb") as fh:
            fh.write(data)


def names_file(line, rel):
    """Whether a log line names the file, by its tree path or by a name the search paths resolve."""
    parts = rel.split("/")
    for i in range(len(parts)):
        suffix = "/".join(parts[i:])
        if (len(parts) - i >= 2 or len(parts) == 1) and suffix in line:
            return True
    return False


def run_variant(game, assets, play, work, rel, variant, data, timeout):
    slug = rel.replace("/", "__") + "." + variant
    base = os.path.join(work, "runs", slug)
    shutil.rmtree(base, ignore_errors=True)
    tree = os.path.join(base, "assets")
    os.makedirs(tree)
    build_tree(assets, tree, rel, data)
    out = os.path.join(base, "out")
    cmd = [game, "--headless", "--play", play, "--assets", tree, "--out", out, "--storage", out + "/storage", "--log", "debug"]
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
    # Mesa keeps driver state for the life of the process; that is not ours.
    env.setdefault("LSAN_OPTIONS", "suppressions=" + os.path.join(ROOT, "scripts/lsan.supp"))
    # Runs go side by side: one software-rendering thread each shares the machine best.
    env.setdefault("LP_NUM_THREADS", "1")
    started = time.time()
    result = {"file": rel, "kind": kind_of(rel), "variant": variant, "crash": False, "hang": False,
              "report": False, "read": data is None, "named": False, "code": None}
    try:
        proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout, env=env)
        text = proc.stdout.decode(errors="replace")
        result["code"] = proc.returncode
        result["crash"] = proc.returncode < 0 or proc.returncode > 2
    except subprocess.TimeoutExpired as e:
        text = (e.stdout or b"").decode(errors="replace")
        result["hang"] = True
    result["seconds"] = round(time.time() - started, 1)
    result["report"] = any(mark in text for mark in SANITIZER_MARKS)
    if result["report"]:
        result["crash"] = False  # counted once, as a report
    full = os.path.join(tree, rel)
    for line in text.splitlines():
        m = READ_LINE.search(line)
        if m:
            if os.path.normpath(m.group(1)) == os.path.normpath(full):
                result["read"] = True
            continue
        # Debug lines are not shown to a player; the naming line must be a warning or an error.
        if not line.startswith("[D]") and names_file(line, rel):
            result["named"] = True
    with open(base + ".log", "w") as fh:
        fh.write(" ".join(cmd) + "\n" + text)
    shutil.rmtree(base, ignore_errors=True)
    return result


def table(results):
    kinds = sorted({r["kind"] for r in results})
    rows = ["| kind | tried | crashes | hangs | sanitizer reports | read, not named |",
            "|---|---:|---:|---:|---:|---:|"]
    total = [0, 0, 0, 0, 0]
    for k in kinds:
        rs = [r for r in results if r["kind"] == k]
        row = [len(rs), sum(r["crash"] for r in rs), sum(r["hang"] for r in rs), sum(r["report"] for r in rs),
               sum(r["read"] and not r["named"] for r in rs)]
        total = [a + b for a, b in zip(total, row)]
        rows.append("| %s | %s |" % (k, " | ".join(str(v) for v in row)))
    rows.append("| all | %s |" % " | ".join(str(v) for v in total))
    return "\n".join(rows)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--game", default=os.path.join(ROOT, "build/asan/app/makeover"), help="the game binary")
    ap.add_argument("--assets", default=None, help="the asset tree (default: the one beside the game's build)")
    ap.add_argument("--play", default=os.path.join(ROOT, "app/plays/road.play"))
    ap.add_argument("--list", help="files to break, one path relative to the asset tree a line (default: what the play reads)")
    ap.add_argument("--work", default=None, help="folder for broken trees and run logs")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=float, default=300, help="seconds before a run counts as a hang")
    ap.add_argument("--one-per-kind", action="store_true", help="one file and one variant of each kind (the CI case)")
    ap.add_argument("--files-per-kind", type=int, default=0, help="break only the first N files of each kind")
    ap.add_argument("--strict", action="store_true", help="also fail when a read variant is named by no log line")
    ap.add_argument("--table", help="also write the table (markdown) to this file")
    args = ap.parse_args()

    game = os.path.abspath(args.game)
    if not os.access(game, os.X_OK):
        ap.error("no game binary at %s" % game)
    assets = os.path.abspath(args.assets or os.path.join(os.path.dirname(os.path.dirname(game)), "assets"))
    if not os.path.isdir(assets):
        ap.error("no asset tree at %s" % assets)
    work = os.path.abspath(args.work or tempfile.mkdtemp(prefix="makeover-sweep-"))
    os.makedirs(os.path.join(work, "runs"), exist_ok=True)

    if args.list:
        with open(args.list) as fh:
            files = [l.strip() for l in fh if l.strip() and not l.startswith("#")]
    else:
        files = discover(game, assets, args.play, work, args.timeout)
    files = [f for f in files if os.path.isfile(os.path.join(assets, f))]
    by_kind = {}
    for f in files:
        by_kind.setdefault(kind_of(f), []).append(f)
    kinds = sorted(by_kind)
    if args.files_per_kind or args.one_per_kind:
        n = 1 if args.one_per_kind else args.files_per_kind
        by_kind = {k: v[:n] for k, v in by_kind.items()}

    jobs = []
    for ki, k in enumerate(kinds):
        other_kind = kinds[(ki + 1) % len(kinds)] if len(kinds) > 1 else None
        other = open(os.path.join(assets, by_kind[other_kind][0]), "rb").read() if other_kind else None
        for f in by_kind[k]:
            data = open(os.path.join(assets, f), "rb").read()
            vs = variants_for(f, data, other)
            if args.one_per_kind:
                # The CI case: each kind one of the variants every reader must notice,
                # taken in turn so the kinds share them out.
                sure = [v for v in vs if v[0] in ("missing", "empty", "other-kind")]
                vs = [sure[ki % len(sure)]]
            jobs.extend((f, name, broken) for name, broken in vs)

    print("sweep: %d files of %d kinds, %d broken trees, %d at a time (%s)" % (
        sum(len(v) for v in by_kind.values()), len(by_kind), len(jobs), args.jobs, game), flush=True)
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(run_variant, game, assets, args.play, work, f, v, d, args.timeout) for f, v, d in jobs]
        for fut in concurrent.futures.as_completed(futures):
            r = fut.result()
            results.append(r)
            bad = [w for w in ("crash", "hang", "report") if r[w]]
            if r["read"] and not r["named"]:
                bad.append("not named")
            if bad:
                print("  %-50s %-15s %s (exit %s, %s s)" % (r["file"], r["variant"], ", ".join(bad), r["code"], r["seconds"]), flush=True)

    text = table(results)
    print(text)
    if args.table:
        with open(args.table, "w") as fh:
            fh.write(text + "\n")
    failed = any(r["crash"] or r["hang"] or r["report"] for r in results)
    if args.strict:
        failed = failed or any(r["read"] and not r["named"] for r in results)
    # A temporary work folder goes after a clean sweep; one that found faults keeps its logs.
    if args.work or failed:
        print("run logs: %s/runs" % work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
