// platformctl time and tz convert: the one reader of time text, the one ISO
// 8601 output form, and the regional text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using testsupport::RunChild;

// One command run: args follow the program path, out must match standard output exactly, and err
// need only occur somewhere in standard error.
struct Row {
  std::vector<std::string> args;
  int exit_code;
  std::string out;  // the whole standard output
  std::string err;  // a part of standard error
};

// Runs each row as a child process. The trace names the row's arguments, so a failure shows which
// row broke, and EXPECT lets the remaining rows run.
void Check(const std::vector<Row>& rows) {
  for (const auto& row : rows) {
    std::vector<std::string> argv = {PLATFORMCTL_PATH};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    std::string name;
    for (const auto& a : row.args) name += " " + a;
    SCOPED_TRACE(name);
    const auto r = RunChild(argv);
    EXPECT_EQ(r.exit_code, row.exit_code) << r.err;
    EXPECT_EQ(r.out, row.out);
    // An empty err accepts any standard error, because finding "" succeeds at position 0.
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
  }
}

// The line after "text:  " of time parse.
std::string Parsed(const std::string& text) {
  const auto r = RunChild({PLATFORMCTL_PATH, "time", "parse", text});
  EXPECT_EQ(r.exit_code, 0) << text << ": " << r.err;
  const std::size_t at = r.out.find("text:  ");
  // 7 is the length of "text:  ". For "ticks: 0\ntext:  1601-01-01T00:00:00.000Z\n" the label
  // starts at 9, and the result runs from 16 up to the next newline. A missing label gives an
  // empty string, which then fails the caller's comparison.
  return at == std::string::npos ? std::string() : r.out.substr(at + 7, r.out.find('\n', at) - at - 7);
}

TEST(PlatformctlTime, ParseReadsTheWholeTextOrRefusesIt) {
  // The start of the help text, which is printed when text is not in the accepted form; rows that
  // fail one field check look for their own message instead.
  const std::string forms = "TIME is YYYY-MM-DD";
  // Worked ticks: 2024-05-06 is 133594272000000000. 07:08:09.5 at +02:00 is 05:08:09.5 UTC, which
  // is 18489.5 s or 184895000000 ticks later, giving 133594456895000000. The upper end of the
  // range is 30827-12-31T23:59:59.999, so one tick more is refused. A lowercase z is accepted, and
  // single-digit month or day fields are not.
  Check({
      {{"time", "parse", "2024-05-06 07:08"},
       0,
       "ticks: 133594528800000000\ntext:  2024-05-06T07:08:00.000Z\n",
       ""},
      {{"time", "parse", "2024-05-06"},
       0,
       "ticks: 133594272000000000\ntext:  2024-05-06T00:00:00.000Z\n",
       ""},
      {{"time", "parse", "2024-05-06T07:08:09.5+02:00"},
       0,
       "ticks: 133594456895000000\ntext:  2024-05-06T05:08:09.500Z\n",
       ""},
      {{"time", "parse", "2024-05-06T07:08:09-00:30"},
       0,
       "ticks: 133594546890000000\ntext:  2024-05-06T07:38:09.000Z\n",
       ""},
      // Nine digits are read to the tick (100 ns); the text keeps seven.
      {{"time", "parse", "2024-02-29T00:00:00.123456789z"},
       0,
       "ticks: 133536384001234567\ntext:  2024-02-29T00:00:00.1234567Z\n",
       ""},
      {{"time", "parse", "1601-01-01"}, 0, "ticks: 0\ntext:  1601-01-01T00:00:00.000Z\n", ""},
      {{"time", "parse", "30827-12-31T23:59:59.999"},
       0,
       "ticks: 9223149887999990000\ntext:  30827-12-31T23:59:59.999Z\n",
       ""},
      {{"time", "parse", "garbage"}, 2, "", forms},
      {{"time", "parse", "-5"}, 2, "", forms},
      {{"time", "parse", "99999-01-01"}, 2, "", "year must be 1601 to 30827"},
      {{"time", "parse", "1600-12-31"}, 2, "", "year must be 1601 to 30827"},
      {{"time", "parse", "2024-02-30"}, 2, "", "has no day 30"},
      {{"time", "parse", "2023-02-29"}, 2, "", "has no day 29"},
      {{"time", "parse", "2024-13-01"}, 2, "", "month"},
      {{"time", "parse", "2024-05-06T24:00"}, 2, "", "00:00:00 to 23:59:59"},
      {{"time", "parse", "2024-05-06T07:60"}, 2, "", "00:00:00 to 23:59:59"},
      {{"time", "parse", "2024-05-06T07"}, 2, "", "HH:MM"},
      {{"time", "parse", "2024-05-06T07:08:09."}, 2, "", "1 to 9 digits"},
      {{"time", "parse", "2024-05-06T07:08:09.1234567890"}, 2, "", "1 to 9 digits"},
      {{"time", "parse", "2024-05-06T07:08+2:00"}, 2, "", "offset"},
      {{"time", "parse", "2024-05-06T07:08Z junk"}, 2, "", "\" junk\" after the time"},
      {{"time", "parse", "2024-5-6"}, 2, "", forms},
      // Offsets that carry the instant past either end of the range.
      {{"time", "parse", "1601-01-01T00:30+01:00"}, 2, "", "is outside"},
      {{"time", "parse", "30827-12-31T23:59:59.9991"}, 2, "", "is outside"},
      {{"time", "parse", "30827-12-31T23:00-01:00"}, 2, "", "is outside"},
      {{"time", "parse"}, 2, "", "usage"},
  });
}

