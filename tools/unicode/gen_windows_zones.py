#!/usr/bin/env python3
"""Writes the zone-key tables of CTimeZone from the Unicode CLDR windowsZones data.

kWindowsToIana: every Windows zone name and the IANA zone of its territory
"001" entry, in ascending byte order of Windows names. kIanaToWindows: every
IANA name that a windowsZones entry lists (any territory) and the Windows zone
name of that entry, in ascending byte order of IANA names. A name listed under
two Windows zones is refused (the data has none).

Usage (from the repository root; the source defaults to Debian's
unicode-cldr-core, OUTPUT to platform/time/windows_zones.cpp):
  python3 tools/unicode/gen_windows_zones.py [windowsZones.xml [OUTPUT]]
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

DEFAULT_SOURCE = "/usr/share/unicode/cldr/common/supplemental/windowsZones.xml"

HEADER = """\
// Zone keys of both platforms, from Unicode CLDR {version}: generated, do not edit.
//
// Source: common/supplemental/windowsZones.xml of the Unicode Common Locale
// Data Repository (CLDR), as Debian's unicode-cldr-core installs it:
// CLDR {version}, windowsZones typeVersion {type_version}, otherVersion {other_version}.
// Regenerate from the repository root with:
//   python3 tools/unicode/gen_windows_zones.py {source}
//
// kWindowsToIana: every Windows zone name and the IANA zone of its territory
// "001" entry, {windows} pairs, in ascending byte order of Windows names.
// kIanaToWindows: every IANA name an entry lists (any territory) and that
// entry's Windows zone name, {iana} pairs, in ascending byte order of IANA
// names.
//
// CLDR data: Copyright (c) 1991-2022 Unicode, Inc., used under the Unicode
// License (Unicode-DFS-2016; www.unicode.org/copyright.html).
#include "platform/time/windows_zones.h"

// clang-format off
namespace zorvplatform::tz {{
"""


def cldr_version(source):
    dtd = os.path.join(os.path.dirname(source), "..", "dtd", "ldmlSupplemental.dtd")
    try:
        with open(dtd, encoding="utf-8") as text:
            found = re.search(r'cldrVersion\s+CDATA\s+#FIXED\s+"([^"]+)"', text.read())
            if found:
                return found.group(1)
    except OSError:
        pass
    return "unknown"


def read_tables(source):
    root = ET.parse(source).getroot()
    zones = root.find("windowsZones/mapTimezones")
    windows_to_iana, iana_to_windows = {}, {}
    for entry in zones.iter("mapZone"):
        windows, territory, names = entry.get("other"), entry.get("territory"), entry.get("type").split()
        if territory == "001":
            if windows in windows_to_iana or len(names) != 1:
                sys.exit(f"{windows}: not exactly one territory 001 zone")
            windows_to_iana[windows] = names[0]
        for name in names:
            if iana_to_windows.setdefault(name, windows) != windows:
                sys.exit(f"{name}: listed under {iana_to_windows[name]} and {windows}")
    missing = set(iana_to_windows.values()) - set(windows_to_iana)
    if missing:
        sys.exit(f"no territory 001 zone for {sorted(missing)}")
    return zones.get("typeVersion", "?"), zones.get("otherVersion", "?"), windows_to_iana, iana_to_windows


def utf8_order(pairs):
    return sorted(pairs.items(), key=lambda pair: pair[0].encode("utf-8"))


def emit(name, pairs, out):
    out.write(f"\nconst ZoneKeyPair {name}Pairs[{len(pairs)}] = {{\n")
    for key, value in utf8_order(pairs):
        out.write(f'    {{"{key}", "{value}"}},\n')
    out.write(f"}};\nconst std::span<const ZoneKeyPair> {name}({name}Pairs);\n")


def main():
    if len(sys.argv) > 3:
        sys.exit("usage: gen_windows_zones.py [windowsZones.xml [OUTPUT]]")
    source = sys.argv[1] if len(sys.argv) >= 2 else DEFAULT_SOURCE
    output = sys.argv[2] if len(sys.argv) == 3 else "platform/time/windows_zones.cpp"
    type_version, other_version, windows_to_iana, iana_to_windows = read_tables(source)
    with open(output, "w", encoding="utf-8", newline="\n") as out:
        out.write(HEADER.format(version=cldr_version(source), type_version=type_version,
                                other_version=other_version, source=source,
                                windows=len(windows_to_iana), iana=len(iana_to_windows)))
        emit("kWindowsToIana", windows_to_iana, out)
        emit("kIanaToWindows", iana_to_windows, out)
        out.write("\n}  // namespace zorvplatform::tz\n// clang-format on\n")


if __name__ == "__main__":
    main()
