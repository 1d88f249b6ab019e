#!/usr/bin/env python3
"""Writes the tables of the natural order (_NaturalCompare) from UnicodeData.txt.

kLetterKeys: for each character that case folding leaves as it is (its simple
uppercase mapping's simple lowercase mapping is itself) and that sorts as
something else: the letters it sorts as (up to three) and the accents that
set it apart from them (up to three, on the first letter). Taken from the
character's full canonical decomposition when that is a letter (General
Category L*) followed by nonspacing marks (Mn); a mark whose decomposition is
marks only sorts as those marks (no letter). Added by hand: letters with a
stroke or bar, which have no decomposition (o with stroke sorts as o with
U+0338, the others as their letter with U+0335), and letters read as two or
three (sharp s as ss, ae, oe, ij, the Latin ligatures ff to st, and the
digraphs lj, nj, dz), whose first letter carries kExpansion. A decomposition
into one of those letters (o with stroke and acute) sorts as that letter's
key with the accents added.

kMarks: the nonspacing marks that sort as accents of the letter before them
(those of the decompositions, and the blocks of combining diacritical
marks), as ranges. kNonLetters: white space, punctuation, symbols and
control, format, surrogate and private-use code points (General Category Z*,
P*, S*, Cc, Cf, Cs, Co), as ranges.

Usage (from the repository root; OUTPUT defaults to platform/text/natural_order_tables.cpp):
  python3 tools/unicode/gen_natural_order_tables.py ../shared/data/UnicodeData-9.0.0.txt [OUTPUT]
"""
import os
import sys

HEADER = """\
// Tables of the natural order, from Unicode {version}: generated, do not edit.
//
// Source: {source} of the Unicode Character Database, version {version}.
// Regenerate from the repository root with:
//   python3 tools/unicode/gen_natural_order_tables.py ../shared/data/{source}
//
// kLetterKeys ({keys} entries): what a case-folded character sorts as when
// that is not itself (canonical decompositions into a letter and nonspacing
// marks, letters with a stroke, letters read as two or three).
// kMarks ({marks} ranges): nonspacing marks that sort as accents.
// kNonLetters ({non_letters} ranges): white space, punctuation, symbols,
// control, format, surrogate and private-use code points.
// The rules are in tools/unicode/gen_natural_order_tables.py.
//
// Unicode data: Unicode, Inc., www.unicode.org/Public/{version}/ucd/UnicodeData.txt,
// Copyright (c) 1991-2016 Unicode, Inc., used under the Unicode terms of use
// (www.unicode.org/copyright.html).
#include "platform/text/natural_order_tables.h"

#include <iterator>

// clang-format off
namespace zorvplatform::natural {{
"""

NON_LETTER = {"Zs", "Zl", "Zp", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So",
              "Cc", "Cf", "Cs", "Co"}

# Blocks of combining diacritical marks whose nonspacing marks sort as accents.
MARK_BLOCKS = [(0x0300, 0x036F), (0x1DC0, 0x1DFF), (0xFE20, 0xFE2F)]

SHORT_STROKE, LONG_SOLIDUS = 0x0335, 0x0338
STROKES = {
    0x00F8: (0x006F, LONG_SOLIDUS),  # o with stroke
    0x0111: (0x0064, SHORT_STROKE),  # d with stroke
    0x0127: (0x0068, SHORT_STROKE),  # h with stroke
    0x0142: (0x006C, SHORT_STROKE),  # l with stroke
    0x0167: (0x0074, SHORT_STROKE),  # t with stroke
    0x0180: (0x0062, SHORT_STROKE),  # b with stroke
    0x01E5: (0x0067, SHORT_STROKE),  # g with stroke
    0x0268: (0x0069, SHORT_STROKE),  # i with stroke
    0x01B6: (0x007A, SHORT_STROKE),  # z with stroke
}
EXPANSIONS = {
    0x00DF: "ss", 0x00E6: "ae", 0x0153: "oe", 0x0133: "ij",
    0xFB00: "ff", 0xFB01: "fi", 0xFB02: "fl", 0xFB03: "ffi", 0xFB04: "ffl", 0xFB05: "st", 0xFB06: "st",
    0x01C9: "lj", 0x01CC: "nj", 0x01F3: "dz",
}
EXPANSION_MARK = "kExpansion"


