// What only the Windows build has: the system's message texts for its own
// codes and for HRESULTs.
#include <windows.h>

#include "libplatform/core.h"
#include "tests/support/test_support.h"

using testsupport::U8;
using namespace zorvplatform;

namespace {

TEST(XlatErrorCode, SystemTextOfWindowsCodes) {
  for (unsigned int code : {static_cast<unsigned int>(ERROR_FILE_NOT_FOUND), 0x80070005u}) {
    const std::string text = U8(XlatErrorCode(code));
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_NE(text.substr(0, 2), "0x") << text;
    EXPECT_NE(text.back(), '\n') << text;
    EXPECT_NE(text.back(), ' ') << text;
  }
  EXPECT_EQ(U8(XlatErrorCode(9999)), "0x0000270f");
}

}  // namespace
