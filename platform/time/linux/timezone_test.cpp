// CTimeZone over a zone folder the tests control, and against the real
// database with zdump as the oracle.
// Linux only: the catalogue here comes from IANA zone folders (TZDIR).
#include "libplatform/timezone.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/time/tzrule.h"
#include "tests/support/test_support.h"
#include "tests/support/tzif_builder.h"

namespace {

using testsupport::MakeSystemTime;
using testsupport::ScopedEnv;
using testsupport::ScopedTZ;
using testsupport::TempDir;
using testsupport::U8;
using testsupport::W;
using tziftesting::BerlinParts;
using tziftesting::BuildTzif;
using tziftesting::TzifParts;

// Shows date and time to the second only, so comparisons in this file ignore milliseconds and
// day-of-week.
std::string Text(const SYSTEMTIME& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
  return text;
}

// A zone of one local-time type at offset seconds east of UTC, with the footer's rule string for
// the times the file's own data does not cover; version selects the TZif version BuildTzif writes.
TzifParts FixedParts(std::int32_t offset, const char* footer, int version = 2) {
  TzifParts parts;
  parts.version = version;
  parts.types = {{offset, false, 0}};
  // The four-character std::string keeps the abbreviation's terminating NUL, which a constructor
  // from the plain literal would stop before.
  parts.abbreviations = std::string("XXX\0", 4);
  parts.footer = footer;
  return parts;
}

// A zone folder: TZDIR points at <tmp>/zoneinfo for the fixture's life.
class ZoneFolder {
 public:
  // Members initialize in declaration order, tmp_, dir_, tzdir_, so dir_ exists before tzdir_
  // takes its c_str(); reordering the fields would hand TZDIR an unset string.
  ZoneFolder() : dir_(tmp_.Path("zoneinfo")), tzdir_("TZDIR", dir_.c_str()) {
    std::filesystem::create_directories(dir_);
  }
  // name is relative to the zone folder; parent folders are made first, and the path is turned
  // back into one relative to the temporary directory, the form WriteFile takes in its other calls
  // here.
  void Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path path = std::filesystem::path(dir_) / name;
    std::filesystem::create_directories(path.parent_path());
    tmp_.WriteFile(std::filesystem::relative(path, tmp_.path()).string(), bytes);
  }
  const std::string& dir() const { return dir_; }
  const TempDir& tmp() const { return tmp_; }

  // The standard fixture: four good zones, a link, and zones that must drop.
  void WriteStandard() const {
    // The "# version test" line is the data version the catalogue reports; Z lines name zones and
    // L lines links, target first. Only Test/Berlin, Test/Sydney, Test/Kolkata and Etc/UTC are
    // expected in the catalogue: Test/Missing has no file, and the other three extra zones must
    // drop for a truncated file, an incomplete rule or a path leaving the folder.
    Write("tzdata.zi",
          "# version test\n"
          "Z Test/Berlin 0:53:28 - LMT 1893 Ap\n"
          "Z Test/Sydney 10:4:52 - LMT 1895 F\n"
          "Z Test/Kolkata 5:53:28 - LMT 1854 Jun 28\n"
          "Z Etc/UTC 0 - UTC\n"
          "Z Test/Broken 1 - X\n"
          "Z Test/Missing 1 - X\n"
          "Z Test/BadRule 1 - X\n"
          "Z ../escape 1 - X\n"
          "L Test/Berlin Test/Link\n"
          "L Etc/UTC UTC\n"
          "R X 1 2 - Ja 1 0 0 -\n");
    Write("Test/Berlin", BuildTzif(BerlinParts()));
    // Sydney and Kolkata are written as TZif versions 3 and 4, so versions beyond the default 2
    // are read as well.
    TzifParts sydney = FixedParts(36000, "AEST-10AEDT,M10.1.0,M4.1.0/3", 3);
    Write("Test/Sydney", BuildTzif(sydney));
    Write("Test/Kolkata", BuildTzif(FixedParts(19800, "IST-5:30", 4)));
    Write("Etc/UTC", BuildTzif(FixedParts(0, "UTC0")));
    // The first 60 bytes of a good file: a truncated zone.
    Write("Test/Broken", BuildTzif(BerlinParts()).substr(0, 60));
    // The footer names a daylight start rule with no end rule.
    Write("Test/BadRule", BuildTzif(FixedParts(0, "CET-1CEST,M3.5.0")));
    // A file also stands at the link's path, yet the link is reported under its target,
    // Test/Berlin.
    Write("Test/Link", BuildTzif(BerlinParts()));
    // Written beside the zone folder, where "../escape" from inside it points; neither the
    // catalogue nor a TZ of that name may reach it.
    tmp_.WriteFile("escape", BuildTzif(FixedParts(0, "UTC0")));
  }

