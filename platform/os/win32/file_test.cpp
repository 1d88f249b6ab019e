// Windows file backend: the system's own share modes, replacing a file that
// others hold open, lock files and the C runtime's Unicode text streams.
#include "platform/os/file.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>

#include "gtest/gtest.h"
#include "tests/support/test_support.h"

using namespace zorvplatform;
using namespace zorvplatform::os;
using testsupport::Hex;
using testsupport::TempDir;

namespace {

// An open that closes itself.
struct Opened {
  Result<FileHandle> handle;
  explicit Opened(Result<FileHandle> h) : handle(std::move(h)) {}
  // A failed open holds no handle, so only a successful result is closed; in the sharing table
  // this closes both opens at the end of each row, so every row starts with the file free again.
  ~Opened() {
    if (handle) (void)CloseFile(*handle);
  }
};

std::wstring WideOf(const std::string& utf8) {
  // Each UTF-16 unit takes at least one UTF-8 byte, so the byte count is room enough; a failed
  // conversion returns 0 and leaves an empty string.
  std::wstring out(utf8.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

// A raw open by another program that lets others read and write but not
// rename or delete the file.
HANDLE OpenWithoutDeleteSharing(const std::string& path) {
  // Without FILE_SHARE_DELETE no other open can rename or delete the file while this handle lives;
  // failure returns INVALID_HANDLE_VALUE, which the caller checks.
  return CreateFileW(WideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::size_t EntriesIn(const std::string& folder) {
  std::size_t n = 0;
  // Directories count as entries too, so a leftover temporary file or subfolder shows up in the
  // total.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

}  // namespace

TEST(Win32File, SharingIsTheSystemsOwn) {
  TempDir dir;
  const std::string path = dir.Path("f.txt");
  dir.WriteFile("f.txt", "content");
  struct Row {
    const char* name;
    OpenRequest first, second;
    bool second_opens;
  } rows[] = {
      {"deny-write reader lets a reader in",
       {Access::Read, Sharing::DenyWrite},
       {Access::Read, Sharing::None},
       true},
      {"deny-write reader keeps a writer out",
       {Access::Read, Sharing::DenyWrite},
       {Access::ReadWrite, Sharing::None},
       false},
      {"exclusive keeps a reader out",
       {Access::ReadWrite, Sharing::Exclusive},
       {Access::Read, Sharing::None},
       false},
      {"a writer keeps out a reader that denies writing",
       {Access::Write, Sharing::None},
       {Access::Read, Sharing::DenyWrite},
       false},
      {"two openers that let others do anything",
       {Access::ReadWrite, Sharing::None},
       {Access::ReadWrite, Sharing::None},
       true},
      {"truncating open against a deny-write reader",
       {Access::Read, Sharing::DenyWrite},
       {Access::ReadWrite, Sharing::None, true, true},
       false},
  };
  // The last row passes two further flags to the second request; a refused open must leave the
  // file's content as it was, which the check after the loop shows.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Opened first(OpenShared(path, row.first));
    ASSERT_TRUE(first.handle.ok());
    Opened second(OpenShared(path, row.second));
    EXPECT_EQ(second.handle.ok(), row.second_opens);
    if (!row.second_opens) {
      // A sharing refusal reports the library's would-block code, while its cause keeps the
      // system's reason.
      EXPECT_EQ(second.handle.error(), kErrorWouldBlock);
      EXPECT_EQ(CauseOf(second.handle.error()), Cause::SharingViolation);
    }
  }
  EXPECT_EQ(dir.ReadFile("f.txt"), "content");  // the refused truncation cut nothing
}

TEST(Win32File, NamesAndTheirErrors) {
  TempDir dir;
  dir.MakeDir("sub");
  // A directory is refused by name for both opening and removal, not reported as a generic access
  // failure.
  EXPECT_EQ(OpenShared(dir.Path("sub"), {}).error(), kErrorIsDirectory);
  EXPECT_EQ(RemoveFile(dir.Path("sub")).error(), kErrorIsDirectory);
  EXPECT_EQ(CauseOf(OpenShared(dir.Path("missing"), {}).error()), Cause::FileNotFound);

  dir.WriteFile("a", "A");
  dir.WriteFile("b", "B");
  // MoveNoReplace refuses an existing target and leaves both files as they were, whereas
  // RenameFile replaces it.
  EXPECT_EQ(MoveNoReplace(dir.Path("a"), dir.Path("b")).error(), kErrorExists);
  EXPECT_EQ(dir.ReadFile("a"), "A");
  EXPECT_EQ(dir.ReadFile("b"), "B");
  ASSERT_TRUE(RenameFile(dir.Path("a"), dir.Path("b")).ok());
  EXPECT_EQ(dir.ReadFile("b"), "A");
  ASSERT_TRUE(RemoveFile(dir.Path("b")).ok());
  // Only the "sub" directory is left.
  EXPECT_EQ(EntriesIn(dir.path()), 1u);

  // Seeking before the start is an invalid argument, and the position stays.
  dir.WriteFile("s", "0123456789");
  Opened file(OpenShared(dir.Path("s"), {Access::ReadWrite}));
  ASSERT_TRUE(file.handle.ok());
  ASSERT_EQ(*SeekFile(*file.handle, 4, SeekFrom::Begin), 4u);
  // From position 4, moving back 5 would land at -1.
  EXPECT_EQ(SeekFile(*file.handle, -5, SeekFrom::Current).error(), kErrorInvalidArgument);
  ASSERT_TRUE(SetFileLength(*file.handle, 2).ok());
  // Cutting the file to 2 bytes leaves the position at 4, past the new end.
  EXPECT_EQ(*SeekFile(*file.handle, 0, SeekFrom::Current), 4u);
  EXPECT_EQ(*FileLength(*file.handle), 2u);
}

TEST(Win32File, ReplaceWorksWhileHeldAndFallsBackInPlace) {
  TempDir dir;
  const std::string path = dir.Path("settings.ini");
  dir.WriteFile("settings.ini", "old content");
  {
    // Under the caller's own exclusive open: a new file is renamed into
    // place where the system can replace an open file (POSIX renames),
    // else the content changes in place.
    Opened held(OpenShared(path, {Access::ReadWrite, Sharing::Exclusive}));
    ASSERT_TRUE(held.handle.ok());
    // The exclusive handle is checked to name the file at the path before the replace.
    ASSERT_TRUE(IsOpenFileAt(*held.handle, path));
    ASSERT_TRUE(ReplaceFileContent(*held.handle, path, "new", 3).ok());
  }
  EXPECT_EQ(dir.ReadFile("settings.ini"), "new");
  EXPECT_EQ(EntriesIn(dir.path()), 1u) << "no temporary file is left";

  // Another program's open that forbids renaming: the content changes in
  // place, longer and then shorter.
  Opened held(OpenShared(path, {Access::ReadWrite, Sharing::None}));
  ASSERT_TRUE(held.handle.ok());
  // This open lets others read and write but not rename, so the replace cannot move a new file
  // over the path.
  HANDLE other = OpenWithoutDeleteSharing(path);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(ReplaceFileContent(*held.handle, path, "much longer content", 19).ok());
  // After the in-place write the same handle still names the file at the path.
  EXPECT_TRUE(IsOpenFileAt(*held.handle, path));
  EXPECT_EQ(dir.ReadFile("settings.ini"), "much longer content");
  // The shorter content must also cut off the tail of the longer one, not just overwrite its
  // start.
  ASSERT_TRUE(ReplaceFileContent(*held.handle, path, "short", 5).ok());
  EXPECT_EQ(dir.ReadFile("settings.ini"), "short");
  // The foreign handle is closed before counting entries, so the count sees only what the replaces
  // left.
  CloseHandle(other);
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(Win32File, NewFileAppearsCompleteOrNotAtAll) {
  TempDir dir;
  const std::string path = dir.Path("new.txt");
  {
    auto abandoned = CreateNewFile(path);
    ASSERT_TRUE(abandoned.ok());
  }
  // A new file dropped without a commit leaves nothing in the folder.
  EXPECT_EQ(EntriesIn(dir.path()), 0u);
  auto made = CreateNewFile(path);
  ASSERT_TRUE(made.ok());
  // Until the commit the path stays free.
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(CommitNewFile(*made, "data", 4).ok());
  EXPECT_EQ(dir.ReadFile("new.txt"), "data");

  auto late = CreateNewFile(path);  // the path is taken before the commit
  ASSERT_TRUE(late.ok());
  // Creating succeeds even though the path exists; only the commit checks the path and refuses,
  // leaving the first file's data.
  EXPECT_EQ(CommitNewFile(*late, "other", 5).error(), kErrorExists);
  EXPECT_EQ(dir.ReadFile("new.txt"), "data");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(Win32File, LockFiles) {
  TempDir dir;
  const std::string path = dir.Path("a.lck");
  dir.WriteFile("a.lck", "");  // left behind by a holder that ended: blocks nobody
  auto held = TryLockFile(path);
  ASSERT_TRUE(held.ok());
  // While the first holder's handle is open, a second try reports would-block instead of waiting.
  EXPECT_EQ(TryLockFile(path).error(), kErrorWouldBlock);
  ReleaseLockFile(path, *held);
  // Releasing closes the handle and then deletes the file, so the next taker creates it anew.
  EXPECT_FALSE(std::filesystem::exists(path));

  auto again = TryLockFile(path);
  ASSERT_TRUE(again.ok());
  ReleaseLockFile(path, *again);

  dir.MakeDir("d.lck");
  // A directory at the lock path is reported as such, and a path whose folder does not exist as a
  // bad path.
  EXPECT_EQ(TryLockFile(dir.Path("d.lck")).error(), kErrorIsDirectory);
  EXPECT_EQ(CauseOf(TryLockFile(dir.Path("no/such/x.lck")).error()), Cause::BadPath);
}

TEST(Win32File, TextStreamsAreTheRuntimesUnicodeMode) {
  TempDir dir;
  FILE* out = OpenTextStream(dir.Path("t.txt"), TextOpen::Write);
  ASSERT_NE(out, nullptr);
  std::fputws(L"a\u20ac\U0001F600\n", out);
  EXPECT_TRUE(CloseTextStream(out));
  // The write stream puts a byte order mark first, encodes the text as UTF-8 and turns the newline
  // into CR LF.
  EXPECT_EQ(Hex(dir.ReadFile("t.txt")), Hex("\xEF\xBB\xBF"
                                            "a\xE2\x82\xAC\xF0\x9F\x98\x80\r\n"));

  FILE* in = OpenTextStream(dir.Path("t.txt"), TextOpen::Read);
  ASSERT_NE(in, nullptr);
  std::u16string units;
  // ReadTextUnit yields UTF-16 units until 0xFFFF, so the emoji comes back as two surrogate units
  // and CR LF as a single newline.
  for (char16_t c; (c = ReadTextUnit(in)) != 0xFFFF;) units += c;
  EXPECT_EQ(units, u"a\u20ac\U0001F600\n");
  EXPECT_TRUE(CloseTextStream(in));

  // Appending to a UTF-16LE file goes on in UTF-16LE.
  dir.WriteFile("w.txt", std::string("\xFF\xFE"
                                     "a\0",
                                     4));
  FILE* append = OpenTextStream(dir.Path("w.txt"), TextOpen::Append);
  ASSERT_NE(append, nullptr);
  std::fputws(L"\n", append);
  EXPECT_TRUE(CloseTextStream(append));
  // The appended newline is written as UTF-16LE CR LF units after the existing text, with no
  // second mark.
  EXPECT_EQ(Hex(dir.ReadFile("w.txt")), Hex(std::string("\xFF\xFE"
                                                        "a\0\r\0\n\0",
                                                        8)));
  // Reading a missing file gives no stream.
  EXPECT_EQ(OpenTextStream(dir.Path("missing.txt"), TextOpen::Read), nullptr);
}