def read(path):
    category, decomposition, lower, upper = {}, {}, {}, {}
    first = None
    with open(path, encoding="utf-8") as data:
        for line in data:
            fields = line.rstrip("\n").split(";")
            if len(fields) < 15:
                continue
            code = int(fields[0], 16)
            if fields[1].endswith("First>"):
                first = code
                continue
            if fields[1].endswith("Last>"):
                for c in range(first, code + 1):
                    category[c] = fields[2]
                continue
            category[code] = fields[2]
            if fields[5] and not fields[5].startswith("<"):
                decomposition[code] = [int(x, 16) for x in fields[5].split()]
            # The library's case tables: Lu with a lowercase, Ll with an uppercase mapping.
            if fields[2] == "Lu" and fields[13]:
                lower[code] = int(fields[13], 16)
            if fields[2] == "Ll" and fields[12]:
                upper[code] = int(fields[12], 16)
    return category, decomposition, lower, upper


def ranges_of(codes):
    out = []
    for c in sorted(codes):
        if out and out[-1][1] == c - 1:
            out[-1][1] = c
        else:
            out.append([c, c])
    return out


def build(path):
    category, decomposition, lower, upper = read(path)

    def fold(c):
        u = upper.get(c, c)
        return lower.get(u, u)

    def full(c):
        if c not in decomposition:
            return [c]
        parts = decomposition[c]
        return full(parts[0]) + [m for p in parts[1:] for m in full(p)]

    keys = {}
    for code, parts in decomposition.items():
        if fold(code) != code:
            continue
        d = full(code)
        if all(category.get(c) == "Mn" for c in d):
            keys[code] = ([], d)
        elif category.get(d[0], "").startswith("L") and all(category.get(c) == "Mn" for c in d[1:]):
            keys[code] = ([fold(d[0])], d[1:])
    marks = {m for _, ms in keys.values() for m in ms}
    for first, last in MARK_BLOCKS:
        marks |= {c for c in range(first, last + 1) if category.get(c) == "Mn"}
    for code, (base, mark) in STROKES.items():
        keys[code] = ([base], [mark])
        marks.add(mark)
    for code, letters in EXPANSIONS.items():
        keys[code] = ([ord(c) for c in letters], [EXPANSION_MARK])
    # A decomposition into a letter of those (o with stroke and acute) sorts
    # as that letter's key with the accents added.
    for code, (letters, ms) in keys.items():
        if len(letters) == 1 and letters[0] != code and letters[0] in keys:
            inner_letters, inner_marks = keys[letters[0]]
            keys[code] = (inner_letters, inner_marks + ms)
    for code, (letters, ms) in keys.items():
        assert fold(code) == code and len(letters) <= 3 and len(ms) <= 3, hex(code)
    non_letters = ranges_of(c for c, cat in category.items() if cat in NON_LETTER)
    return keys, ranges_of(marks), non_letters


def hex_list(values, width):
    values = list(values) + [0] * (width - len(values))
    return "{" + ", ".join(v if isinstance(v, str) else f"0x{v:04X}" for v in values) + "}"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: gen_natural_order_tables.py UnicodeData-X.Y.Z.txt [OUTPUT]")
    path = sys.argv[1]
    output = sys.argv[2] if len(sys.argv) == 3 else "platform/text/natural_order_tables.cpp"
    source = os.path.basename(path)
    version = source.removeprefix("UnicodeData-").removesuffix(".txt")
    keys, marks, non_letters = build(path)
    with open(output, "w", encoding="utf-8", newline="\n") as out:
        out.write(HEADER.format(version=version, source=source, keys=len(keys), marks=len(marks),
                                non_letters=len(non_letters)))
        out.write(f"\nconst LetterKey kLetterKeys[{len(keys)}] = {{\n")
        for code in sorted(keys):
            letters, ms = keys[code]
            out.write(f"    {{0x{code:04X}, {hex_list(letters, 3)}, {hex_list(ms, 3)}}},\n")
        out.write("};\n")
        for name, ranges in (("kMarks", marks), ("kNonLetters", non_letters)):
            out.write(f"\nconst CodeRange {name}[{len(ranges)}] = {{\n")
            for i in range(0, len(ranges), 4):
                row = ", ".join(f"{{0x{a:04X}, 0x{b:04X}}}" for a, b in ranges[i:i + 4])
                out.write(f"    {row},\n")
            out.write("};\n")
        out.write("\nconst std::size_t kLetterKeyCount = std::size(kLetterKeys);\n")
        out.write("const std::size_t kMarkCount = std::size(kMarks);\n")
        out.write("const std::size_t kNonLetterCount = std::size(kNonLetters);\n")
        out.write("\n}  // namespace zorvplatform::natural\n// clang-format on\n")


if __name__ == "__main__":
    main()
