// The zone-key tables: what the generator makes of the CLDR data, and
// lookups in them.
#include "platform/time/windows_zones.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/test_support.h"

namespace {

using zorvplatform::tz::FindZoneKey;
using zorvplatform::tz::kIanaToWindows;
using zorvplatform::tz::kWindowsToIana;

constexpr const char* kSource = "/usr/share/unicode/cldr/common/supplemental/windowsZones.xml";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The checked-in tables are what the generator makes of the data (Debian's
// unicode-cldr-core; scripts/setup installs it).
TEST(WindowsZones, MatchGenerator) {
  SKIP_ON_WINDOWS("runs the generator with python3; the checked-in table is the same source on both builds");
  if (!std::filesystem::exists(kSource)) GTEST_SKIP() << "no CLDR data at " << kSource;
  testsupport::TempDir dir;
  const auto result =
      testsupport::RunChild({"python3", PLATFORM_SOURCE_DIR "/tools/unicode/gen_windows_zones.py", kSource,
                             dir.Path("windows_zones.cpp")});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string checkedIn = ReadFile(PLATFORM_SOURCE_DIR "/platform/time/windows_zones.cpp");
  ASSERT_FALSE(checkedIn.empty());
  EXPECT_TRUE(ReadFile(dir.Path("windows_zones.cpp")) == checkedIn)
      << "regenerate platform/time/windows_zones.cpp";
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

}  // namespace
