#include <cstring>

#include "libplatform/core.h"
#include "tests/support/process_support.h"
#include "tests/support/test_support.h"

namespace {

// Opens and returns the cause (0 on success).
int OpenCause(CFile& file, const CString& path, UINT flags) {
  CFileException error;
  if (file.Open(path, flags, &error)) return 0;
  EXPECT_NE(error.m_cause, 0);
  return error.m_cause;
}

TEST(CFile, WriteSeekReadAndLength) {
  testsupport::TempDir dir;
  CFile file;
  ASSERT_EQ(OpenCause(file, dir.WPath("a.bin"), CFile::modeCreate | CFile::modeReadWrite), 0);
  file.Write("hello world", 11);
  EXPECT_EQ(file.GetLength(), 11u);
  EXPECT_EQ(file.Seek(6, CFile::begin), 6u);
  char buf[16] = {};
  EXPECT_EQ(file.Read(buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(file.Read(buf, 4), 0u);  // at the end
  EXPECT_EQ(file.Seek(-5, CFile::end), 6u);
  file.SetLength(3);
  EXPECT_EQ(file.GetLength(), 3u);
  EXPECT_EQ(file.GetPosition(), 3u);
  file.SetLength(5);  // extends with zeros
  EXPECT_EQ(file.GetPosition(), 5u);
  file.SetLength(3);
  file.Close();
  EXPECT_EQ(file.m_hFile, CFile::hFileNull);
  EXPECT_EQ(dir.ReadFile("a.bin"), "hel");
}

TEST(CFile, SeekBeforeStartIsABadSeek) {
  testsupport::TempDir dir;
  CFile file;
  ASSERT_EQ(OpenCause(file, dir.WPath("a"), CFile::modeCreate | CFile::modeReadWrite), 0);
  try {
    file.Seek(-1, CFile::begin);
    FAIL() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::badSeek);
    e->Delete();
  }
}

TEST(CFile, OpenFailuresGiveCauses) {
  testsupport::TempDir dir;
  CFile file;
  EXPECT_EQ(OpenCause(file, dir.WPath("missing"), CFile::modeRead), CFileException::fileNotFound);
  // A missing folder has the system's own cause: ENOENT on Linux,
  // ERROR_PATH_NOT_FOUND on Windows.
  EXPECT_EQ(OpenCause(file, dir.WPath("no/such/dir/x"), CFile::modeCreate | CFile::modeReadWrite),
            testsupport::kWindows ? CFileException::badPath : CFileException::fileNotFound);
  EXPECT_EQ(OpenCause(file, CString(dir.WPath("")), CFile::modeRead),
            CFileException::accessDenied);  // a folder
  EXPECT_EQ(OpenCause(file, CString(), CFile::modeRead), CFileException::fileNotFound);
  EXPECT_EQ(file.m_hFile, CFile::hFileNull);
  try {
    CFile thrown(dir.WPath("missing"), CFile::modeRead);
    FAIL() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    EXPECT_EQ(testsupport::U8(e->m_strFileName), dir.Path("missing"));
    e->Delete();
  }
}

TEST(CFile, ShareModesConflictAsOnWindows) {
  testsupport::TempDir dir;
  dir.WriteFile("f", "data");
  CString path = dir.WPath("f");
  // Windows checks both ways: the new open's access against what every
  // holder shares, and every holder's access against what the new open
  // shares. Linux holds back only the library's own opens, with a shared
  // lock for an open that denies writing and an exclusive one for an open
  // that writes or shares nothing; an open that reads and shares everything
  // takes no lock. Two rows differ for that.
  constexpr bool kWindows = testsupport::kWindows;
  struct Row {
    UINT first, second;
    int cause;
  } rows[] = {
      {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyWrite, 0},
      {CFile::modeRead | CFile::shareDenyWrite, CFile::modeReadWrite | CFile::shareExclusive,
       CFileException::sharingViolation},
      {CFile::modeReadWrite | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyWrite,
       CFileException::sharingViolation},
      {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyNone, 0},
      {CFile::modeRead | CFile::shareDenyWrite, CFile::modeWrite | CFile::shareDenyNone,
       CFileException::sharingViolation},
      // The exclusive holder shares nothing: Linux lets a lock-free reader in.
      {CFile::modeReadWrite | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone,
       kWindows ? CFileException::sharingViolation : 0},
      // Both share everything: two writers on Windows, two exclusive locks on
      // Linux.
      {CFile::modeReadWrite | CFile::shareDenyNone, CFile::modeWrite | CFile::shareDenyNone,
       kWindows ? 0 : CFileException::sharingViolation},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.first << " then " << row.second);
    CFile a, b;
    ASSERT_EQ(OpenCause(a, path, row.first), 0);
    EXPECT_EQ(OpenCause(b, path, row.second), row.cause);
  }
  // Another process is held back the same way.
  testsupport::ChildProcess holder([&] {
    CFile file;
    if (OpenCause(file, path, CFile::modeReadWrite | CFile::shareExclusive) != 0) return 1;
    dir.WriteFile("held", "");
    return testsupport::WaitFor([&] { return testsupport::LinkExists(dir.Path("done")); },
                                std::chrono::seconds(30))
               ? 0
               : 2;
  });
  ASSERT_TRUE(testsupport::WaitForChild(holder, [&] { return testsupport::LinkExists(dir.Path("held")); }));
  CFile other;
  EXPECT_EQ(OpenCause(other, path, CFile::modeRead | CFile::shareDenyWrite),
            CFileException::sharingViolation);
  dir.WriteFile("done", "");
  EXPECT_EQ(holder.Wait(), 0);
}

TEST(CFile, CreateDoesNotTruncateAHeldFile) {
  testsupport::TempDir dir;
  dir.WriteFile("f", "keep me");
  CFile holder, other;
  ASSERT_EQ(OpenCause(holder, dir.WPath("f"), CFile::modeRead | CFile::shareDenyWrite), 0);
  EXPECT_EQ(OpenCause(other, dir.WPath("f"), CFile::modeCreate | CFile::modeReadWrite),
            CFileException::sharingViolation);
  EXPECT_EQ(dir.ReadFile("f"), "keep me");
}

TEST(CFile, CreateTruncatesWhateverTheAccess) {
  testsupport::TempDir dir;
  for (UINT access : {CFile::modeRead, CFile::modeWrite, CFile::modeReadWrite}) {
    SCOPED_TRACE(access);
    dir.WriteFile("f", "old content");
    CFile file;
    ASSERT_EQ(OpenCause(file, dir.WPath("f"), CFile::modeCreate | access), 0);
    EXPECT_EQ(file.GetLength(), 0u);
    file.Close();
    EXPECT_EQ(dir.ReadFile("f"), "");
  }
  // Truncating writes, so it waits for no holder, even when the open asks
  // only to read and lets others do anything.
  dir.WriteFile("f", "keep me");
  CFile holder, other;
  ASSERT_EQ(OpenCause(holder, dir.WPath("f"), CFile::modeReadWrite | CFile::shareExclusive), 0);
  EXPECT_EQ(OpenCause(other, dir.WPath("f"), CFile::modeCreate | CFile::modeRead | CFile::shareDenyNone),
            CFileException::sharingViolation);
  holder.Close();  // Windows lets nobody read the file while it is held
  EXPECT_EQ(dir.ReadFile("f"), "keep me");
  // Once truncated, such a reader holds nothing back.
  ASSERT_EQ(OpenCause(other, dir.WPath("f"), CFile::modeCreate | CFile::modeRead | CFile::shareDenyNone), 0);
  CFile reader;
  EXPECT_EQ(OpenCause(reader, dir.WPath("f"), CFile::modeRead | CFile::shareDenyWrite), 0);
}

TEST(CFile, RemoveAndRename) {
  testsupport::TempDir dir;
  dir.WriteFile("f", "x");
  CFile::Rename(dir.WPath("f"), dir.WPath("g"));
  CFile::Remove(dir.WPath("g"));
  try {
    CFile::Remove(dir.WPath("g"));
    FAIL() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    e->Delete();
  }
  try {
    CFile::Remove(dir.WPath(""));  // a folder is not a file
    FAIL() << "no exception";
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::accessDenied);
    e->Delete();
  }
}

TEST(CFile, WorksThroughVirtualOverrides) {
  // Load/Save members take CFile&: a derived in-memory file must be usable.
  struct MemFile : CFile {
    std::string bytes;
    void Write(const void* p, UINT n) override { bytes.append(static_cast<const char*>(p), n); }
    ULONGLONG GetLength() const override { return bytes.size(); }
  } mem;
  CFile& file = mem;
  file.Write("abc", 3);
  EXPECT_EQ(file.GetLength(), 3u);
}

}  // namespace
