/*
 * Checks the module and process helpers against values the test support reports independently: the
 * executable's folder and name, caching under concurrent first calls, a loaded library's folder,
 * the handle bit tests, the library's message table, and process and thread ids.
 */
#include <thread>

#include "libplatform/core.h"
#include "tests/support/system_support.h"
#include "tests/support/test_support.h"

using testsupport::U8;
using namespace zorvplatform;

namespace {

TEST(Module, AppDirAndExeNameDescribeTheRunningProgram) {
  const std::string exe = testsupport::SelfPath();
  ASSERT_FALSE(exe.empty());
  // The folder keeps its trailing separator, matching GetAppDir; the name is everything after it.
  std::string folder = exe.substr(0, exe.find_last_of("/\\") + 1);
  EXPECT_EQ(U8(GetExeName()), exe.substr(folder.size()));
  EXPECT_EQ(U8(GetAppDir()), folder);
  // Equal pointers show the cached string is returned rather than rebuilt.
  EXPECT_EQ(GetAppDir(), GetAppDir());  // the cache
  EXPECT_EQ(U8(GetModuleDir(nullptr)), folder);
}

TEST(Module, CachesAreFilledOnceAcrossThreads) {
  const WCHAR* seen[4];
  std::thread threads[4];
  // Four threads race on the first call, and all must receive the same cached buffer.
  for (int i = 0; i < 4; ++i) threads[i] = std::thread([&, i] { seen[i] = GetExeName(); });
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, GetExeName());
}

TEST(Module, ModuleDirOfALoadedLibrary) {
  testsupport::LoadedLibrary lib(PLATFORM_SHARED_LIBRARY);
  ASSERT_TRUE(lib.ok()) << lib.error();
  // Calls the loaded library's own exported function by symbol, so the handle is the one that copy
  // stored.
  auto getInstance = reinterpret_cast<HINSTANCE (*)()>(lib.Symbol("_ZN12zorvplatform11GetInstanceEv"));
  ASSERT_NE(getInstance, nullptr);
  HINSTANCE handle = getInstance();
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(IsMappedImage(handle));
  const std::string path = testsupport::FullPath(PLATFORM_SHARED_LIBRARY);
  EXPECT_EQ(U8(GetModuleDir(handle)), path.substr(0, path.find_last_of("/\\") + 1));
  // An address where no module is loaded gives an empty folder.
  EXPECT_TRUE(GetModuleDir(reinterpret_cast<HINSTANCE>(0x1000)).IsEmpty());
}

TEST(Module, HandleBits) {
  EXPECT_FALSE(HasLocalizedResources(nullptr));
  EXPECT_TRUE(IsMappedImage(nullptr));
  // Setting either low bit marks a handle as not a mapped image, so it counts as having localized
  // resources.
  for (std::uintptr_t v : {0x10001u, 0x10002u}) {
    auto h = reinterpret_cast<HINSTANCE>(v);
    EXPECT_TRUE(HasLocalizedResources(h));
    EXPECT_FALSE(IsMappedImage(h));
  }
}

TEST(Module, StringTableOfTheLibrary) {
  CString text;
  // Ids 101 to 115 map to cause codes 0 to 14, so 112 is cause 11; the out-of-range ids 100 and
  // 116 return 0.
  ASSERT_NE(LoadStringW(text, GetInstance(), 112), 0);
  EXPECT_EQ(U8(text), "Encountered a sharing violation while accessing %s.");
  ASSERT_NE(LoadStringW(text, GetInstance(), 101), 0);
  EXPECT_EQ(U8(text), "No error occurred.");
  ASSERT_NE(LoadStringW(text, GetInstance(), 115), 0);
  EXPECT_EQ(U8(text), "Attempted to access %s past its end.");
  EXPECT_EQ(LoadStringW(text, GetInstance(), 116), 0);
  EXPECT_EQ(LoadStringW(text, GetInstance(), 100), 0);
}

TEST(Process, Facts) {
  EXPECT_GE(GetCpuCount(), 1u);
  EXPECT_EQ(GetProcessID(), testsupport::SelfProcessId());
  unsigned long other = 0;
  std::thread([&] { other = GetCurrentThreadIdentifier(); }).join();
  EXPECT_NE(other, GetCurrentThreadIdentifier());
  SetProcessFileCreateMask();
}

}  // namespace
