// What only the Linux build has: errno texts, the main thread's id equal to
// the process id, and the default locale taken from the environment.
#include <cerrno>
#include <thread>

#include "libplatform/core.h"
#include "tests/support/test_support.h"

using testsupport::U8;
using namespace zorvplatform;

namespace {

TEST(XlatErrorCode, SystemTextWithoutTrailingWhiteSpace) {
  EXPECT_EQ(U8(XlatErrorCode(ENOENT)), "No such file or directory");
  EXPECT_EQ(U8(XlatErrorCode(EACCES)), "Permission denied");
}

TEST(XlatErrorCode, UnknownCodesInHex) {
  EXPECT_EQ(U8(XlatErrorCode(9999)), "0x0000270f");
  EXPECT_EQ(U8(XlatErrorCode(0x80070005u)), "0x80070005");
}

TEST(Process, MainThreadIdIsTheProcessId) { EXPECT_EQ(GetCurrentThreadIdentifier(), GetProcessID()); }

TEST(Process, CountryFromTheDefaultLocale) {
  struct Row {
    const char* lang;
    const char* country;
  } rows[] = {{"de_DE.UTF-8", "DE"}, {"pt_BR", "BR"}, {"sr_RS@latin", "RS"}, {"C", ""}, {"en", ""}};
  testsupport::ScopedLocale noAll(nullptr);
  for (const auto& row : rows) {
    testsupport::ScopedEnv lang("LANG", row.lang);
    EXPECT_EQ(U8(GetIso3166CountryName()), row.country) << row.lang;
  }
}

}  // namespace