 private:
  TempDir tmp_;
  std::string dir_;
  ScopedEnv tzdir_;
};

// Lists the catalogue's keys as UTF-8 and, when current is given, stores the current zone's key
// there.
std::vector<std::string> Keys(const CTimeZone& zones, std::string* current = nullptr) {
  std::vector<CString> names;
  CString currentKey;
  zones.GetTimeZones(names, currentKey);
  if (current) *current = U8(currentKey);
  std::vector<std::string> keys;
  for (const CString& n : names) keys.push_back(U8(n));
  return keys;
}

TEST(TimeZoneCatalogueTest, ListsTheGoodZonesInKeyOrder) {
  ZoneFolder folder;
  folder.WriteStandard();
  ScopedTZ tz("Test/Berlin");
  CTimeZone zones;
  std::string current;
  // Keys come sorted, without the link or the dropped zones, and the current key is the zone that
  // TZ names.
  EXPECT_EQ(Keys(zones, &current),
            (std::vector<std::string>{"Etc/UTC", "Test/Berlin", "Test/Kolkata", "Test/Sydney"}));
  EXPECT_EQ(current, "Test/Berlin");

  // Appends without clearing.
  std::vector<CString> names{W("first")};
  CString currentKey = W("x");
  EXPECT_TRUE(zones.GetTimeZones(names, currentKey));
  EXPECT_TRUE(zones.GetTimeZones(names, currentKey));
  // "first" plus the four keys from each of the two calls makes 9, and index 5 is the first key of
  // the second call.
  ASSERT_EQ(names.size(), 9u);
  EXPECT_EQ(U8(names[0]), "first");
  EXPECT_EQ(U8(names[5]), "Etc/UTC");

  CString version;
  EXPECT_TRUE(zones.GetTimeZoneDataVersion(version));
  EXPECT_EQ(U8(version), "test");
}

TEST(TimeZoneCatalogueTest, CurrentZoneFollowsTz) {
  ZoneFolder folder;
  folder.WriteStandard();
  // A zone file outside the folder that equals one in it.
  folder.tmp().WriteFile("copy", BuildTzif(FixedParts(19800, "IST-5:30", 4)));
  const std::string sydneyPath = ":" + folder.dir() + "/Test/Sydney";
  const std::string copyPath = folder.tmp().Path("copy");
  struct Row {
    const char* tz;
    const char* current;
  };
  // An empty TZ gives Etc/UTC; a bare rule string, a key in the wrong case, a truncated file and a
  // path out of the folder give no current key.
  const Row rows[] = {
      {"Test/Sydney", "Test/Sydney"},
      {":Test/Sydney", "Test/Sydney"},
      {"Test/Link", "Test/Berlin"},
      {"UTC", "Etc/UTC"},
      {"", "Etc/UTC"},
      {sydneyPath.c_str(), "Test/Sydney"},
      {copyPath.c_str(), "Test/Kolkata"},
      {"CET-1CEST", ""},
      {"test/sydney", ""},
      {"Test/Broken", ""},
      {"../escape", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tz);
    ScopedTZ tz(row.tz);
    CTimeZone zones;
    std::string current;
    Keys(zones, &current);
    EXPECT_EQ(current, row.current);
  }
}

