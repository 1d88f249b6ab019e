// The Linux regional source: the values a locale's formats imply, and the
// profile file.
#include "platform/os/regional_source.h"

#include <gtest/gtest.h>

#include "platform/os/linux/locale_formats.h"
#include "tests/support/test_support.h"

namespace zorvplatform {
namespace {

namespace lb = os::linux_backend;

TEST(RegionalLocale, ValuesFromTheLocaleFormats) {
  using Map = std::map<std::string, std::string>;
  EXPECT_EQ(lb::IntlValuesFromFormats("%m/%d/%Y", "%r", "%I:%M:%S %p", "AM", "PM"),
            (Map{{"iDate", "0"},
                 {"sDate", "/"},
                 {"sShortDate", "MM/dd/yyyy"},
                 {"iTime", "0"},
                 {"iTLZero", "1"},
                 {"sTime", ":"},
                 {"s1159", "AM"},
                 {"s2359", "PM"}}));
  // A day-first date gives iDate 1. "%T" is a 24-hour clock with padded hours. Empty AM and PM
  // strings leave s1159 and s2359 out of the map.
  EXPECT_EQ(lb::IntlValuesFromFormats("%d.%m.%Y", "%T", "", "", ""), (Map{{"iDate", "1"},
                                                                          {"sDate", "."},
                                                                          {"sShortDate", "dd.MM.yyyy"},
                                                                          {"iTime", "1"},
                                                                          {"iTLZero", "1"},
                                                                          {"sTime", ":"}}));
  // "%F" is year-first with "-" between fields, so iDate is 2. "%k" has a space-padded hour, so
  // iTLZero is 0, and sTime comes from the "." in "%k.%M".
  EXPECT_EQ(lb::IntlValuesFromFormats("%F", "%k.%M", "", "", ""), (Map{{"iDate", "2"},
                                                                       {"sDate", "-"},
                                                                       {"sShortDate", "yyyy-MM-dd"},
                                                                       {"iTime", "1"},
                                                                       {"iTLZero", "0"},
                                                                       {"sTime", "."}}));
  // The "-" flag drops padding, which gives single-letter d and M, and "%y" gives yy. "%l" is an
  // unpadded 12-hour clock, and the 12-hour format is empty here because "%p" already appears in
  // the time format.
  EXPECT_EQ(lb::IntlValuesFromFormats("%-d/%-m/%y", "%l:%M %p", "", "a.m.", "p.m."),
            (Map{{"iDate", "1"},
                 {"sDate", "/"},
                 {"sShortDate", "d/M/yy"},
                 {"iTime", "0"},
                 {"iTLZero", "0"},
                 {"sTime", ":"},
                 {"s1159", "a.m."},
                 {"s2359", "p.m."}}));
  // Multibyte literals between fields are kept whole, and sDate takes the first one. The expected
  // string is split after the second literal because a hex escape runs on through later hex digits
  // such as "dd".
  EXPECT_EQ(
      lb::IntlValuesFromFormats("%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "%H\xE6\x99\x82%M", "", "", ""),
      (Map{{"iDate", "2"},
           {"sDate", "\xE5\xB9\xB4"},
           {"sShortDate",
            "yyyy\xE5\xB9\xB4MM\xE6\x9C\x88"
            "dd\xE6\x97\xA5"},
           {"iTime", "1"},
           {"iTLZero", "1"},
           {"sTime", "\xE6\x99\x82"}}));
  // Empty formats, or a "%" or "%-" with no conversion after it, give an empty map rather than
  // partial values.
  EXPECT_TRUE(lb::IntlValuesFromFormats("", "", "", "", "").empty());
  EXPECT_TRUE(lb::IntlValuesFromFormats("%", "%-", "", "", "").empty());
}

// Neither the C locale nor a locale name that does not resolve gives any regional values.
TEST(RegionalLocale, CLocaleGivesNoValues) {
  testsupport::ScopedLocale all("C.UTF-8");
  EXPECT_TRUE(os::LocaleRegionalValues().empty());
  testsupport::ScopedLocale none("xx_NOWHERE.UTF-8");
  EXPECT_TRUE(os::LocaleRegionalValues().empty());
}

// RegionalProfileBytes reads the file that PLATFORM_INTL_PROFILE names. A file 10 bytes over
// kMaxRegionalProfileBytes comes back as exactly its first kMaxRegionalProfileBytes bytes.
TEST(RegionalProfile, FileNamedByTheVariableCutAtItsLimit) {
  testsupport::TempDir dir;
  dir.WriteFile("small.ini", "[intl]\niTime=1\n");
  dir.WriteFile("large.ini", std::string(os::kMaxRegionalProfileBytes + 10, 'x'));
  testsupport::ScopedEnv profile("PLATFORM_INTL_PROFILE", dir.Path("small.ini").c_str());
  EXPECT_EQ(os::RegionalProfileBytes(), "[intl]\niTime=1\n");
  testsupport::ScopedEnv large("PLATFORM_INTL_PROFILE", dir.Path("large.ini").c_str());
  EXPECT_EQ(os::RegionalProfileBytes(), std::string(os::kMaxRegionalProfileBytes, 'x'));
  // An empty variable and a path that does not exist both give an empty string.
  for (const char* none : {"", "/nonexistent/win.ini"}) {
    testsupport::ScopedEnv missing("PLATFORM_INTL_PROFILE", none);
    EXPECT_EQ(os::RegionalProfileBytes(), "");
  }
  // A directory is not read as a profile and gives an empty string.
  testsupport::ScopedEnv folder("PLATFORM_INTL_PROFILE", dir.path().c_str());
  EXPECT_EQ(os::RegionalProfileBytes(), "");
}

}  // namespace
}  // namespace zorvplatform
