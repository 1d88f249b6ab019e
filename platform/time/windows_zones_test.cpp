// The zone-key and zone-name tables: what the generators make of the CLDR
// data, lookups in them, and link names through the catalogue.
#include "platform/time/windows_zones.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "libplatform/timezone.h"
#include "platform/time/zone_display_names.h"
#include "tests/support/test_support.h"

namespace {

using zorvplatform::tz::FindZoneKey;
using zorvplatform::tz::kIanaToWindows;
using zorvplatform::tz::kWindowsToIana;

constexpr const char* kCldr = "/usr/share/unicode/cldr/common";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The checked-in tables are what their generators make of the data
// (Debian's unicode-cldr-core; scripts/setup installs it).
TEST(WindowsZones, MatchGenerator) {
  SKIP_ON_WINDOWS(
      "runs the generators with python3; the checked-in tables are the same source on both builds");
  struct Row {
    const char* generator;
    std::string source;
    const char* output;
  } rows[] = {
      {"gen_windows_zones.py", std::string(kCldr) + "/supplemental/windowsZones.xml", "windows_zones.cpp"},
      {"gen_zone_names.py", kCldr, "zone_display_names.cpp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.generator);
    if (!std::filesystem::exists(row.source)) GTEST_SKIP() << "no CLDR data at " << row.source;
    testsupport::TempDir dir;
    const auto result =
        testsupport::RunChild({"python3", std::string(PLATFORM_SOURCE_DIR "/tools/unicode/") + row.generator,
                               row.source, dir.Path(row.output)});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const std::string checkedIn = ReadFile(std::string(PLATFORM_SOURCE_DIR "/platform/time/") + row.output);
    ASSERT_FALSE(checkedIn.empty());
    EXPECT_TRUE(ReadFile(dir.Path(row.output)) == checkedIn) << "regenerate platform/time/" << row.output;
  }
}

// Every key of both tables is found by the lookup, every Windows name that
// an IANA name leads to has a territory "001" zone, and keys between or
// beyond them are not found.
TEST(WindowsZones, EveryKeyIsFound) {
  for (const auto* table : {&kWindowsToIana, &kIanaToWindows})
    for (const auto& pair : *table) EXPECT_EQ(FindZoneKey(*table, pair.key), pair.value) << pair.key;
  for (const auto& pair : kIanaToWindows) EXPECT_NE(FindZoneKey(kWindowsToIana, pair.value), nullptr);
  for (const char* none : {"", "A", "Europe/Berlin ", "europe/berlin", "zzz"})
    EXPECT_EQ(FindZoneKey(kIanaToWindows, none), nullptr) << none;
  EXPECT_STREQ(FindZoneKey(kWindowsToIana, "W. Europe Standard Time"), "Europe/Berlin");
  EXPECT_STREQ(FindZoneKey(kIanaToWindows, "America/New_York"), "Eastern Standard Time");
}

// The display text of a zone comes from its CLDR name, also when CLDR knows
// the zone by an older IANA name; a name CLDR does not know has none.
TEST(ZoneDisplayNames, ByNameOrAlias) {
  struct Row {
    const char* name;
    const char* text;  // nullptr: none
  } rows[] = {
      {"Europe/Berlin", "Central European Time (Berlin)"},
      {"Asia/Kolkata", "India Standard Time (Kolkata)"},  // CLDR: Asia/Calcutta
      {"Asia/Calcutta", "India Standard Time (Kolkata)"},
      {"US/Eastern", "Eastern Time (New York)"},
      {"Etc/UTC", "Coordinated Universal Time"},
      {"America/Sao_Paulo", "Brasilia Time (Sao Paulo)"},
      {"Antarctica/DumontDUrville", "Dumont-d\u2019Urville Time (Dumont d\u2019Urville)"},
      {"Etc/GMT+5", nullptr},
      {"Test/Nowhere", nullptr},
      {"europe/berlin", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const char* text = zorvplatform::tz::CldrZoneDisplayName(row.name);
    EXPECT_EQ(std::string(text != nullptr ? text : "(none)"), row.text != nullptr ? row.text : "(none)");
  }
}

// IANA link names find their zone on both builds (on Linux through the
// system's links, on Windows through the CLDR names and aliases), and report
// the zone's own keys; the names are matched exactly.
TEST(ZoneLinks, FindTheirZone) {
  CTimeZone zones;
  struct Row {
    const char* link;
    const char* zone;  // the same zone under a name the catalogue lists or pairs directly
  } rows[] = {
      {"US/Eastern", "America/New_York"},
      {"Europe/Kiev", "FLE Standard Time"},
      {"Asia/Calcutta", "India Standard Time"},
      {"Asia/Kolkata", "India Standard Time"},
      {"GMT", "UTC"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.link);
    const CString link = testsupport::W(row.link), zone = testsupport::W(row.zone);
    TIME_ZONE_INFORMATION viaLink, direct;
    ASSERT_TRUE(zones.GetTimeZoneInfo(zone, direct));
    ASSERT_TRUE(zones.GetTimeZoneInfo(link, viaLink));
    EXPECT_EQ(std::memcmp(&viaLink, &direct, sizeof direct), 0);
    CString linkKey, zoneKey, display;
    ASSERT_TRUE(zones.GetTimeZoneWindowsKey(link, linkKey));
    ASSERT_TRUE(zones.GetTimeZoneWindowsKey(zone, zoneKey));
    EXPECT_EQ(linkKey, zoneKey);
    EXPECT_TRUE(zones.GetTimeZoneDisplayName(link, display));
    CString lower = link;
    lower.MakeLower();
    EXPECT_FALSE(zones.GetTimeZoneInfo(lower, viaLink));
  }
}

}  // namespace