// With nothing to read, GetTimeZones and GetTimeZoneDisplayName fail and clear their string
// outputs.
TEST(TimeZoneCatalogueTest, EmptyOrMissingDatabaseGivesAnEmptyCatalogue) {
  ZoneFolder folder;  // no index, no tables
  CTimeZone zones;
  std::vector<CString> names;
  CString current = W("x");
  EXPECT_FALSE(zones.GetTimeZones(names, current));
  EXPECT_TRUE(current.IsEmpty());
  CString display = W("x");
  EXPECT_FALSE(zones.GetTimeZoneDisplayName(_T("Etc/UTC"), display));
  EXPECT_TRUE(display.IsEmpty());
}

TEST(TimeZoneCatalogueTest, NamedFifoIsSkippedWithoutBlocking) {
  ZoneFolder folder;
  folder.WriteStandard();
  // The index is replaced so that it lists only the FIFO and Etc/UTC.
  folder.Write("tzdata.zi", "Z Test/Fifo 1 - X\nZ Etc/UTC 0 - UTC\n");
  const std::string fifo = folder.dir() + "/Test/Fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading waits for a writer: the alarm ends a child
  // that blocks. TZ is set there alone, as the C library would open it too.
  EXPECT_EQ(testsupport::RunInChildProcess([&] {
              // If an open blocks on the FIFO, the alarm's signal ends the child after ten
              // seconds, so it does not return 0 and a hang fails the test instead of stalling it.
              alarm(10);
              setenv("TZ", (":" + fifo).c_str(), 1);
              CTimeZone zones;
              std::string current;
              // The FIFO must be neither listed nor taken as the current zone.
              return Keys(zones, &current) == std::vector<std::string>{"Etc/UTC"} && current.empty() ? 0 : 1;
            }),
            0);
}

TEST(TimeZoneCatalogueTest, ZoneTablesNameTheZonesWithoutAnIndex) {
  ZoneFolder folder;
  // With no tzdata.zi, the third tab-separated column of zone1970.tab names the zones; comment
  // lines and a fourth column are passed over.
  folder.Write("zone1970.tab",
               "# comment\n"
               "DE,DK\t+5230+01322\tTest/Berlin\n"
               "AU\t-3352+15113\tTest/Sydney\tNew South Wales\n");
  folder.Write("Test/Berlin", BuildTzif(BerlinParts()));
  folder.Write("Test/Sydney", BuildTzif(FixedParts(36000, "AEST-10AEDT,M10.1.0,M4.1.0/3")));
  CTimeZone zones;
  EXPECT_EQ(Keys(zones), (std::vector<std::string>{"Test/Berlin", "Test/Sydney"}));
  CString version = W("x");
  EXPECT_FALSE(zones.GetTimeZoneDataVersion(version));  // only tzdata.zi says
  EXPECT_TRUE(version.IsEmpty());
}

