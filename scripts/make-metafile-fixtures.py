#!/usr/bin/env python3
"""Writes the metafile fixtures of the player's tests (tests/data/graphics/metafiles): one
enhanced and one placeable Windows metafile using the records real pictures use, and the small
pictures of the view tests (tests/data/views). The files are checked in; run this after a change."""
import os
import struct

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")

# ---- enhanced metafiles ----

def rec(t, payload=b""):
    return struct.pack("<II", t, 8 + len(payload)) + payload

def rectl(l, t, r, b):
    return struct.pack("<iiii", l, t, r, b)

def dib24(w, h, pixels):
    """A bottom-up 24-bit DIB: header and bits; pixels are rows top to bottom of (r, g, b)."""
    stride = (w * 3 + 3) // 4 * 4
    bits = b""
    for row in reversed(pixels):
        line = b"".join(bytes((b, g, r)) for (r, g, b) in row)
        bits += line + b"\0" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(bits), 3780, 3780, 0, 0)
    return info, bits

def emf():
    W, H = 400, 300  # reference pixels at 96 per inch: 1 pixel = 0.2645833 mm
    recs = []
    add = recs.append
    add(rec(17, struct.pack("<I", 8)))                      # SETMAPMODE anisotropic
    add(rec(9, struct.pack("<ii", 800, 600)))               # SETWINDOWEXTEX
    add(rec(11, struct.pack("<ii", W, H)))                  # SETVIEWPORTEXTEX
    add(rec(18, struct.pack("<I", 1)))                      # SETBKMODE transparent
    # background
    add(rec(39, struct.pack("<IIII", 1, 0, 0xF0F0F0, 0)))  # CREATEBRUSHINDIRECT 1 solid light grey
    add(rec(37, struct.pack("<I", 1)))
    add(rec(37, struct.pack("<I", 0x80000008)))            # NULL_PEN
    add(rec(43, rectl(0, 0, 800, 600)))                     # RECTANGLE
    # a red rectangle with a thick blue pen
    add(rec(38, struct.pack("<IIiiI", 2, 0, 8, 0, 0xFF0000)))   # CREATEPEN 2: solid, width 8, blue
    add(rec(39, struct.pack("<IIII", 3, 0, 0x0000FF, 0)))       # brush 3 red
    add(rec(37, struct.pack("<I", 2)))
    add(rec(37, struct.pack("<I", 3)))
    add(rec(43, rectl(40, 40, 300, 200)))
    # a green ellipse
    add(rec(39, struct.pack("<IIII", 4, 0, 0x00C000, 0)))
    add(rec(37, struct.pack("<I", 4)))
    add(rec(37, struct.pack("<I", 0x80000007)))            # BLACK_PEN
    add(rec(42, rectl(360, 40, 760, 240)))
    # save, rotate 30 degrees about (200, 400), a yellow square, restore
    add(rec(33))                                            # SAVEDC
    import math
    a = math.radians(30)
    c, s = math.cos(a), math.sin(a)
    dx = 200 - (200 * c - 400 * s)
    dy = 400 - (200 * s + 400 * c)
    add(rec(36, struct.pack("<ffffffI", c, s, -s, c, dx, dy, 4)))  # MODIFYWORLDTRANSFORM set
    add(rec(39, struct.pack("<IIII", 5, 0, 0x00FFFF, 0)))
    add(rec(37, struct.pack("<I", 5)))
    add(rec(43, rectl(140, 340, 260, 460)))
    add(rec(34, struct.pack("<i", -1)))                     # RESTOREDC
    # a magenta triangle (POLYGON16) and a dark polyline
    add(rec(39, struct.pack("<IIII", 6, 0, 0xFF00FF, 0)))
    add(rec(37, struct.pack("<I", 6)))
    pts = [(400, 300), (560, 300), (480, 420)]
    add(rec(86, rectl(400, 300, 560, 420) + struct.pack("<I", 3) + b"".join(struct.pack("<hh", *p) for p in pts)))
    add(rec(38, struct.pack("<IIiiI", 7, 0, 6, 0, 0x404040)))
    add(rec(37, struct.pack("<I", 7)))
    pts = [(600, 300), (660, 420), (720, 300), (780, 420)]
    add(rec(4, rectl(600, 300, 780, 420) + struct.pack("<I", 4) + b"".join(struct.pack("<ii", *p) for p in pts)))
    # a path: a closed Bezier shape filled in cyan and stroked
    add(rec(39, struct.pack("<IIII", 8, 0, 0xFFFF00, 0)))
    add(rec(37, struct.pack("<I", 8)))
    add(rec(59))                                            # BEGINPATH
    add(rec(27, struct.pack("<ii", 60, 560)))               # MOVETOEX
    bz = [(60, 440), (220, 440), (220, 560)]
    add(rec(5, rectl(60, 440, 220, 560) + struct.pack("<I", 3) + b"".join(struct.pack("<ii", *p) for p in bz)))
    add(rec(61))                                            # CLOSEFIGURE
    add(rec(60))                                            # ENDPATH
    add(rec(63, rectl(60, 440, 220, 560)))                  # STROKEANDFILLPATH
    # a pie in orange, clipped to its upper half
    add(rec(33))
    add(rec(30, rectl(250, 440, 400, 510)))                 # INTERSECTCLIPRECT
    add(rec(39, struct.pack("<IIII", 9, 0, 0x0080FF, 0)))
    add(rec(37, struct.pack("<I", 9)))
    add(rec(47, rectl(250, 440, 400, 580) + struct.pack("<iiii", 400, 510, 250, 510)))  # PIE
    add(rec(34, struct.pack("<i", -1)))
    # a bitmap stretched: 2 x 2 pixels red, green / blue, white
    info, bits = dib24(2, 2, [[(255, 0, 0), (0, 255, 0)], [(0, 0, 255), (255, 255, 255)]])
    head = 8 + 72
    body = rectl(440, 440, 600, 580) + struct.pack("<iiiiii", 440, 440, 0, 0, 2, 2)
    body += struct.pack("<IIIIII", head, len(info), head + len(info), len(bits), 0, 0x00CC0020)
    body += struct.pack("<ii", 160, 140)
    add(rec(81, body + info + bits))                        # STRETCHDIBITS
    # a bit-block transfer of a 2 x 1 bitmap (black, grey) at its size scaled by the window
    info, bits = dib24(2, 1, [[(0, 0, 0), (128, 128, 128)]])
    head = 8 + 100
    body = rectl(640, 460, 760, 560) + struct.pack("<iiii", 640, 460, 120, 100) + struct.pack("<I", 0x00CC0020)
    body += struct.pack("<ii", 0, 0) + struct.pack("<ffffff", 60, 0, 0, 100, 0, 0)
    body += struct.pack("<II", 0, 0) + struct.pack("<IIII", head, len(info), head + len(info), len(bits))
    add(rec(77, body + struct.pack("<ii", 2, 1) + info + bits))  # STRETCHBLT (BitBlt's stretching form)
    # a plain bit-block transfer of a 40 x 40 bitmap: dark blue left half, white right half
    info, bits = dib24(40, 40, [[(0, 0, 128)] * 20 + [(255, 255, 255)] * 20 for _ in range(40)])
    head = 8 + 92
    body = rectl(700, 200, 740, 240) + struct.pack("<iiii", 700, 200, 40, 40) + struct.pack("<I", 0x00CC0020)
    body += struct.pack("<ii", 0, 0) + struct.pack("<ffffff", 1, 0, 0, 1, 0, 0)
    body += struct.pack("<II", 0, 0) + struct.pack("<IIII", head, len(info), head + len(info), len(bits))
    add(rec(76, body + info + bits))                        # BITBLT
    # text
    face = "Arial".encode("utf-16-le").ljust(64, b"\0")
    lf = struct.pack("<iiiiiBBBBBBBB", -60, 0, 0, 0, 700, 0, 0, 0, 1, 0, 0, 0, 0) + face
    add(rec(82, struct.pack("<I", 10) + lf))                # EXTCREATEFONTINDIRECTW
    add(rec(37, struct.pack("<I", 10)))
    add(rec(24, struct.pack("<I", 0x000000)))               # SETTEXTCOLOR black
    add(rec(22, struct.pack("<I", 0)))                      # SETTEXTALIGN top left
    text = "Vemora"
    emrtext_off = 8 + 16 + 4 + 4 + 4
    chars = text.encode("utf-16-le")
    off_string = emrtext_off + 40
    payload = rectl(300, 240, 500, 300) + struct.pack("<Iff", 1, 1.0, 1.0)
    payload += struct.pack("<iiIII", 300, 240, len(text), off_string, 0) + rectl(0, 0, 0, 0) + struct.pack("<I", 0)
    payload += chars + b"\0" * ((4 - len(chars) % 4) % 4)
    add(rec(84, payload))                                   # EXTTEXTOUTW
    add(rec(40, struct.pack("<I", 10)))                     # DELETEOBJECT
    add(rec(14, struct.pack("<III", 0, 0x10, 20)))          # EOF
    body = b"".join(recs)
    # the frame in 0.01 mm of the whole picture, the reference device 96 per inch
    fw, fh = round(W * 2540 / 96), round(H * 2540 / 96)
    desc = b""
    header = struct.pack("<II", 1, 108) + rectl(0, 0, W - 1, H - 1) + rectl(0, 0, fw, fh)
    header += struct.pack("<IIIIHHIII", 0x464D4520, 0x10000, 0, len(recs) + 1, 12, 0, 0, 0, 0)
    header += struct.pack("<iiii", 1920, 1080, 508, 286)
    header += struct.pack("<III", 0, 0, 0)
    header += struct.pack("<ii", 508000, 286000)
    # device 1920 x 1080 at 508 x 286 mm: 3.78 pixels per mm, about 96 per inch
    data = header + body
    data = data[:48] + struct.pack("<I", len(data)) + data[52:]
    return data

