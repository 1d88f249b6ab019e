#!/usr/bin/env python3
"""Writes the zone-name tables of CTimeZone from the Unicode CLDR data.

kZoneAliases: every other IANA name of a CLDR zone (from bcp47/timezone.xml,
including deprecated zones' names, which lead to their preferred zone) and
the zone's CLDR identifier (the first name CLDR lists for it), in ascending
byte order of names.

kZoneDisplayNames: every CLDR zone identifier and its English display text,
in ascending byte order of identifiers. The text is the zone's long name
(the zone's own generic or standard name when English gives one, else that
of the metazone it uses today, generic before standard) followed by its
exemplar city in parentheses: "Central European Time (Berlin)". A zone with
no such name is shown by its city alone; the Etc zones without a name have
no entry. The exemplar city is the English one, else root's, else the
identifier's last part with "_" read as a space, as CLDR derives it. The
catalogue puts the standard offset in front: "(UTC+01:00) ...".

Usage (from the repository root; CLDR defaults to Debian's
unicode-cldr-core, OUTPUT to platform/time/zone_display_names.cpp):
  python3 tools/unicode/gen_zone_names.py [CLDR_COMMON_DIR [OUTPUT]]
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

DEFAULT_SOURCE = "/usr/share/unicode/cldr/common"

HEADER = """\
// Zone names for display, from Unicode CLDR {version}: generated, do not edit.
//
// Sources, from the Unicode Common Locale Data Repository (CLDR) {version} as
// Debian's unicode-cldr-core installs it: bcp47/timezone.xml (zone names and
// their aliases), supplemental/metaZones.xml (each zone's metazone today),
// main/en.xml (English metazone and zone names, exemplar cities) and
// main/root.xml (exemplar cities).
// Regenerate from the repository root with:
//   python3 tools/unicode/gen_zone_names.py {source}
//
// kZoneAliases: {aliases} other IANA names of CLDR zones and each one's CLDR
// identifier, in ascending byte order of names.
// kZoneDisplayNames: {names} CLDR identifiers and each one's English long name
// and exemplar city ("Central European Time (Berlin)"), in ascending byte
// order of identifiers.
//
// CLDR data: Copyright (c) 1991-2022 Unicode, Inc., used under the Unicode
// License (Unicode-DFS-2016; www.unicode.org/copyright.html).
#include "platform/time/zone_display_names.h"

// clang-format off
namespace zorvplatform::tz {{
"""


def cldr_version(common):
    try:
        with open(os.path.join(common, "dtd", "ldmlSupplemental.dtd"), encoding="utf-8") as text:
            found = re.search(r'cldrVersion\s+CDATA\s+#FIXED\s+"([^"]+)"', text.read())
            if found:
                return found.group(1)
    except OSError:
        pass
    return "unknown"


def read_zones(common):
    """The CLDR identifier of every zone, and every other name -> identifier."""
    root = ET.parse(os.path.join(common, "bcp47", "timezone.xml")).getroot()
    types = {}
    for entry in root.iter("type"):
        types[entry.get("name")] = entry
    ids, aliases = [], {}
    for name, entry in types.items():
        names = (entry.get("alias") or "").split()
        if not names:
            continue
        target = entry
        if entry.get("preferred"):
            target = types[entry.get("preferred")]
        target_names = (target.get("alias") or "").split()
        if not target_names:
            sys.exit(f"{name}: preferred zone without a name")
        identifier = target_names[0]
        if target is entry:
            ids.append(identifier)
        for other in names:
            if other != identifier and aliases.setdefault(other, identifier) != identifier:
                sys.exit(f"{other}: an alias of {aliases[other]} and {identifier}")
    return ids, aliases


def read_metazones(common):
    """Each zone's metazone today (the usesMetazone without an end)."""
    root = ET.parse(os.path.join(common, "supplemental", "metaZones.xml")).getroot()
    today = {}
    for zone in root.iter("timezone"):
        for use in zone.iter("usesMetazone"):
            if use.get("to") is None:
                today[zone.get("type")] = use.get("mzone")
    return today


def read_names(path):
    """English (or root) zone names: zone -> {generic, standard, city}, metazone -> {generic, standard}."""
    root = ET.parse(path).getroot()
    names = root.find("dates/timeZoneNames")
    zones, metazones = {}, {}

    def long_names(element):
        found = {}
        for kind in ("generic", "standard"):
            node = element.find(f"long/{kind}")
            if node is not None and node.text:
                found[kind] = node.text
        return found

    for zone in names.iter("zone"):
        found = long_names(zone)
        city = zone.find("exemplarCity")
        if city is not None and city.text and city.get("alt") is None:
            found["city"] = city.text
        zones[zone.get("type")] = found
    for metazone in names.iter("metazone"):
        metazones[metazone.get("type")] = long_names(metazone)
    return zones, metazones


def display_names(common):
    ids, aliases = read_zones(common)
    metazone_of = read_metazones(common)
    en_zones, en_metazones = read_names(os.path.join(common, "main", "en.xml"))
    root_zones, _ = read_names(os.path.join(common, "main", "root.xml"))
    result = {}
    for identifier in ids:
        if identifier == "Etc/Unknown":
            continue
        own = en_zones.get(identifier, {})
        meta = en_metazones.get(metazone_of.get(identifier), {})
        name = own.get("generic") or own.get("standard") or meta.get("generic") or meta.get("standard")
        city = own.get("city") or root_zones.get(identifier, {}).get("city")
        if city is None and not identifier.startswith("Etc/"):
            city = identifier.rsplit("/", 1)[-1].replace("_", " ")
        if name and city:
            result[identifier] = f"{name} ({city})"
        elif name or city:
            result[identifier] = name or city
    return aliases, result


def c_string(text):
    """A C string literal; bytes outside printable ASCII as octal escapes."""
    out = []
    for byte in text.encode("utf-8"):
        if byte in (0x22, 0x5C):
            out.append("\\" + chr(byte))
        elif 0x20 <= byte < 0x7F:
            out.append(chr(byte))
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def emit(name, pairs, out):
    out.write(f"\nconst ZoneKeyPair {name}Pairs[{len(pairs)}] = {{\n")
    for key, value in sorted(pairs.items(), key=lambda pair: pair[0].encode("utf-8")):
        out.write(f"    {{{c_string(key)}, {c_string(value)}}},\n")
    out.write(f"}};\nconst std::span<const ZoneKeyPair> {name}({name}Pairs);\n")


def main():
    if len(sys.argv) > 3:
        sys.exit("usage: gen_zone_names.py [CLDR_COMMON_DIR [OUTPUT]]")
    source = sys.argv[1] if len(sys.argv) >= 2 else DEFAULT_SOURCE
    output = sys.argv[2] if len(sys.argv) == 3 else "platform/time/zone_display_names.cpp"
    aliases, names = display_names(source)
    with open(output, "w", encoding="utf-8", newline="\n") as out:
        out.write(HEADER.format(version=cldr_version(source), source=source, aliases=len(aliases),
                                names=len(names)))
        emit("kZoneAliases", aliases, out)
        emit("kZoneDisplayNames", names, out)
        out.write("\n}  // namespace zorvplatform::tz\n// clang-format on\n")


if __name__ == "__main__":
    main()