// Berlin is +02:00 in July and +01:00 in January, and --no-dst keeps +01:00 in July. On 2026-10-25
// the local time 02:30 occurs twice, at 00:30Z with +02:00 and at 01:30Z with +01:00, so the
// offset chooses. A five-digit local year is printed and read back, while a local time past 30827
// exits 1.
TEST(PlatformctlTime, TzConvertReadsTimesAsTimeParseDoes) {
  Check({
      {{"tz", "convert", "Europe/Berlin", "2026-07-01T12:00"}, 0, "2026-07-01T14:00:00.000+02:00\n", ""},
      {{"tz", "convert", "Europe/Berlin", "2026-01-15 12:00:00.5"}, 0, "2026-01-15T13:00:00.500+01:00\n", ""},
      {{"tz", "convert", "Europe/Berlin", "2026-07-01T12:00", "--no-dst"},
       0,
       "2026-07-01T13:00:00.000+01:00\n",
       ""},
      {{"tz", "convert", "America/New_York", "2026-07-01T14:00+02:00"},
       0,
       "2026-07-01T08:00:00.000-04:00\n",
       ""},
      {{"tz", "convert", "Europe/Berlin", "2026-07-01T14:00", "--to-utc"},
       0,
       "2026-07-01T12:00:00.000Z\n",
       ""},
      // An hour that a change repeats: the offset picks the occurrence.
      {{"tz", "convert", "Europe/Berlin", "2026-10-25T02:30+02:00", "--to-utc"},
       0,
       "2026-10-25T00:30:00.000Z\n",
       ""},
      {{"tz", "convert", "Europe/Berlin", "2026-10-25T02:30+01:00", "--to-utc"},
       0,
       "2026-10-25T01:30:00.000Z\n",
       ""},
      {{"tz", "convert", "Europe/Berlin", "2026-07-01T14:00+01:00", "--to-utc"}, 2, "", "not at that offset"},
      // A local result past 9999 is still a time the command reads.
      {{"tz", "convert", "Asia/Tokyo", "9999-12-31 23:59:59.999"}, 0, "10000-01-01T08:59:59.999+09:00\n", ""},
      {{"tz", "convert", "Asia/Tokyo", "10000-01-01T08:59:59.999+09:00", "--to-utc"},
       0,
       "9999-12-31T23:59:59.999Z\n",
       ""},
      {{"tz", "convert", "Asia/Tokyo", "30827-12-31T23:00"}, 1, "", "outside the years 1601 to 30827"},
      {{"tz", "convert", "Europe/Berlin", "2026-07-01T12:00", "--bogus"}, 2, "", "unknown option --bogus"},
      {{"tz", "convert", "Europe/Berlin", "2026-02-30T12:00"}, 2, "", "has no day 30"},
      {{"tz", "convert", "Europe/Berlin", "12:00"}, 2, "", "TIME is YYYY-MM-DD"},
      {{"tz", "convert", "Europe/Berlin"}, 2, "", "expects ZONE and TIME"},
      {{"tz", "convert", "No/Such_Zone", "2026-07-01T12:00"}, 1, "", "no time zone \"No/Such_Zone\""},
  });
}

// Each instant that time parse prints must parse to itself. Converting it into a zone and back
// with --to-utc must give the same UTC text, including for the -03:30/-02:30 offsets of St. John's
// and the +05:45 of Kathmandu.
TEST(PlatformctlTime, OutputsReadBackAsInputs) {
  for (const std::string text : {"2024-05-06T07:08:09.5+02:00", "1601-01-01T00:00:00.0000001",
                                 "30827-12-31T23:59:59.999Z", "2026-10-25T01:30Z"}) {
    SCOPED_TRACE(text);
    const std::string once = Parsed(text);
    EXPECT_EQ(Parsed(once), once);
    for (const std::string zone : {"Europe/Berlin", "America/St_Johns", "Asia/Kathmandu"}) {
      const auto local = RunChild({PLATFORMCTL_PATH, "tz", "convert", zone, once});
      if (local.exit_code != 0) continue;  // a local time beyond 30827
      const auto back = RunChild(
          {PLATFORMCTL_PATH, "tz", "convert", zone, local.out.substr(0, local.out.size() - 1), "--to-utc"});
      EXPECT_EQ(back.exit_code, 0) << zone << ": " << back.err;
      EXPECT_EQ(back.out, once + "\n") << zone << ": " << local.out;
    }
  }
}