// Keys match only in their exact case, while GetTimeZoneName matches display names in any case.
// Display names take the form "(UTC+hh:mm) name", the name being the key itself for these test
// zones and a descriptive one for Etc/UTC.
TEST(TimeZoneCatalogueTest, LookupsAreCaseSensitiveByKeyAndNotByDisplayName) {
  ZoneFolder folder;
  folder.WriteStandard();
  CTimeZone zones;
  CString display;
  EXPECT_TRUE(zones.GetTimeZoneDisplayName(_T("Test/Berlin"), display));
  EXPECT_EQ(U8(display), "(UTC+01:00) Test/Berlin");
  EXPECT_TRUE(zones.GetTimeZoneDisplayName(_T("Test/Kolkata"), display));
  EXPECT_EQ(U8(display), "(UTC+05:30) Test/Kolkata");
  EXPECT_TRUE(zones.GetTimeZoneDisplayName(_T("Etc/UTC"), display));
  EXPECT_EQ(U8(display), "(UTC+00:00) Coordinated Universal Time");
  // A link reports the display name of its target zone.
  EXPECT_TRUE(zones.GetTimeZoneDisplayName(_T("Test/Link"), display));
  EXPECT_EQ(U8(display), "(UTC+01:00) Test/Berlin");
  EXPECT_FALSE(zones.GetTimeZoneDisplayName(_T("test/link"), display));
  EXPECT_FALSE(zones.GetTimeZoneDisplayName(_T("test/berlin"), display));
  // A failed lookup clears the output string.
  EXPECT_TRUE(display.IsEmpty());
  EXPECT_FALSE(zones.GetTimeZoneDisplayName(nullptr, display));

  CString key = W("x");
  EXPECT_TRUE(zones.GetTimeZoneName(_T("(utc+10:00) TEST/SYDNEY"), key));
  EXPECT_EQ(U8(key), "Test/Sydney");
  // GetTimeZoneName takes a display name, so a bare key fails and clears key.
  EXPECT_FALSE(zones.GetTimeZoneName(_T("Test/Sydney"), key));
  EXPECT_TRUE(key.IsEmpty());
  EXPECT_FALSE(zones.GetTimeZoneName(nullptr, key));

  TIME_ZONE_INFORMATION info;
  // Filled with 0x5a so that the comparison with zero after the failed lookup proves every byte
  // was cleared.
  std::memset(&info, 0x5a, sizeof info);
  EXPECT_FALSE(zones.GetTimeZoneInfo(_T("TEST/BERLIN"), info));
  TIME_ZONE_INFORMATION zero{};
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
  std::memset(&info, 0x5a, sizeof info);
  ASSERT_TRUE(zones.GetTimeZoneInfo(_T("Test/Sydney"), info));
  // Bias is UTC minus local in minutes: UTC+10 gives -600, and the daylight hour of AEDT gives
  // DaylightBias -60. The rule's M4.1.0/3 gives standard time from April at 03:00, and M10.1.0
  // daylight time from October.
  EXPECT_EQ(info.Bias, -600);
  EXPECT_EQ(info.StandardBias, 0);
  EXPECT_EQ(info.DaylightBias, -60);
  EXPECT_EQ(info.StandardDate.wMonth, 4);
  EXPECT_EQ(info.StandardDate.wHour, 3);
  EXPECT_EQ(info.DaylightDate.wMonth, 10);
  // The standard name is empty and the daylight name holds a NUL in its last element.
  EXPECT_EQ(info.StandardName[0], 0);
  EXPECT_EQ(info.DaylightName[31], 0);

  bool dst = false;
  EXPECT_TRUE(zones.GetTimeZoneSupportsDST(_T("Test/Berlin"), dst));
  EXPECT_TRUE(dst);
  EXPECT_TRUE(zones.GetTimeZoneSupportsDST(_T("Test/Kolkata"), dst));
  EXPECT_FALSE(dst);
  dst = true;
  // Unlike the string outputs, dst is not touched by a failed lookup and keeps its true.
  EXPECT_FALSE(zones.GetTimeZoneSupportsDST(_T("test/kolkata"), dst));
  EXPECT_TRUE(dst);
}

