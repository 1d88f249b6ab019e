// The Linux zone source: the TZif reader (versions, every length checked,
// malformed files refused), zone names, and the zone setting and store as
// the zone source reads them.
#include "platform/os/zone_source.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/linux/tzif.h"
#include "platform/os/linux/zone_names.h"
#include "tests/support/test_support.h"
#include "tests/support/tzif_builder.h"

namespace {

namespace lb = zorvplatform::os::linux_backend;
namespace os = zorvplatform::os;
using lb::ParseTzif;
using lb::TzifData;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using tziftesting::BerlinParts;
using tziftesting::BuildTzif;
using tziftesting::TzifParts;

// Each version adds an optional part: leap records for 4 and the indicator arrays for 3. The
// reader must step over them to reach the types and, from version 2, the footer; version 1 has no
// footer, hence the empty one.
TEST(TzifTest, ReadsEveryVersion) {
  for (int version = 1; version <= 4; ++version) {
    SCOPED_TRACE(version);
    TzifParts parts = BerlinParts(version);
    parts.leapCount = version == 4 ? 2 : 0;
    parts.indicators = version == 3;
    TzifData data;
    ASSERT_TRUE(ParseTzif(BuildTzif(parts), data));
    EXPECT_EQ(data.version, version);
    EXPECT_EQ(data.transitions, parts.transitions);
    EXPECT_EQ(data.transitionTypes, parts.transitionTypes);
    ASSERT_EQ(data.types.size(), 2u);
    EXPECT_EQ(data.types[1].utcOffset, 7200);
    EXPECT_TRUE(data.types[1].isDst);
    EXPECT_EQ(data.types[1].abbreviationIndex, 4);
    EXPECT_EQ(data.footer, version == 1 ? "" : parts.footer);
  }
}

// Times beyond the signed 32-bit range need the 64-bit block of version 2 and later.
TEST(TzifTest, ReadsSixtyFourBitTimesOfLaterVersions) {
  TzifParts parts = BerlinParts();
  parts.transitions = {-5000000000LL, 4102444800LL};  // 1811 and 2100: beyond 32 bits
  TzifData data;
  ASSERT_TRUE(ParseTzif(BuildTzif(parts), data));
  EXPECT_EQ(data.transitions, parts.transitions);
  // A slim file: its 32-bit block empty, the data in the 64-bit block only.
  std::string slim;
  // The slim file's first block, with 4-byte times, is empty; the second, with 8-byte times, must
  // still be found after it and yield the same transitions and footer.
  tziftesting::PutBlock(slim, TzifParts{}, 4);
  tziftesting::PutBlock(slim, parts, 8);
  slim += "\n" + parts.footer + "\n";
  ASSERT_TRUE(ParseTzif(slim, data));
  EXPECT_EQ(data.transitions, parts.transitions);
  EXPECT_EQ(data.footer, parts.footer);
}

// Leap records and indicators are switched on so that cuts inside those parts are tried too; every
// length from 0 up to one byte short must fail.
TEST(TzifTest, EveryTruncationIsRefused) {
  for (int version : {1, 2}) {
    TzifParts parts = BerlinParts(version);
    parts.leapCount = 1;
    parts.indicators = true;
    const std::string file = BuildTzif(parts);
    TzifData data;
    ASSERT_TRUE(ParseTzif(file, data));
    for (std::size_t length = 0; length < file.size(); ++length) {
      SCOPED_TRACE(length);
      // Copy so that the sanitizers see any read past the end.
      const std::string part = file.substr(0, length);
      EXPECT_FALSE(ParseTzif(part, data));
    }
  }
}

// Each row either changes the parts before building (change) or edits the built bytes (patch),
// leaving the other null; each patch writes bytes of the built file, and its label names what it
// breaks.
TEST(TzifTest, RefusesInconsistentFiles) {
  struct Row {
    const char* what;
    void (*change)(TzifParts&);
    void (*patch)(std::string&);
  };
  const Row rows[] = {
      {"transitions out of order",
       [](TzifParts& s) {
         s.transitions = {1729990800, 1711846800};
       },
       nullptr},
      {"repeated transition",
       [](TzifParts& s) {
         s.transitions = {1711846800, 1711846800};
       },
       nullptr},
      {"type index beyond the types",
       [](TzifParts& s) {
         // With two types, index 2 is one past the last.
         s.transitionTypes = {1, 2};
       },
       nullptr},
      {"no types",
       [](TzifParts& s) {
         s.types.clear();
         s.transitions.clear();
         s.transitionTypes.clear();
       },
       nullptr},
      {"no abbreviations",
       [](TzifParts& s) {
         s.abbreviations.clear();
         // The one type points at abbreviation 0, which no longer exists.
         s.types = {{0, false, 0}};
         s.transitions.clear();
         s.transitionTypes.clear();
       },
       nullptr},
      {"abbreviation index beyond the characters", [](TzifParts& s) { s.types[1].abbreviationIndex = 9; },
       nullptr},
      {"offset out of range", [](TzifParts& s) { s.types[0].utcOffset = INT32_MIN; }, nullptr},
      {"footer without its final newline", [](TzifParts& s) { s.footer = "CET-1\nx"; }, nullptr},
      {"bad magic", nullptr, [](std::string& f) { f[0] = 'X'; }},
      {"unknown version", nullptr, [](std::string& f) { f[4] = '5'; }},
      {"second header of another version", nullptr, [](std::string& f) { f[f.find("TZif", 4) + 4] = '3'; }},
      {"daylight flag not 0 or 1", nullptr, [](std::string& f) { f[44 + 8 + 2 + 4] = 2; }},
      {"huge transition count", nullptr, [](std::string& f) { f[32] = '\x7f'; }},
      {"huge character count", nullptr, [](std::string& f) { f[40] = '\xff'; }},
      {"indicator count not the type count", nullptr, [](std::string& f) { f[23] = 1; }},
      {"text after the footer", nullptr, [](std::string& f) { f += "x"; }},
      {"no footer", nullptr, [](std::string& f) { f.resize(f.rfind('\n', f.size() - 2)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TzifParts parts = BerlinParts();
    if (row.change) row.change(parts);
    std::string file = BuildTzif(parts);
    if (row.patch) row.patch(file);
    TzifData data;
    EXPECT_FALSE(ParseTzif(file, data));
  }
  TzifData data;
  // One byte over kMaxTzifBytes is refused too.
  EXPECT_FALSE(ParseTzif(std::string(lb::kMaxTzifBytes + 1, 'T'), data));
}

TEST(TzifTest, ZoneDataHoldsEachTransitionsOffsetAndTheFooter) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    TzifParts parts = BerlinParts(version);
    parts.types.push_back({-3600, false, 0});
    parts.transitions.push_back(1800000000);
    parts.transitionTypes = {1, 2, 0};
    os::ZoneData data;
    ASSERT_TRUE(lb::ZoneDataFromTzif(BuildTzif(parts), data));
    EXPECT_EQ(data, tziftesting::ZoneDataOf(parts));
    // Each change gets its type's offset: types {1, 2, 0} give 7200, -3600 (the added type) and
    // 3600.
    EXPECT_EQ(data.changeOffsets, (std::vector<std::int32_t>{7200, -3600, 3600}));
  }
  os::ZoneData data;
  // The first 60 bytes hold only part of the file, so no ZoneData is made.
  EXPECT_FALSE(lb::ZoneDataFromTzif(BuildTzif(BerlinParts()).substr(0, 60), data));
}

TEST(ZoneNamesTest, SafeNamesAndNamesFromPaths) {
  using lb::IsSafeZoneName;
  using lb::ZoneNameFromPath;
  // Folder prefixes such as "posix/" pass; names that could leave the folder or hold other
  // characters fail.
  for (const char* good : {"UTC", "Europe/Berlin", "America/Argentina/Buenos_Aires", "Etc/GMT+5",
                           "Etc/GMT-14", "America/Port-au-Prince", "posix/Europe/Berlin"})
    EXPECT_TRUE(IsSafeZoneName(good)) << good;
  for (const char* bad : {"", "/etc/passwd", "../escape", "Europe/../../escape", "Europe//Berlin", "Europe/",
                          "./UTC", "Europe/Ber lin", "Europe\\Berlin", "Zone\n"})
    EXPECT_FALSE(IsSafeZoneName(bad)) << bad;

  struct Row {
    const char* path;
    const char* dir;
    const char* name;
  };
  // The second path does not start with dir, so the name comes from the last "zoneinfo/". The
  // fourth matches "/opt/tz" only as a prefix of "/opt/tzdata" and holds no "zoneinfo/", so it
  // gives no name.
  const Row rows[] = {
      {"/usr/share/zoneinfo/Europe/Berlin", "/usr/share/zoneinfo", "Europe/Berlin"},
      {"../usr/share/zoneinfo/Etc/UTC", "/usr/share/zoneinfo", "Etc/UTC"},
      {"/opt/tz/Asia/Tokyo", "/opt/tz", "Asia/Tokyo"},
      {"/opt/tzdata/Asia/Tokyo", "/opt/tz", ""},
      {"/var/db/timezone/zoneinfo/America/New_York", "/usr/share/zoneinfo", "America/New_York"},
      {"/etc/localtime", "/usr/share/zoneinfo", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(ZoneNameFromPath(row.path, row.dir), row.name) << row.path;
}

// A zone folder that TZDIR names, and the zone setting as ListZones and
// ReadZone see it.
class ZoneStoreTest : public ::testing::Test {
 protected:
  // TZDIR names the temporary folder while the fixture lives. The index lists "../escape", which
  // IsSafeZoneName keeps out of the keys, and links Test/Link to Test/Berlin.
  ZoneStoreTest() : tzdir_("TZDIR", tmp_.Path("zoneinfo").c_str()) {
    std::filesystem::create_directories(tmp_.Path("zoneinfo/Test"));
    tmp_.WriteFile("zoneinfo/tzdata.zi",
                   "Z Test/Berlin 1 - X\nZ Test/Fixed 1 - X\nZ ../escape 1 - X\n"
                   "L Test/Berlin Test/Link\n");
    tmp_.WriteFile("zoneinfo/Test/Berlin", BuildTzif(BerlinParts()));
    tmp_.WriteFile("zoneinfo/Test/Link", BuildTzif(BerlinParts()));
    TzifParts fixed;
    fixed.footer = "<+03>-3";
    fixed.types = {{10800, false, 0}};
    tmp_.WriteFile("zoneinfo/Test/Fixed", BuildTzif(fixed));
    // Test/Broken exists but cannot be read as TZif.
    tmp_.WriteFile("zoneinfo/Test/Broken", BuildTzif(BerlinParts()).substr(0, 60));
    tmp_.WriteFile("elsewhere", BuildTzif(fixed));
  }
  TempDir tmp_;
  ScopedEnv tzdir_;
};

TEST_F(ZoneStoreTest, ListsZonesAndWhatTheSettingNames) {
  struct Row {
    const char* tz;
    const char* key;
    bool hasData;
  };
  const std::string elsewhere = tmp_.Path("elsewhere");
  const std::string inside = ":" + tmp_.Path("zoneinfo/Test/Link");
  // ":Test/Link" loses its colon and resolves through the link to Test/Berlin, and the absolute
  // path inside TZDIR gives its name the same way. "elsewhere" has data but no key, and "" is UTC
  // with no file. "CET-1CEST" keeps its name though no such file exists. "../escape" is no plain
  // name, so it gets neither key nor data.
  const Row rows[] = {
      {"Test/Berlin", "Test/Berlin", true},
      {":Test/Link", "Test/Berlin", true},
      {inside.c_str(), "Test/Berlin", true},
      {elsewhere.c_str(), "", true},
      {"", "UTC", false},
      {"CET-1CEST", "CET-1CEST", false},
      {"../escape", "", false},
      {"Test/Broken", "Test/Broken", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tz);
    ScopedEnv tz("TZ", row.tz);
    const os::ZoneList list = os::ListZones();
    EXPECT_EQ(list.keys, (std::vector<std::string>{"Test/Berlin", "Test/Fixed"}));
    EXPECT_EQ(list.systemKey, row.key);
    EXPECT_EQ(list.systemData.has_value(), row.hasData);
  }
}

TEST_F(ZoneStoreTest, ReadsAZoneByKeyAndRefusesWhatIsNoZone) {
  const os::Result<os::ZoneData> berlin = os::ReadZone("Test/Berlin");
  ASSERT_TRUE(berlin.ok());
  EXPECT_EQ(*berlin, tziftesting::ZoneDataOf(BerlinParts()));
  EXPECT_EQ(os::ReadZone("Test/Missing").error(), os::kErrorNotFound);
  EXPECT_EQ(os::ReadZone("Test/Broken").error(), os::kErrorInvalidArgument);
  // A folder is no zone file.
  EXPECT_FALSE(os::ReadZone("Test").ok());  // a folder
  // Names that could leave the folder are refused before any read.
  EXPECT_EQ(os::ReadZone("../elsewhere").error(), os::kErrorInvalidArgument);
  EXPECT_EQ(os::ReadZone("/etc/localtime").error(), os::kErrorInvalidArgument);
}

// What conversions get: the file the setting names, else the value as a
// rule string, each with a new generation.
TEST_F(ZoneStoreTest, SystemZoneFollowsTheSetting) {
  struct Row {
    const char* tz;
    std::int32_t initial;
    const char* rule;
  };
  // A missing or broken file leaves the value itself as the rule: ":JST-9" without its colon, and
  // "" with an empty rule and offset 0.
  const Row rows[] = {
      {"Test/Fixed", 10800, "<+03>-3"},
      {"Test/Broken", 0, "Test/Broken"},
      {":JST-9", 0, "JST-9"},
      {"", 0, ""},
      {"Test/Berlin", 3600, "CET-1CEST,M3.5.0,M10.5.0/3"},
  };
  // The zone current before the rows is the baseline; each row changes TZ, so each must bring a
  // new generation.
  std::uint64_t generation = os::CurrentSystemZone().generation;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tz);
    ScopedEnv tz("TZ", row.tz);
    const os::SystemZone& zone = os::CurrentSystemZone();
    EXPECT_NE(zone.generation, generation);
    generation = zone.generation;
    EXPECT_EQ(zone.data.initialOffset, row.initial);
    EXPECT_EQ(zone.data.annualRule, row.rule);
    // A second call with the same setting reuses the snapshot and keeps the generation.
    EXPECT_EQ(os::CurrentSystemZone().generation, generation);
  }
}

}  // namespace