# ---- Windows metafiles ----

def wrec(func, payload=b""):
    assert len(payload) % 2 == 0
    return struct.pack("<IH", (6 + len(payload)) // 2, func) + payload

def wmf():
    recs = []
    add = recs.append
    add(wrec(0x020B, struct.pack("<hh", 0, 0)))             # SETWINDOWORG (y, x)
    add(wrec(0x020C, struct.pack("<hh", 600, 800)))         # SETWINDOWEXT (y, x)
    add(wrec(0x0102, struct.pack("<H", 1)))                 # SETBKMODE transparent
    add(wrec(0x02FC, struct.pack("<HIH", 0, 0xF0F0F0, 0)))  # brush 0 light grey
    add(wrec(0x02FA, struct.pack("<HhhI", 5, 0, 0, 0)))     # pen 1 null
    add(wrec(0x012D, struct.pack("<H", 0)))
    add(wrec(0x012D, struct.pack("<H", 1)))
    add(wrec(0x041B, struct.pack("<hhhh", 600, 800, 0, 0)))  # RECTANGLE (b, r, t, l)
    add(wrec(0x02FA, struct.pack("<HhhI", 0, 8, 0, 0xFF0000)))  # pen 2 blue, 8
    add(wrec(0x02FC, struct.pack("<HIH", 0, 0x0000FF, 0)))  # brush 3 red
    add(wrec(0x012D, struct.pack("<H", 2)))
    add(wrec(0x012D, struct.pack("<H", 3)))
    add(wrec(0x041B, struct.pack("<hhhh", 200, 300, 40, 40)))
    add(wrec(0x02FC, struct.pack("<HIH", 0, 0x00C000, 0)))  # brush 4 green
    add(wrec(0x012D, struct.pack("<H", 4)))
    add(wrec(0x0418, struct.pack("<hhhh", 240, 760, 40, 360)))  # ELLIPSE
    add(wrec(0x01F0, struct.pack("<H", 3)))                 # DELETEOBJECT red: slot 3 free
    add(wrec(0x02FC, struct.pack("<HIH", 0, 0xFF00FF, 0)))  # brush lands in slot 3: magenta
    add(wrec(0x012D, struct.pack("<H", 3)))
    pts = [(400, 300), (560, 300), (480, 420)]
    add(wrec(0x0324, struct.pack("<H", 3) + b"".join(struct.pack("<hh", *p) for p in pts)))  # POLYGON
    add(wrec(0x02FA, struct.pack("<HhhI", 0, 6, 0, 0x404040)))  # pen 5 dark grey
    add(wrec(0x012D, struct.pack("<H", 5)))
    pts = [(600, 300), (660, 420), (720, 300), (780, 420)]
    add(wrec(0x0325, struct.pack("<H", 4) + b"".join(struct.pack("<hh", *p) for p in pts)))  # POLYLINE
    add(wrec(0x02FC, struct.pack("<HIH", 0, 0x0080FF, 0)))  # brush 6 orange
    add(wrec(0x012D, struct.pack("<H", 6)))
    add(wrec(0x012D, struct.pack("<H", 1)))                 # null pen
    add(wrec(0x081A, struct.pack("<hhhhhhhh", 510, 250, 510, 400, 580, 400, 440, 250)))  # PIE
    # a 2 x 2 bitmap stretched
    info, bits = dib24(2, 2, [[(255, 0, 0), (0, 255, 0)], [(0, 0, 255), (255, 255, 255)]])
    add(wrec(0x0F43, struct.pack("<IHhhhhhhhh", 0x00CC0020, 0, 2, 2, 0, 0, 140, 160, 440, 440) + info + bits))
    # text
    add(wrec(0x02FB, struct.pack("<hhhhhBBBBBBBB", -60, 0, 0, 0, 700, 0, 0, 0, 204, 0, 0, 0, 0) +
             b"Arial".ljust(32, b"\0")))                    # font 7
    add(wrec(0x012D, struct.pack("<H", 7)))
    add(wrec(0x0209, struct.pack("<I", 0)))                 # SETTEXTCOLOR
    text = b"Vemora"
    add(wrec(0x0A32, struct.pack("<hhHH", 240, 300, len(text), 0) + text))  # EXTTEXTOUT (y, x)
    add(wrec(0x0000))
    body = b"".join(recs)
    maxrec = max(struct.unpack_from("<I", r)[0] for r in recs)
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, 8, maxrec, 0)
    # placeable header: key, handle, box, 1440 units per inch (800 units = 5.55 in), checksum
    ph = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 800, 600, 192, 0)
    words = struct.unpack("<10H", ph[:20])
    checksum = 0
    for w in words:
        checksum ^= w
    ph += struct.pack("<H", checksum)
    return ph + header + body