// Keys of either form find a zone: a Windows name stands for the zone of its
// territory "001" entry (through an alias when the data names one), and each
// zone gives its Windows name (through an alias when no entry lists the
// zone itself).
TEST(TimeZoneCatalogueTest, KeysOfEitherFormFindAZoneAndEachZoneGivesBoth) {
  ZoneFolder folder;
  folder.Write("tzdata.zi",
               "Z Europe/Berlin 0:53:28 - LMT 1893 Ap\n"
               "Z Europe/Vienna 1:5:21 - LMT 1893 Ap\n"
               "Z Europe/Kyiv 2:2:4 - LMT 1880\n"
               "Z Asia/Kolkata 5:53:28 - LMT 1854 Jun 28\n"
               "Z Etc/UTC 0 - UTC\n"
               "Z Test/Sydney 10:4:52 - LMT 1895 F\n"
               "L Europe/Kyiv Europe/Kiev\n"
               "L Asia/Kolkata Asia/Calcutta\n");
  folder.Write("Europe/Berlin", BuildTzif(BerlinParts()));
  folder.Write("Europe/Vienna", BuildTzif(FixedParts(3600, "CET-1CEST,M3.5.0,M10.5.0/3")));
  folder.Write("Europe/Kyiv", BuildTzif(FixedParts(7200, "EET-2EEST,M3.5.0/3,M10.5.0/4")));
  folder.Write("Asia/Kolkata", BuildTzif(FixedParts(19800, "IST-5:30")));
  folder.Write("Etc/UTC", BuildTzif(FixedParts(0, "UTC0")));
  folder.Write("Test/Sydney", BuildTzif(FixedParts(36000, "AEST-10AEDT,M10.1.0,M4.1.0/3")));
  CTimeZone zones;
  // The links Europe/Kiev and Asia/Calcutta are not listed as keys of their own.
  EXPECT_EQ(Keys(zones), (std::vector<std::string>{"Asia/Kolkata", "Etc/UTC", "Europe/Berlin", "Europe/Kyiv",
                                                   "Europe/Vienna", "Test/Sydney"}));
  struct Row {
    const char* key;
    const char* iana;     // nullptr: not found
    const char* windows;  // nullptr: none
    const char* display;  // after the offset
  };
  const Row rows[] = {
      {"Europe/Berlin", "Europe/Berlin", "W. Europe Standard Time", "Central European Time (Berlin)"},
      {"Europe/Vienna", "Europe/Vienna", "W. Europe Standard Time", "Central European Time (Vienna)"},
      {"W. Europe Standard Time", "Europe/Berlin", "W. Europe Standard Time",
       "Central European Time (Berlin)"},
      // CLDR knows the zone only by the link's name.
      {"Europe/Kyiv", "Europe/Kyiv", "FLE Standard Time", "Eastern European Time (Kyiv)"},
      {"FLE Standard Time", "Europe/Kyiv", "FLE Standard Time", "Eastern European Time (Kyiv)"},
      {"India Standard Time", "Asia/Kolkata", "India Standard Time", "India Standard Time (Kolkata)"},
      {"Etc/UTC", "Etc/UTC", "UTC", "Coordinated Universal Time"},
      {"UTC", "Etc/UTC", "UTC", "Coordinated Universal Time"},
      {"Test/Sydney", "Test/Sydney", nullptr, "Test/Sydney"},  // CLDR has no name for it
      {"w. europe standard time", nullptr, nullptr, nullptr},
      // A link finds its zone, which reports its own key.
      {"Europe/Kiev", "Europe/Kyiv", "FLE Standard Time", "Eastern European Time (Kyiv)"},
      {"Asia/Calcutta", "Asia/Kolkata", "India Standard Time", "India Standard Time (Kolkata)"},
      {"europe/kiev", nullptr, nullptr, nullptr},
      {"Romance Standard Time", nullptr, nullptr, nullptr},  // its zone is not in the catalogue
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    const CString key = W(row.key);
    CString iana = W("x"), windows = W("x"), display;
    // Each output starts as "x", so the comparison with "" proves that a failed lookup clears it.
    EXPECT_EQ(zones.GetTimeZoneIanaKey(key, iana), row.iana != nullptr);
    EXPECT_EQ(U8(iana), row.iana != nullptr ? row.iana : "");
    EXPECT_EQ(zones.GetTimeZoneWindowsKey(key, windows), row.windows != nullptr);
    EXPECT_EQ(U8(windows), row.windows != nullptr ? row.windows : "");
    EXPECT_EQ(zones.GetTimeZoneDisplayName(key, display), row.iana != nullptr);
    if (row.iana != nullptr) {
      // substr(12) drops the 12-character offset prefix, such as "(UTC+01:00) ", that each display
      // name here starts with.
      EXPECT_EQ(U8(display).substr(12), row.display);
    }
  }
  TIME_ZONE_INFORMATION byWindows, byIana;
  ASSERT_TRUE(zones.GetTimeZoneInfo(_T("W. Europe Standard Time"), byWindows));
  ASSERT_TRUE(zones.GetTimeZoneInfo(_T("Europe/Berlin"), byIana));
  // A Windows name yields byte-for-byte the same zone information as its IANA zone.
  EXPECT_EQ(std::memcmp(&byWindows, &byIana, sizeof byIana), 0);
  SYSTEMTIME time = MakeSystemTime(2024, 7, 1, 12, 0);
  // FLE Standard Time leads to Europe/Kyiv, whose EEST rule puts July at UTC+3: 12:00 UTC becomes
  // 15:00.
  ASSERT_TRUE(zones.ConvertUTCTimeToLocal(time, _T("FLE Standard Time"), true));
  EXPECT_EQ(Text(time), "2024-07-01 15:00:00");
}

