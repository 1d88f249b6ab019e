// Regional date and time text: the settings' sources and FormatTime /
// FormatDate. Every test pins TZ, LC_ALL and the profile file.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "libplatform/time.h"
#include "platform/time/regional.h"
#include "tests/support/test_support.h"

namespace zorvplatform {
namespace {

using testsupport::U8;

// Tests the regional time and date text under UTC, the C locale and a profile file kept in a
// temporary directory. Each case rewrites the [intl] section through Settings, which also drops
// the cached format, and then formats fixed UTC instants. The cases cover the 12-hour defaults,
// rounding, date patterns, another system zone, overflow into hashes, the cache's lifetime across
// refreshes and threads, a UTF-16 file and a missing file.
class RegionalText : public ::testing::Test {
 protected:
  RegionalText()
      : tz_("UTC0"), locale_("C"), profile_("PLATFORM_INTL_PROFILE", dir_.Path("win.ini").c_str()) {
    Settings("");
  }
  // Drops the cached format so that later readers load the settings again instead of keeping this
  // test's.
  ~RegionalText() override { RefreshDateTimeFormat(); }
  void SetUp() override {
    SKIP_ON_WINDOWS(
        "sets the [intl] settings through the profile file the Linux build reads; the Windows"
        " build reads the system's, which a test must not rewrite");
  }

  // Replaces the profile file with an [intl] section holding `lines`.
  void Settings(const std::string& lines) {
    // The iTime=1 in another section checks that only [intl] keys are read; with an empty [intl]
    // the defaults still give the 12-hour clock.
    dir_.WriteFile("win.ini", "[other]\niTime=1\n[intl]\n" + lines);
    RefreshDateTimeFormat();
  }

  static std::string Time(const WCHAR* utc, bool seconds = false, bool ms = false, bool truncate = false) {
    CString text;
    CTimeStamp(utc).FormatTime(text, seconds, ms, truncate);
    return U8(text);
  }
  static std::string Date(const WCHAR* utc) {
    CString text;
    CTimeStamp(utc).FormatDate(text);
    return U8(text);
  }

