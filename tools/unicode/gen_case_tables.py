#!/usr/bin/env python3
"""Writes the simple case-mapping tables of CUtf8String from UnicodeData.txt.

to_lower: every character of General Category Lu with a simple lowercase
mapping (field 13); to_upper: every character of General Category Ll with a
simple uppercase mapping (field 12). Pairs in ascending order of keys.

Usage (from the repository root; OUTPUT defaults to platform/text/case_tables.cpp):
  python3 tools/unicode/gen_case_tables.py ../shared/data/UnicodeData-9.0.0.txt [OUTPUT]
"""
import os
import sys

HEADER = """\
// Simple case mappings of Unicode {version}: generated, do not edit.
//
// Source: {source} of the Unicode Character Database, version {version}.
// Regenerate from the repository root with:
//   python3 tools/unicode/gen_case_tables.py ../shared/data/{source}
//
// kToLowerPairs: every character of General Category Lu with a simple
// lowercase mapping (field 13), {lower} pairs. kToUpperPairs: every character
// of General Category Ll with a simple uppercase mapping (field 12), {upper}
// pairs. Both in ascending order of keys.
//
// Unicode data: Unicode, Inc., www.unicode.org/Public/{version}/ucd/UnicodeData.txt,
// Copyright (c) 1991-2016 Unicode, Inc., used under the Unicode terms of use
// (www.unicode.org/copyright.html).
#include "platform/text/case_tables.h"

// clang-format off
namespace zorvplatform::casemap {{
"""


def read_pairs(path):
    lower, upper = [], []
    with open(path, encoding="utf-8") as data:
        for line in data:
            fields = line.rstrip("\n").split(";")
            if len(fields) < 15:
                continue
            code = int(fields[0], 16)
            category = fields[2]
            if category == "Lu" and fields[13]:
                lower.append((code, int(fields[13], 16)))
            elif category == "Ll" and fields[12]:
                upper.append((code, int(fields[12], 16)))
    return sorted(lower), sorted(upper)


def emit(name, pairs, out):
    out.write(f"\nconst CasePair {name}[{len(pairs)}] = {{\n")
    for i in range(0, len(pairs), 4):
        row = ", ".join(f"{{0x{k:04X}, 0x{v:04X}}}" for k, v in pairs[i:i + 4])
        out.write(f"    {row},\n")
    out.write("};\n")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: gen_case_tables.py UnicodeData-X.Y.Z.txt [OUTPUT]")
    path = sys.argv[1]
    output = sys.argv[2] if len(sys.argv) == 3 else "platform/text/case_tables.cpp"
    source = os.path.basename(path)
    version = source.removeprefix("UnicodeData-").removesuffix(".txt")
    lower, upper = read_pairs(path)
    with open(output, "w", encoding="utf-8", newline="\n") as out:
        out.write(HEADER.format(version=version, source=source, lower=len(lower), upper=len(upper)))
        emit("kToLowerPairs", lower, out)
        emit("kToUpperPairs", upper, out)
        out.write("\n}  // namespace zorvplatform::casemap\n// clang-format on\n")


if __name__ == "__main__":
    main()