// Every link of the real database (the link lines of its tzdata.zi, read
// here on their own) finds its zone: it reports the zone's key, and an
// instant in winter and one in summer convert through it as through the zone.
TEST(TimeZoneCatalogueTest, EveryLinkOfTheDatabaseFindsItsZone) {
  std::ifstream index("/usr/share/zoneinfo/tzdata.zi");
  if (!index) GTEST_SKIP() << "no /usr/share/zoneinfo/tzdata.zi";
  ScopedEnv tzdir("TZDIR", "/usr/share/zoneinfo");
  std::map<std::string, std::string> links;
  std::string line;
  while (std::getline(index, line)) {
    std::istringstream fields(line);
    std::string kind, target, link;
    // Link lines read "L target link"; any other line fails the extraction or the kind check and
    // is passed over.
    if (fields >> kind >> target >> link && kind == "L") links[link] = target;
  }
  ASSERT_GT(links.size(), 100u);
  CTimeZone zones;
  for (const auto& [link, target] : links) {
    SCOPED_TRACE(link);
    std::string zone = target;
    while (links.count(zone) != 0) zone = links[zone];
    CString key;
    ASSERT_TRUE(zones.GetTimeZoneIanaKey(W(link), key));
    EXPECT_EQ(U8(key), zone);
    // A January and a July instant, so that zones with daylight saving in either hemisphere
    // compare at both their standard and daylight offsets.
    for (const SYSTEMTIME& utc : {MakeSystemTime(2026, 1, 15, 12, 0), MakeSystemTime(2026, 7, 15, 12, 0)}) {
      SYSTEMTIME viaLink = utc, viaZone = utc;
      ASSERT_TRUE(zones.ConvertUTCTimeToLocal(viaLink, W(link), true));
      ASSERT_TRUE(zones.ConvertUTCTimeToLocal(viaZone, W(zone), true));
      EXPECT_EQ(Text(viaLink), Text(viaZone));
    }
  }
}

// The real database's zones have distinct display names, so that each one
// leads back to its zone.
TEST(TimeZoneCatalogueTest, DisplayNamesOfTheDatabaseLeadBackToTheirZone) {
  if (!std::filesystem::exists("/usr/share/zoneinfo/tzdata.zi")) GTEST_SKIP() << "no zone database";
  ScopedEnv tzdir("TZDIR", "/usr/share/zoneinfo");
  CTimeZone zones;
  std::vector<std::string> keys = Keys(zones);
  ASSERT_GT(keys.size(), 300u);
  // Each display name must lead back to exactly the key it came from, which holds only if no two
  // zones share a display name.
  for (const std::string& key : keys) {
    CString display, back;
    ASSERT_TRUE(zones.GetTimeZoneDisplayName(W(key), display)) << key;
    ASSERT_TRUE(zones.GetTimeZoneName(display, back)) << key;
    EXPECT_EQ(U8(back), key) << U8(display);
  }
  CString display;
  ASSERT_TRUE(zones.GetTimeZoneDisplayName(_T("Europe/Berlin"), display));
  EXPECT_EQ(U8(display), "(UTC+01:00) Central European Time (Berlin)");
}

