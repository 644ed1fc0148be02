#!/usr/bin/env python3
"""Fails when an include crosses the layers the wrong way:
- src/script (the script languages' engine) includes anything but src/platform and src/script;
- a layer below the script bindings (platform, script, report, engine, export) includes src/bindings;
- the PDF export includes the XLS export (what both use lives below them).
Usage: check-layers.py [SOURCE_DIR]; prints each offending include as file:line."""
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


def main(root):
    bad = 0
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
