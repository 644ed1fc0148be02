#!/usr/bin/env python3
"""Fails when the tree breaks its layering:
- src/script (the script languages' engine) includes anything but src/platform and src/script;
- a layer below the script bindings (platform, script, report, engine, export) includes src/bindings;
- the PDF export includes the XLS export (what both use lives below them);
- a source file sits where no layer or test executable builds it: directly in src/export or
  tests/export (the exports live in the family folders), or in src/script/bindings or
  tests/script/bindings (the bindings live in src/bindings and tests/bindings).
Usage: check-layers.py [SOURCE_DIR]; prints each offence, includes as file:line."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

# (folder, allowed(include) -> bool, what the rule says)
RULES = [
    ("src/script", lambda inc: "/" not in inc or inc.startswith(("platform/", "script/")),
     "src/script includes only src/platform and src/script"),
] + [
    (folder, lambda inc: not inc.startswith("bindings/"), "nothing below src/bindings includes it")
    for folder in ("src/platform", "src/script", "src/report", "src/engine", "src/export")
] + [
    ("src/export/pdf", lambda inc: not inc.startswith("export/xls/"), "src/export/pdf includes nothing from src/export/xls"),
]


# Folders whose own files nothing globs, with where such a file belongs.
UNBUILT = [
    ("src/export", "a family folder of src/export (common, csv, office, xls, pdf)"),
    ("src/script/bindings", "src/bindings"),
    ("tests/export", "a family folder of tests/export"),
    ("tests/script/bindings", "tests/bindings"),
]


def main(root):
    bad = 0
    for folder, home in UNBUILT:
        base = os.path.join(root, folder)
        for name in sorted(os.listdir(base)) if os.path.isdir(base) else []:
            if name.endswith((".h", ".cpp")) and os.path.isfile(os.path.join(base, name)):
                print("%s/%s: no layer builds this folder's files; it belongs in %s" % (folder, name, home))
                bad += 1
    for folder, allowed, rule in RULES:
        base = os.path.join(root, folder)
        if not os.path.isdir(base):
            print("check-layers: %s is missing" % folder, file=sys.stderr)
            bad += 1
            continue
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and not allowed(m.group(1)):
                            print("%s:%d: includes %s (%s)" % (os.path.relpath(path, root), number, m.group(1), rule))
                            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")))