TEST(TimeZoneCatalogueTest, ConvertsWithAKeyWithAndWithoutDaylightSaving) {
  ZoneFolder folder;
  folder.WriteStandard();
  CTimeZone zones;
  struct Row {
    const char* key;
    SYSTEMTIME in;
    bool toUtc;
    bool useDst;
    const char* out;  // nullptr: fails and leaves the time alone
  };
  // Without daylight saving the standard offset applies even in summer: Berlin's 12:00 UTC in July
  // gives 13:00 local, and 14:00 local gives 13:00 UTC. Sydney's January is daylight time, UTC+11.
  // A wrong-case key, a zone without a file and February 30 fail.
  const Row rows[] = {
      {"Test/Berlin", MakeSystemTime(2024, 7, 1, 12, 0), false, true, "2024-07-01 14:00:00"},
      {"Test/Berlin", MakeSystemTime(2024, 7, 1, 12, 0), false, false, "2024-07-01 13:00:00"},
      {"Test/Berlin", MakeSystemTime(2024, 1, 1, 12, 0), false, true, "2024-01-01 13:00:00"},
      {"Test/Berlin", MakeSystemTime(2024, 7, 1, 14, 0), true, true, "2024-07-01 12:00:00"},
      {"Test/Berlin", MakeSystemTime(2024, 7, 1, 14, 0), true, false, "2024-07-01 13:00:00"},
      {"Test/Sydney", MakeSystemTime(2024, 1, 1, 0, 0), false, true, "2024-01-01 11:00:00"},
      {"Test/Kolkata", MakeSystemTime(2024, 7, 1, 0, 0), false, true, "2024-07-01 05:30:00"},
      {"Test/Kolkata", MakeSystemTime(2024, 7, 1, 5, 30), true, true, "2024-07-01 00:00:00"},
      {"test/berlin", MakeSystemTime(2024, 7, 1, 12, 0), false, true, nullptr},
      {"Test/Missing", MakeSystemTime(2024, 7, 1, 12, 0), true, true, nullptr},
      {"Test/Berlin", MakeSystemTime(2024, 2, 30, 12, 0), false, true, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " " + Text(row.in) + (row.toUtc ? " to UTC" : " to local") +
                 (row.useDst ? "" : " without DST"));
    SYSTEMTIME time = row.in;
    const CString key = W(row.key);
    const bool ok = row.toUtc ? zones.ConvertLocalTimeToUTC(time, key, row.useDst)
                              : zones.ConvertUTCTimeToLocal(time, key, row.useDst);
    EXPECT_EQ(ok, row.out != nullptr);
    // A failed conversion must leave the time as it came in.
    EXPECT_EQ(Text(time), row.out != nullptr ? row.out : Text(row.in));
  }
}

TEST(TimeZoneCatalogueTest, CopiesAreDeepAndIndependent) {
  ZoneFolder folder;
  folder.WriteStandard();
  ScopedTZ tz("Test/Sydney");
  CTimeZone original;
  CTimeZone copy(original);
  std::string current;
  EXPECT_EQ(Keys(copy, &current), Keys(original));
  EXPECT_EQ(current, "Test/Sydney");

  // After the index is removed, a new catalogue is empty; assigning it to copy empties copy too,
  // while original keeps its four keys, so neither shares state with the other.
  std::filesystem::remove(folder.dir() + "/tzdata.zi");
  CTimeZone empty;
  EXPECT_TRUE(Keys(empty).empty());
  copy = empty;
  EXPECT_TRUE(Keys(copy, &current).empty());
  EXPECT_EQ(current, "");
  EXPECT_EQ(Keys(original).size(), 4u);
  // Self-assignment must leave the keys and the current key intact.
  original = original;  // NOLINT: self-assignment keeps everything
  EXPECT_EQ(Keys(original, &current).size(), 4u);
  EXPECT_EQ(current, "Test/Sydney");
  {
    CTimeZone temporary(original);
    // copy outlives temporary, so the assignment must give it data of its own.
    copy = temporary;
  }
  EXPECT_EQ(Keys(copy).size(), 4u);
}

TEST(TimeZoneCatalogueTest, NullZoneIsTheSystemZone) {
  ZoneFolder folder;
  folder.WriteStandard();
  const SYSTEMTIME summer = MakeSystemTime(2024, 7, 1, 12, 0);
  struct Row {
    const char* tz;
    const char* local;
  };
  // The bare rule string puts July in EDT, UTC-4, and an empty TZ means UTC.
  const Row rows[] = {
      {"Test/Berlin", "2024-07-01 14:00:00"},
      {"Test/Kolkata", "2024-07-01 17:30:00"},
      {"EST5EDT,M3.2.0,M11.1.0", "2024-07-01 08:00:00"},
      {"", "2024-07-01 12:00:00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tz);
    ScopedTZ tz(row.tz);
    SYSTEMTIME local{}, utc{};
    // A null zone pointer means the zone that TZ names; both calls return nonzero on success.
    ASSERT_NE(CTimeZone::SystemTimeToTzSpecificLocalTime(nullptr, &summer, &local), 0);
    EXPECT_EQ(Text(local), row.local);
    ASSERT_NE(CTimeZone::TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc), 0);
    EXPECT_EQ(Text(utc), Text(summer));
  }
}

}  // namespace

