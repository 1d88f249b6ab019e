// Windows only: the C runtime's own checked functions report a bad argument
// through the handler the library installs when it is loaded.
#include <wchar.h>

#include "gtest/gtest.h"
#include "libplatform/core.h"

TEST(RuntimeHandlers, TheRuntimesInvalidParameterThrowsCException) {
  int code = 0;
  try {
    wchar_t* none = nullptr;
    (void)wcscpy_s(none, 4, L"x");
  } catch (const zorvplatform::CException& e) {
    code = e.GetErrorCode();
  }
  EXPECT_EQ(code, -4);
}
