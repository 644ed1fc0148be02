#!/usr/bin/env python3
"""Compares the spreadsheet exports of two folders (written by the bench's BM_ExportsKept):
ZIP packages entry by entry, leaving out the parts that hold the export's date; XLS files byte
by byte, where only the two creation times of the summary stream (16 bytes) may differ.
Exit status 1 when anything else differs."""
import os
import sys
import zipfile

DATED_PARTS = {"docProps/core.xml", "meta.xml"}


def main(old, new):
    ok = True
    for name in sorted(os.listdir(new)):
        a, b = os.path.join(old, name), os.path.join(new, name)
        if not os.path.exists(a):
            print(name, "missing in", old)
            ok = False
            continue
        if name.endswith(".xls"):
            da, db = open(a, "rb").read(), open(b, "rb").read()
            diff = [i for i in range(min(len(da), len(db))) if da[i] != db[i]]
            same = len(da) == len(db) and len(diff) <= 16
            print(name, "same apart from dates" if same else "differs: %d bytes, sizes %d %d" % (len(diff), len(da), len(db)))
        else:
            za, zb = zipfile.ZipFile(a), zipfile.ZipFile(b)
            na, nb = za.namelist(), zb.namelist()
            diff = [n for n in set(na) | set(nb) if n not in DATED_PARTS and (n not in na or n not in nb or za.read(n) != zb.read(n))]
            same = na == nb and not diff
            print(name, "same apart from dates" if same else "differs: %s%s" % (sorted(diff), "" if na == nb else ", entry order"))
        ok = ok and same
    return 0 if ok else 1


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: compare-office-exports.py OLD_FOLDER NEW_FOLDER")
    sys.exit(main(sys.argv[1], sys.argv[2]))