namespace {

TEST(TimeZonePlatformctlTest, ListShowConvert) {
  using testsupport::RunChild;
  ZoneFolder folder;
  folder.WriteStandard();
  ScopedTZ tz("Test/Berlin");
  // The list starts with the data version; the current zone is marked "*", and a tab separates
  // each key from its display name.
  const auto list = RunChild({PLATFORMCTL_PATH, "tz", "list"});
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_EQ(list.out,
            "Time-zone data: test\n"
            "  Etc/UTC\t(UTC+00:00) Coordinated Universal Time\n"
            "* Test/Berlin\t(UTC+01:00) Test/Berlin\n"
            "  Test/Kolkata\t(UTC+05:30) Test/Kolkata\n"
            "  Test/Sydney\t(UTC+10:00) Test/Sydney\n");

  const auto show = RunChild({PLATFORMCTL_PATH, "tz", "show", "Test/Sydney"});
  EXPECT_EQ(show.exit_code, 0);
  // The Sydney rule gives week 1, Sunday, for both changes: 03:00 from its "/3", and 02:00 for
  // October, where the rule names no time.
  EXPECT_EQ(show.out,
            "Key: Test/Sydney\nIANA key: Test/Sydney\nWindows key: none\nDisplay: (UTC+10:00) Test/Sydney\n"
            "Bias: -600\nStandardBias: 0\nDaylightBias: -60\n"
            "StandardDate: month 4, week 1, Sunday, 03:00:00.000\n"
            "DaylightDate: month 10, week 1, Sunday, 02:00:00.000\n");

  const auto showUtc = RunChild({PLATFORMCTL_PATH, "tz", "show", "UTC"});
  EXPECT_EQ(showUtc.exit_code, 0);
  // Only the key lines are compared: UTC resolves to both an IANA and a Windows key.
  EXPECT_EQ(showUtc.out.substr(0, showUtc.out.find("Display")),
            "Key: UTC\nIANA key: Etc/UTC\nWindows key: UTC\n");

  struct Row {
    std::vector<std::string> args;
    int exitCode;
    const char* out;
  };
  // Local results carry their offset and UTC ones a Z, with milliseconds kept from the input; exit
  // code 1 marks an unknown zone, and 2 a date that is missing, malformed or not a real day.
  const Row rows[] = {
      {{"Test/Berlin", "2024-07-01 12:00"}, 0, "2024-07-01T14:00:00.000+02:00\n"},
      {{"Etc/UTC", "2024-07-01 12:00"}, 0, "2024-07-01T12:00:00.000+00:00\n"},
      {{"UTC", "2024-07-01 12:00", "--to-utc"}, 0, "2024-07-01T12:00:00.000Z\n"},
      {{"Test/Berlin", "2024-07-01T14:00:00.250", "--to-utc"}, 0, "2024-07-01T12:00:00.250Z\n"},
      {{"--no-dst", "Test/Berlin", "2024-07-01 12:00"}, 0, "2024-07-01T13:00:00.000+01:00\n"},
      {{"Test/Nowhere", "2024-07-01 12:00"}, 1, ""},
      {{"Test/Berlin", "2024-02-30 12:00"}, 2, ""},
      {{"Test/Berlin", "yesterday"}, 2, ""},
      {{"Test/Berlin"}, 2, ""},
  };
  for (const Row& row : rows) {
    std::vector<std::string> argv = {PLATFORMCTL_PATH, "tz", "convert"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    SCOPED_TRACE(::testing::PrintToString(row.args));
    const auto r = RunChild(argv);
    EXPECT_EQ(r.exit_code, row.exitCode);
    EXPECT_EQ(r.out, row.out);
  }
  // Keys are exact-case here too: a wrong-case key exits 1, as an unknown zone does.
  EXPECT_EQ(RunChild({PLATFORMCTL_PATH, "tz", "show", "test/berlin"}).exit_code, 1);
}

}  // namespace