def view_pictures():
    """The view tests' small pictures (96 x 48 pixels): a red box on the picture's own size."""
    emf_data = bytearray(open(os.path.join(DATA, "views", "pic.emf"), "rb").read()[:108])
    body = rec(39, struct.pack("<IIII", 1, 0, 0x0000FF, 0)) + rec(37, struct.pack("<I", 1))
    body += rec(43, rectl(10, 10, 86, 38)) + rec(14, struct.pack("<III", 0, 0x10, 20))
    emf_data += body
    struct.pack_into("<II", emf_data, 48, len(emf_data), 4)
    struct.pack_into("<H", emf_data, 56, 2)
    open(os.path.join(DATA, "views", "pic.emf"), "wb").write(bytes(emf_data))
    wmf_data = bytearray(open(os.path.join(DATA, "views", "pic.wmf"), "rb").read()[:22 + 18])
    recs = [wrec(0x02FC, struct.pack("<HIH", 0, 0x0000FF, 0)), wrec(0x012D, struct.pack("<H", 0)),
            wrec(0x041B, struct.pack("<hhhh", 570, 1290, 150, 150)), wrec(0x0000)]
    wmf_data += b"".join(recs)
    struct.pack_into("<IHI", wmf_data, 22 + 6, (len(wmf_data) - 22) // 2, 1, 7)
    open(os.path.join(DATA, "views", "pic.wmf"), "wb").write(bytes(wmf_data))

if __name__ == "__main__":
    view_pictures()
    open(os.path.join(DATA, "graphics", "metafiles", "shapes.emf"), "wb").write(emf())
    open(os.path.join(DATA, "graphics", "metafiles", "shapes16.wmf"), "wb").write(wmf())
