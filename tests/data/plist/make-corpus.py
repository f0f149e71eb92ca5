#!/usr/bin/env python3
# Writes the corpus of valid property lists in valid/ and the lists of
# hostile/ that are sound in form but hostile in content. Each value below in
# the XML and the binary format (Python's plistlib, a writer independent of
# ours), plus lists written by hand for forms plistlib never writes. The
# expected reading of each is valid/NAME.expected; see PropertyListCorpusTest.
import datetime
import os
import plistlib
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "valid")
utc = datetime.timezone.utc


def when(*parts):
    return datetime.datetime(*parts)


def nested(depth):
    value = "bottom"
    for level in range(depth):
        value = [value, level] if level % 2 else {"level %d" % level: value, "n": level}
    return value


def dock():
    def tile(name, guid):
        return {"GUID": guid, "tile-type": "file-tile",
                "tile-data": {"bundle-identifier": "com.example." + name.lower(),
                              "file-label": name, "file-type": 41,
                              "file-data": {"_CFURLString": "file:///Applications/%s.app/" % name,
                                            "_CFURLStringType": 15},
                              "book": b"book\x00\x01" + name.encode()}}
    return {"autohide": True, "tilesize": 48, "magnification-scale": 1.5,
            "mod-count": 12, "version": 1, "lastShown": when(2024, 5, 1, 10, 0, 0, 250000),
            "persistent-apps": [tile(n, 1000 + i) for i, n in enumerate(["Mail", "Safari", "Žluťák", "Notes"])],
            "recent-apps": [tile("Gone", 2000)], "persistent-others": []}


values = {
    "every-kind": {"text": "Žluťoučký kůň \U0001F40E", "empty": "", "zero": 0, "one": 1, "negative": -1,
                   "byte": 255, "short": 256, "word": 65535, "word+1": 65536, "int": 2**31, "uint": 2**32,
                   "max": 2**63 - 1, "min": -2**63, "ratio": 1.5, "tiny": 5e-324, "huge": 1e300,
                   "minus zero": -0.0, "third": 1 / 3, "yes": True, "no": False,
                   "when": when(2025, 3, 1, 8, 15, 0), "blob": b"\x00\x01\xff", "nothing": b"",
                   "list": [], "table": {}},
    "unicode-keys": {"klíč s mezerou": 1, "日本語": "テキスト", "\U0001F600": "emoji key",
                     "Cafe\u0301": "NFD", "Caf\u00e9": "NFC", "a&b<c>": "marks & <tags>",
                     "tab\tand\nline": "kept", "long " * 10: "x" * 40, "ö" * 20: "ü" * 30},
    "nested": nested(40),
    "dates": [when(2001, 1, 1), when(2024, 5, 1, 10, 0, 0, 250000), when(2024, 5, 1, 10, 0, 0, 123456),
              when(1999, 12, 31, 23, 59, 59), when(1970, 1, 1), when(2100, 2, 28, 23, 59, 59)],
    "fraction-before-2001": [when(1999, 12, 31, 23, 59, 59, 500000)],
    # NSDate's placeholders and dates far from 2001, in both formats.
    "far-dates": [when(1, 1, 1), when(4001, 1, 1), when(1600, 2, 29, 6, 30, 15), when(1707, 3, 1),
                  when(2150, 6, 1, 12, 0, 1), when(9999, 12, 31, 23, 59, 59)],
    "big-integers": [2**63, 2**64 - 1, 2**63 - 1, -2**63],
    "data": {"all bytes": bytes(range(256)), "long": bytes(range(256)) * 8, "one": b"\x7f", "two": b"ab"},
    "dock": dock(),
    "shared": {"a": ["same", "same", "same"], "b": ["same", 7, 7], "c": [7, "same"]},
    "top-array": ["one", 2, 3.5, True],
    "long-lists": {"items": list(range(40)), "keys": {"k%02d" % i: i for i in range(20)}, "text": "t" * 300},
}

# plistlib writes an XML date in whole seconds; a date kept to the
# microsecond stands only in the binary form.
binary_only = {"dates", "fraction-before-2001"}