  // Declared first, so it is constructed before profile_, whose initialiser calls dir_.Path.
  testsupport::TempDir dir_;
  testsupport::ScopedTZ tz_;
  testsupport::ScopedLocale locale_;
  testsupport::ScopedEnv profile_;
};

TEST_F(RegionalText, DefaultsGiveTheTwelveHourClock) {
  const WCHAR* t = _T("2024-05-06T09:05:07.250");
  // Without iTLZero the hour is padded with a space by %2d.
  EXPECT_EQ(Time(t), " 9:05 am");
  EXPECT_EQ(Time(t, true), " 9:05:07 am");
  EXPECT_EQ(Time(t, true, true), " 9:05:07.250 am");
  EXPECT_EQ(Time(t, false, true), " 9:05:07.250 am");
  EXPECT_EQ(Time(_T("2024-05-06T00:30")), "12:30 am");
  EXPECT_EQ(Time(_T("2024-05-06T12:00")), "12:00 pm");
  EXPECT_EQ(Time(_T("2024-05-06T13:45")), " 1:45 pm");
  // The rounding carry wraps the hour to 0 on the same day, shown as 12 am; with truncate the time
  // stays at 11:59 pm.
  EXPECT_EQ(Time(_T("2024-05-06T23:59:59.700")), "12:00 am");  // rounds to 00:00:00
  EXPECT_EQ(Time(_T("2024-05-06T23:59:59.700"), false, false, true), "11:59 pm");
  EXPECT_EQ(Date(t), "5/6/24");
}

TEST_F(RegionalText, RoundingToTheSecond) {
  Settings("iTime=1\niTLZero=1\n");
  EXPECT_EQ(Time(_T("2024-05-06T09:05")), "09:05");
  // Even without seconds shown, .600 rounds the second up to 60, which carries into the minute.
  EXPECT_EQ(Time(_T("2024-05-06T10:20:59.600")), "10:21");
  EXPECT_EQ(Time(_T("2024-05-06T10:20:45")), "10:20");
  EXPECT_EQ(Time(_T("2024-05-06T10:20:59.600"), true), "10:21:00");
  EXPECT_EQ(Time(_T("2024-05-06T10:20:59.600"), true, false, true), "10:20:59");
  EXPECT_EQ(Time(_T("2024-05-06T10:20:59.499"), true), "10:20:59");
  EXPECT_EQ(Time(_T("2024-05-06T10:59:59.500"), true), "11:00:00");
}

TEST_F(RegionalText, DatePatterns) {
  struct Row {
    const char* settings;
    const char* want;
  } rows[] = {
      {"", "5/6/24"},
      {"sShortDate=MM/dd/yyyy\n", "05/06/2024"},
      {"iDate=2\nsShortDate=yyyy-MM-dd\nsDate=-\n", "2024-05-06"},
      {"iDate=1\nsShortDate=dd.MM.yyyy\nsDate=.\n", "06.05.2024"},
      {"iDate=1\nsShortDate=d.M.yy\nsDate=.\n", "6.5.24"},
      {"iDate=7\n", "5/06/24"},
      {"iDate=7\nsShortDate=yyyy\n", "5/06/24"},
      {"iDate=-1\n", "5/06/24"},
      {"iDate=abc\n", "5/6/24"},           // no digits reads as 0
      {"IDATE = 1 \n", "6/5/24"},          // keys are case-insensitive, values trimmed
      {"sDate=\"-\"\n", "5-6-24"},         // quotes come off
      {"sDate=::\n", "5:6:24"},            // one character fits
      {"sShortDate=yyy\n", "05/06/2024"},  // two digits unless exactly one d, one M, two y
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.settings);
    Settings(row.settings);
    EXPECT_EQ(Date(_T("2024-05-06T12:00")), row.want);
  }
}

TEST_F(RegionalText, LocalTimeOfTheSystemZone) {
  PIN_TZ_OR_SKIP("JST-9");
  // 15:00 UTC is midnight of the next day at UTC+9, so both the date and the time move forward.
  EXPECT_EQ(Date(_T("2024-05-05T15:00")), "5/6/24");
  EXPECT_EQ(Time(_T("2024-05-05T15:00")), "12:00 am");
}

TEST_F(RegionalText, TooSmallBufferFillsWithHashes) {
  const CTimeStamp t(_T("2024-05-06T09:05"));
  WCHAR buffer[16];
  std::fill(std::begin(buffer), std::end(buffer), _T('x'));
  // Size 6 holds " 9:05" and its terminator, but appending " " fails, so five hashes fill the
  // field and buffer[6] keeps its x.
  t.FormatTime(buffer, 6, false, false, false);  // " 9:05" fits, " am" does not
  EXPECT_EQ(U8(buffer), "#####");
  EXPECT_EQ(buffer[6], _T('x'));
  t.FormatTime(buffer, 9, false, false, false);
  EXPECT_EQ(U8(buffer), " 9:05 am");
  // With size 1 only the terminator fits, so the fill writes just that.
  t.FormatTime(buffer, 1, true, true, false);
  EXPECT_EQ(buffer[0], 0);
  t.FormatDate(buffer, 3);
  EXPECT_EQ(U8(buffer), "##");
  buffer[0] = _T('x');
  // Size 0 and a null buffer both return at once, leaving the x in place.
  t.FormatDate(buffer, 0);
  t.FormatTime(nullptr, 10, true, true, true);
  EXPECT_EQ(buffer[0], _T('x'));
}

TEST_F(RegionalText, CacheHoldsUntilRefresh) {
  Settings("iTime=1\nsTime=.\ns1159=morning!\n");
  EXPECT_EQ(Time(_T("2024-05-06T09:05")), " 9.05");
  dir_.WriteFile("win.ini", "[intl]\niTime=1\nsTime=h\n");
  // The file changed but no refresh ran, so the cached separator is still used.
  EXPECT_EQ(Time(_T("2024-05-06T09:05")), " 9.05");
  RefreshDateTimeFormat();
  EXPECT_EQ(Time(_T("2024-05-06T09:05")), " 9h05");
  Settings("s1159=morning!\ns2359=AFTERNOON\n");
  // No iTime means the 12-hour clock is back, and the marker texts are cut to 7 characters.
  EXPECT_EQ(Time(_T("2024-05-06T09:05")), " 9:05 morning");  // 7 characters kept
  EXPECT_EQ(Time(_T("2024-05-06T19:05")), " 7:05 AFTERNO");
}

// Formatting threads share the cache with a thread that keeps dropping it
// (CI runs this under ThreadSanitizer).
TEST_F(RegionalText, FormatWhileAnotherThreadRefreshes) {
  Settings("iTime=1\nsTime=.\n");
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> formatters;
  for (int i = 0; i < 3; ++i)
    formatters.emplace_back([&] {
      while (!done) wrong += Time(_T("2024-05-06T09:05")) != " 9.05";
    });
  // 200 refreshes race with 3 formatting threads, and every result must still match, since each
  // reload reads the same settings.
  for (int i = 0; i < 200; ++i) RefreshDateTimeFormat();
  done = true;
  for (std::thread& t : formatters) t.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(RegionalText, Utf16ProfileFile) {
  const zorvplatform::WString text = _T("\uFEFF[Intl]\r\niTime=1\r\nsTime=\u00B7\r\n");
  std::string bytes;
  // Each UTF-16 unit is written low byte first after a byte-order mark, with the section name in a
  // different case.
  for (WCHAR ch : text) bytes += {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8)};
  dir_.WriteFile("win.ini", bytes);
  RefreshDateTimeFormat();
  // iTime=1 gives the 24-hour clock, and the separator is the middle dot read from the UTF-16
  // file.
  EXPECT_EQ(Time(_T("2024-05-06T21:05")), "21\u00B705");
}

TEST_F(RegionalText, MissingProfileFileGivesDefaults) {
  testsupport::ScopedEnv none("PLATFORM_INTL_PROFILE", dir_.Path("missing.ini").c_str());
  RefreshDateTimeFormat();
  // With no file the defaults apply: the 12-hour clock without a leading zero.
  EXPECT_EQ(Time(_T("2024-05-06T21:05")), " 9:05 pm");
}

}  // namespace
}  // namespace zorvplatform
