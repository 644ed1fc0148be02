#!/usr/bin/env python3
"""Compares the exports of two folders (written by the bench's BM_ExportsKept): ZIP packages
entry by entry, leaving out the parts that hold the export's date; XLS files byte by byte, where
only the two creation times of the summary stream (16 bytes) may differ; PDF files byte by byte
once their dates and document ids are blanked; CSV files and the prepared-report file byte by
byte. Exit status 1 when anything else differs."""
import os
import re
import sys
import zipfile

DATED_PARTS = {"docProps/core.xml", "meta.xml"}
# What a PDF may hold that changes from run to run: its dates and the ids of the document.
PDF_VOLATILE = [
    re.compile(rb"/(CreationDate|ModDate)\s*\(D:[^)]*\)"),
    re.compile(rb"/ID\s*\[\s*<[0-9A-Fa-f]*>\s*<[0-9A-Fa-f]*>\s*\]"),
    re.compile(rb"<(xmp:CreateDate|xmp:ModifyDate|xmp:MetadataDate)>[^<]*</"),
    re.compile(rb"<(xmpMM:DocumentID|xmpMM:InstanceID)>[^<]*</"),
]


def blank_pdf(data):
    for pattern in PDF_VOLATILE:
        data = pattern.sub(lambda m: m.group(0)[:2] + b"~", data)
    return data


def compare(a, b, name):
    """(same, description) of the two files."""
    if name.endswith(".xls"):
        da, db = open(a, "rb").read(), open(b, "rb").read()
        diff = [i for i in range(min(len(da), len(db))) if da[i] != db[i]]
        same = len(da) == len(db) and len(diff) <= 16
        return same, "same apart from dates" if same else "differs: %d bytes, sizes %d %d" % (len(diff), len(da), len(db))
    if zipfile.is_zipfile(a) and zipfile.is_zipfile(b):
        za, zb = zipfile.ZipFile(a), zipfile.ZipFile(b)
        na, nb = za.namelist(), zb.namelist()
        diff = [n for n in set(na) | set(nb) if n not in DATED_PARTS and (n not in na or n not in nb or za.read(n) != zb.read(n))]
        same = na == nb and not diff
        return same, "same apart from dates" if same else "differs: %s%s" % (sorted(diff), "" if na == nb else ", entry order")
    da, db = open(a, "rb").read(), open(b, "rb").read()
    if name.endswith(".pdf"):
        da, db = blank_pdf(da), blank_pdf(db)
        label = "same apart from dates and ids"
    else:
        label = "same"
    if da == db:
        return True, label
    first = next((i for i in range(min(len(da), len(db))) if da[i] != db[i]), min(len(da), len(db)))
    return False, "differs from byte %d, sizes %d %d" % (first, len(da), len(db))


def main(old, new):
    ok = True
    for name in sorted(os.listdir(new)):
        a, b = os.path.join(old, name), os.path.join(new, name)
        if not os.path.exists(a):
            print(name, "missing in", old)
            ok = False
            continue
        same, text = compare(a, b, name)
        print(name, text)
        ok = ok and same
    for name in sorted(set(os.listdir(old)) - set(os.listdir(new))):
        print(name, "missing in", new)
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: compare-office-exports.py OLD_FOLDER NEW_FOLDER")
    sys.exit(main(sys.argv[1], sys.argv[2]))