for name, value in values.items():
    with open(os.path.join(here, name + ".bin.plist"), "wb") as f:
        plistlib.dump(value, f, fmt=plistlib.FMT_BINARY, sort_keys=True)
    if name not in binary_only:
        with open(os.path.join(here, name + ".xml.plist"), "wb") as f:
            plistlib.dump(value, f, fmt=plistlib.FMT_XML, sort_keys=True)


def binary(objects, top=0, ref_size=1, offset_size=None):
    """A binary list from encoded objects; references in them are `ref_size` bytes."""
    body = b"bplist00"
    offsets = []
    for obj in objects:
        offsets.append(len(body))
        body += obj
    offset_size = offset_size or (1 if len(body) < 256 else 2)
    table = len(body)
    for o in offsets:
        body += o.to_bytes(offset_size, "big")
    return body + bytes(6) + bytes([offset_size, ref_size]) + struct.pack(">QQQ", len(objects), top, table)


def ascii_string(text):
    raw = text.encode("ascii")
    return (bytes([0x50 | len(raw)]) if len(raw) < 15 else b"\x5f\x10" + bytes([len(raw)])) + raw


# Forms the system's writer uses and plistlib does not: a 4-byte real, wide
# unsigned integers of 1, 2 and 4 bytes, 2-byte references, an 8-byte offset
# table and an ASCII text longer than 14 bytes.
hand_binary = {
    "float-and-widths": binary([
        b"\xa6\x00\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06",
        b"\x22" + struct.pack(">f", 0.1),
        b"\x10\xff", b"\x11\xff\xff", b"\x12\xff\xff\xff\xff",
        b"\x13" + struct.pack(">q", -42),
        ascii_string("a text of thirty-one characters"),
    ], ref_size=2, offset_size=8),
}
for name, data in hand_binary.items():
    with open(os.path.join(here, name + ".bin.plist"), "wb") as f:
        f.write(data)

# XML as people and other tools write it: comments, CDATA, character
# references, empty elements, hexadecimal and signed integers, reals in
# other spellings, white space in data, no declaration.
hand_xml = {
    "hand-written": """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<!-- written by hand -->
<plist version="1.0">
<dict>
\t<key>CFBundleIdentifier</key>
\t<string>com.example.hand</string>
\t<key>escaped</key><string>a&amp;b &lt;c&gt; &#x17E;&#382; <![CDATA[<raw & kept>]]></string>
\t<key>empty</key><string/>
\t<key>hex</key><integer>0x1F</integer>
\t<key>plus</key><integer>+5</integer>
\t<key>spaced</key><integer> 42 </integer>
\t<key>exponent</key><real>1e3</real>
\t<key>point</key><real>.5</real>
\t<key>integral real</key><real>7</real>
\t<key>data</key><data>
\tYm9v
\taw==
\t</data>
\t<key>empty dict</key><dict/>
\t<key>empty array</key><array/>
\t<key>inner<!-- comment --></key><array><true/><false/><!-- between --><string>x</string></array>
</dict>
</plist>
""",
    "no-declaration": "<plist><array><integer>-7</integer><string>ž</string></array></plist>",
}
for name, text in hand_xml.items():
    with open(os.path.join(here, name + ".xml.plist"), "w", encoding="utf-8") as f:
        f.write(text)

hostile = os.path.join(os.path.dirname(here), "hostile")
# Text holding a NUL, which libplist 2.2 aborts on when the text is read.
with open(os.path.join(hostile, "utf16-nul.bin.plist"), "wb") as f:
    plistlib.dump({"CFBundleIdentifier": "\u017e\0"}, f, fmt=plistlib.FMT_BINARY)
# A Dock whose settings hold text no XML can carry.
nul_dock = dock()
nul_dock["persistent-apps"][0]["tile-data"]["file-label"] = "Mail\0"
with open(os.path.join(hostile, "dock-with-nul.bin.plist"), "wb") as f:
    plistlib.dump(nul_dock, f, fmt=plistlib.FMT_BINARY, sort_keys=True)