TEST(PlatformctlTime, SystemZoneResultsCarryTheirOffset) {
  // The expected offsets below assume the system zone is Berlin; where ScopedTZ cannot pin it, the
  // test is skipped.
  testsupport::ScopedTZ tz("Europe/Berlin");
  if (!tz.pinned()) GTEST_SKIP() << "the system zone cannot be pinned here";
  // A date alone means midnight UTC, which shows as 02:00+02:00 in July. time utc with Z is
  // refused because Berlin is not at +00:00 then.
  Check({
      {{"time", "local", "2026-07-01T12:00Z"}, 0, "2026-07-01T14:00:00.000+02:00\n", ""},
      {{"time", "local", "2026-01-01T00:00:00.0000001"}, 0, "2026-01-01T01:00:00.0000001+01:00\n", ""},
      {{"time", "utc", "2026-07-01T14:00:00.000+02:00"}, 0, "2026-07-01T12:00:00.000Z\n", ""},
      {{"time", "utc", "2026-07-01 14:00"}, 0, "2026-07-01T12:00:00.000Z\n", ""},
      {{"time", "utc", "2026-07-01T14:00Z"}, 2, "", "not at that offset"},
      {{"time", "local", "2026-07-01"}, 0, "2026-07-01T02:00:00.000+02:00\n", ""},
      {{"time", "local", "2026-07-01T12:00", "--bogus"}, 2, "", "unknown option --bogus"},
      {{"time", "utc", "2026-07-32"}, 2, "", "has no day 32"},
  });
  // time now: each form reads back.
  const auto now = RunChild({PLATFORMCTL_PATH, "time", "now"});
  ASSERT_EQ(now.exit_code, 0);
  const std::size_t utc = now.out.find("utc:      "), local = now.out.find("local:    ");
  ASSERT_NE(utc, std::string::npos) << now.out;
  ASSERT_NE(local, std::string::npos) << now.out;
  // 10 is the length of both "utc:      " and "local:    "; each text runs up to its own line's
  // newline.
  const std::string utcText = now.out.substr(utc + 10, now.out.find('\n', utc) - utc - 10);
  const std::string localText = now.out.substr(local + 10, now.out.find('\n', local) - local - 10);
  EXPECT_EQ(Parsed(utcText), utcText);
  // The local line carries its offset, so time utc must turn it back into exactly the UTC line of
  // the same run.
  EXPECT_EQ(RunChild({PLATFORMCTL_PATH, "time", "utc", localText}).out, utcText + "\n");
  EXPECT_NE(now.out.find("regional: "), std::string::npos) << now.out;
}

TEST(PlatformctlTime, RegionalTextOfAGivenInstant) {
  SKIP_ON_WINDOWS("the regional settings of the Windows build are the system's, which a test must not set");
  testsupport::TempDir dir;
  // The profile's [intl] values, together with locale C and Berlin as the system zone, fix the
  // exact text the rows below expect, such as "2026-07-01 14:00:00".
  dir.WriteFile("win.ini", "[intl]\niDate=2\nsDate=-\niTime=1\niTLZero=1\nsShortDate=yyyy-MM-dd\n");
  testsupport::ScopedEnv profile("PLATFORM_INTL_PROFILE", dir.Path("win.ini").c_str());
  testsupport::ScopedLocale locale("C");
  testsupport::ScopedTZ tz("Europe/Berlin");
  // --zone is accepted both as "--zone X" and as "--zone=X", and with a Windows name such as Tokyo
  // Standard Time. A --zone with no value is a usage error.
  Check({
      {{"time", "regional", "2026-07-01T12:00Z"}, 0, "2026-07-01 14:00:00\n", ""},
      {{"time", "regional", "2026-07-01T12:00Z", "--date"}, 0, "2026-07-01\n", ""},
      {{"time", "regional", "2026-07-01T12:00:00.250Z", "--time", "--ms"}, 0, "14:00:00.250\n", ""},
      {{"time", "regional", "2026-07-01T20:00Z", "--zone", "Asia/Tokyo"}, 0, "2026-07-02 05:00:00\n", ""},
      {{"time", "regional", "2026-07-01T20:00Z", "--zone=Tokyo Standard Time", "--date"},
       0,
       "2026-07-02\n",
       ""},
      // Berlin skips 02:00 to 03:00 on 2026-03-29, when New York is at 21:30.
      {{"time", "regional", "2026-03-29T01:30Z", "--zone", "America/New_York"},
       0,
       "2026-03-28 21:30:00\n",
       ""},
      {{"time", "local", "2026-07-01T12:00Z", "--regional"}, 0, "2026-07-01 14:00:00\n", ""},
      {{"tz", "convert", "Asia/Tokyo", "2026-07-01T20:00Z", "--regional"}, 0, "2026-07-02 05:00:00\n", ""},
      {{"time", "regional", "2026-07-01T12:00Z", "--date", "--time"}, 2, "", "--date does not go with"},
      {{"time", "regional", "2026-07-01T12:00Z", "--zone"}, 2, "", "needs a value"},
      {{"time", "regional", "2026-07-01T12:00Z", "--zone", "No/Such_Zone"}, 1, "", "no time zone"},
      {{"time", "regional", "yesterday"}, 2, "", "TIME is YYYY-MM-DD"},
  });
}

}  // namespace
