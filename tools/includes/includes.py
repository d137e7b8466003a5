#!/usr/bin/env python3
"""Includes are paths from the repo root, and the layers point down only.

    tools/includes/includes.py [--root DIR] [--generated DIR]...   check (CTest runs this)
    tools/includes/includes.py --fix [--root DIR]                  rewrite to root paths

The check fails when:
  - a quoted include is not a file under the repo root (or a generated folder),
    so "util/Dialog.h" cannot mean kit/util in one file and Classes/util in the next;
  - engine/ includes anything outside engine/, kit/ includes anything outside
    engine/ and kit/, or Classes/ includes app/, tests/ or the like;
  - kit/ or Classes/ names GL (a GL_ constant, a gl call, a GL header): GL
    belongs to engine/render, whose API the kit and the game use.

--fix rewrites each quoted include to the file the compiler found before the
include path became the repo root alone: the including file's own folder first,
then the root, then (for the game and the programs over it) Classes/, then kit/.
It prints what it cannot place and any include that more than one file could
have meant, and changes nothing else. Run it again after merging work that
still writes the old forms.
"""

import argparse
import os
import re
import sys

SOURCE_DIRS = ["engine", "kit", "Classes", "app", "tests", "bench", "fuzz", "tools"]
SOURCE_EXTS = (".h", ".hpp", ".cpp", ".cc", ".c", ".inl")

# What each layer may include, by the included path's first folder.
ALLOWED = {
    "engine": {"engine"},
    "kit": {"engine", "kit"},
    "Classes": {"engine", "kit", "Classes"},
}
# Layers that must not touch GL themselves.
NO_GL = {"kit", "Classes"}
GL_HEADERS = re.compile(r"^(GLES\d?|EGL|GL|KHR)/|^engine/render/GL\.h$")
GL_NAMES = re.compile(r"\b(GL_[A-Z0-9_]+|gl[A-Z][A-Za-z0-9]*\s*\()")

INCLUDE = re.compile(r'^(\s*#\s*include\s*)([<"])([^">]+)([">])(.*)$')


def source_files(root):
    for top in SOURCE_DIRS:
        base = os.path.join(root, top)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
            for name in sorted(filenames):
                if name.endswith(SOURCE_EXTS):
                    yield os.path.relpath(os.path.join(dirpath, name), root)


def area(rel):
    return rel.split(os.sep, 1)[0]


def code_only(text):
    """The text with comments and string and character literals blanked (lines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "R" and i + 1 < n and text[i + 1] == '"' and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = ")" + m.group(1) + '"'
            j = text.find(end, i + m.end())
            j = n if j < 0 else j + len(end)
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def resolve(root, rel, target):
    """The root-relative files a quoted include could have meant, in the compiler's order."""
    here = os.path.dirname(rel)
    bases = [here, ""]
    a = area(rel)
    if a == "kit":
        bases.append("kit")
    elif a != "engine":
        bases += ["Classes", "kit"]
    found = []
    for b in bases:
        p = os.path.normpath(os.path.join(b, target))
        if not p.startswith("..") and os.path.isfile(os.path.join(root, p)) and p not in found:
            found.append(p)
    return found


def sort_blocks(lines, old):
    """Runs of quoted includes that were in order stay in order under their new names."""
    out = list(lines)
    i = 0
    while i < len(lines):
        j = i
        while j < len(lines) and (m := INCLUDE.match(lines[j])) and m.group(2) == '"':
            j += 1
        if j - i > 1 and out[i:j] != old[i:j] and old[i:j] == sorted(old[i:j]):
            out[i:j] = sorted(out[i:j])
        i = max(j, i + 1)
    return out


def fix(root):
    changed = 0
    for rel in source_files(root):
        path = os.path.join(root, rel)
        with open(path, encoding="utf-8") as fh:
            lines = fh.read().split("\n")
        old = list(lines)
        dirty = False
        for i, line in enumerate(lines):
            m = INCLUDE.match(line)
            if not m or m.group(2) != '"':
                continue
            target = m.group(3)
            found = resolve(root, rel, target)
            if not found:
                if not target.startswith("engine/studio/layout_generated"):
                    print("%s:%d: cannot place \"%s\"" % (rel, i + 1, target))
                continue
            if len(found) > 1:
                print("%s:%d: \"%s\" could mean %s; took %s" % (rel, i + 1, target, ", ".join(found), found[0]))
            new = found[0].replace(os.sep, "/")
            if new != target:
                lines[i] = m.group(1) + '"' + new + '"' + m.group(5)
                dirty = True
        if dirty:
            lines = sort_blocks(lines, old)
            with open(path, "w", encoding="utf-8") as fh:
                fh.write("\n".join(lines))
            changed += 1
    print("rewrote includes in %d files" % changed)
    return 0


def check(root, generated):
    faults = []
    for rel in source_files(root):
        with open(os.path.join(root, rel), encoding="utf-8") as fh:
            text = fh.read()
        a = area(rel)
        for no, line in enumerate(text.split("\n"), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(3)
            where = "%s:%d" % (rel, no)
            if a in NO_GL and GL_HEADERS.search(target):
                faults.append("%s: includes %s; GL is engine/render's own" % (where, target))
            if m.group(2) != '"':
                continue
            from_root = os.path.isfile(os.path.join(root, target))
            from_generated = any(os.path.isfile(os.path.join(g, target)) for g in generated)
            if not from_root and not from_generated:
                faults.append('%s: "%s" is not a path from the repo root' % (where, target))
                continue
            if a in ALLOWED and target.split("/", 1)[0] not in ALLOWED[a]:
                faults.append('%s: %s/ includes "%s"; it may include only %s' % (
                    where, a, target, ", ".join(x + "/" for x in sorted(ALLOWED[a]))))
        if a in NO_GL:
            for no, line in enumerate(code_only(text).split("\n"), 1):
                for name in GL_NAMES.findall(line):
                    faults.append("%s:%d: names %s; GL is engine/render's own" % (rel, no, name.rstrip("( ")))
    for f in faults:
        print(f)
    if faults:
        print("%d include and layer faults (tools/includes/includes.py --fix rewrites old include forms)" % len(faults))
        return 1
    print("includes: every one a path from the root, every layer pointing down")
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--root", default=os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")))
    ap.add_argument("--generated", action="append", default=[], help="a build folder of generated headers")
    ap.add_argument("--fix", action="store_true")
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    return fix(root) if args.fix else check(root, [os.path.abspath(g) for g in args.generated])


if __name__ == "__main__":
    sys.exit(main())
