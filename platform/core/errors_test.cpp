#include <cerrno>

#include "libplatform/core.h"
#include "tests/support/test_support.h"

using testsupport::U8;
using zorvplatform::CException;
using zorvplatform::XlatErrorCode;

// A call of a pure virtual function during construction. The classes stand
// outside the anonymous namespace and the pointer is laundered, so that the
// optimiser cannot devirtualise the call: it really goes through the vtable.
namespace purecall {
struct Base;
void CallPure(Base* base);

struct Base {
  Base() { CallPure(this); }
  virtual ~Base() = default;
  virtual void Pure() = 0;
};

void CallPure(Base* base) {
  asm volatile("" : "+r"(base));
  base->Pure();
}

struct Derived : Base {
  void Pure() override {}
};

}  // namespace purecall

namespace {

int CodeOf(void (*body)()) {
  try {
    body();
  } catch (const CException& e) {
    return e.GetErrorCode();
  }
  return 0;
}

TEST(CException, CarriesItsCode) {
  EXPECT_EQ(CodeOf([] { CException::Throw(5); }), 5);
  try {
    CException::Throw(7);
  } catch (CException e) {
    try {
      CException::Throw(9);
    } catch (const CException& other) {
      e = other;
    }
    EXPECT_EQ(e.GetErrorCode(), 9);
  }
}

TEST(XlatErrorCode, OneBufferPerThreadOverwrittenByTheNextCall) {
  const WCHAR* first = XlatErrorCode(ENOENT);
  const WCHAR* second = XlatErrorCode(9999);
  EXPECT_EQ(first, second);
  EXPECT_EQ(U8(first), "0x0000270f");
}

TEST(RuntimeHandlers, TooSmallBufferReachesTheInvalidParameterHandler) {
  WCHAR buffer[4] = {_T('x'), _T('x'), _T('x'), _T('x')};
  EXPECT_EQ(zorvplatform::swprintf_s(buffer, 4, _T("%d"), 123), 3);
  EXPECT_EQ(U8(buffer), "123");
  EXPECT_EQ(CodeOf([] {
              WCHAR small[4];
              zorvplatform::swprintf_s(small, 4, _T("%d"), 1234);
            }),
            -4);
  EXPECT_EQ(CodeOf([] { zorvplatform::swprintf_s(nullptr, 4, _T("x")); }), -4);
}

TEST(RuntimeHandlers, PureVirtualCallThrows6025) {
  EXPECT_EQ(CodeOf([] { purecall::Derived d; }), 6025);
}

}  // namespace
