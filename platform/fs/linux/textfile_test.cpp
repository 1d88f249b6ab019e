// The Linux text stream's own behaviour: a stream of UTF-8 bytes over the
// file (UTF-8 split across writes, rewinding, bytes that are not UTF-8,
// streams of another origin) and files that may not grow.
#include <cstring>
#include <filesystem>

#include "libplatform/files.h"
#include "tests/support/process_support.h"
#include "tests/support/test_support.h"

using namespace zorvplatform;
using testsupport::Hex;
using testsupport::TempDir;

namespace {

std::string ReadAll(FILE* f) {
  std::string out;
  char buf[7];  // small on purpose: pieces end anywhere
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

zorvplatform::WString ReadUnits(FILE* f) {
  zorvplatform::WString out;
  for (WCHAR c; (c = ReadUtf16CharFromTextFile(f)) != 0xFFFF;) out += c;
  return out;
}

}  // namespace

TEST(TextFile, AppendToUtf16FileWritesUtf16) {
  TempDir dir;
  dir.WriteFile("w.txt", std::string("\xFF\xFE"
                                     "a\0",
                                     4));
  FILE* f = OpenTextFileForAppend(dir.WPath("w.txt"), 0);
  ASSERT_NE(f, nullptr);
  // The euro sign is split over two writes on purpose.
  std::fputs("\n\xe2\x82", f);
  std::fflush(f);
  std::fputs("\xac\xf0\x9f\x98\x80", f);
  CloseTextFile(f);
  EXPECT_EQ(Hex(dir.ReadFile("w.txt")), Hex(std::string("\xFF\xFE"
                                                        "a\0\r\0\n\0\xAC\x20\x3D\xD8\x00\xDE",
                                                        14)));
}

TEST(TextFile, LinuxStreamReadsBrokenUtf16AndRewinds) {
  // The Linux stream's own: U+FFFD for a lone surrogate and an odd last
  // byte, and a rewind that starts over in a stream of UTF-8 bytes.
  TempDir dir;
  dir.WriteFile("in.txt", std::string("\xFF\xFE\x00\xD8"
                                      "a\0"
                                      "b",
                                      7));
  FILE* f = OpenTextFileForRead(dir.WPath("in.txt"), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Hex(ReadAll(f)), Hex("\xef\xbf\xbd"
                                 "a\xef\xbf\xbd"));
  CloseTextFile(f);
  std::string big_disk, big_text;
  for (int i = 0; i < 5000; ++i) big_disk += "line\r\n", big_text += "line\n";
  dir.WriteFile("big.txt", big_disk);
  f = OpenTextFileForRead(dir.WPath("big.txt"), 3);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), big_text);
  std::rewind(f);  // starts over, mark and all
  char line[16];
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "line\n");
  EXPECT_EQ(std::ftell(f), 5);
  CloseTextFile(f);
}

TEST(TextFile, LinuxReadUtf16CharRewindsBadBytesAndOtherStreams) {
  // The Linux stream's own: a low surrogate owed across a rewind, U+FFFD for
  // each byte that is not UTF-8, and streams that the library did not open
  // (on Windows those are read as the C runtime's locale says).
  TempDir dir;
  // Rewinding between the two halves of a pair starts over at the pair.
  dir.WriteFile("pair.txt", "\xf0\x9f\x98\x80");
  FILE* f = OpenTextFileForRead(dir.WPath("pair.txt"), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadUtf16CharFromTextFile(f), 0xD83D);
  std::rewind(f);
  EXPECT_EQ(testsupport::Hex16(ReadUnits(f)), testsupport::Hex16(_T("\U0001F600")));
  CloseTextFile(f);

  // Bytes that are not UTF-8 give U+FFFD each time, and the next character
  // is not lost.
  dir.WriteFile("bad.txt",
                "\xff"
                "a\xc3"
                "b\xe2\x82"
                "\xed\xa0\x80"
                "c\xf0\x9f\x98");
  f = OpenTextFileForRead(dir.WPath("bad.txt"), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(testsupport::Hex16(ReadUnits(f)), testsupport::Hex16(_T("\ufffda\ufffdb\ufffd\ufffdc\ufffd")));
  CloseTextFile(f);

  // A stream of another origin is read as UTF-8 as well.
  dir.WriteFile("other.txt", "\xf0\x9f\x98\x80!");
  FILE* other = std::fopen(dir.Path("other.txt").c_str(), "r");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(testsupport::Hex16(ReadUnits(other)), testsupport::Hex16(_T("\U0001F600!")));
  std::fclose(other);
}

TEST(TextFile, TextThatDoesNotReachTheFileIsReported) {
  // Writes beyond 64 bytes fail in the child (as on a full disk): the
  // buffered text is lost when the stream is closed, and the close says so.
  TempDir dir;
  EXPECT_EQ(testsupport::RunInChildProcess([&] {
              testsupport::LimitFileSize(64);
              FILE* small = CreateTextFileForWrite(dir.WPath("small.txt"), 0);
              FILE* big = CreateTextFileForWrite(dir.WPath("big.txt"), 0);
              if (small == nullptr || big == nullptr) return 1;
              std::fputs("fits\n", small);
              std::fputs(std::string(200, 'x').c_str(), big);
              return (CloseTextFile(small) ? 0 : 2) + (CloseTextFile(big) ? 4 : 0);
            }),
            0);
  EXPECT_EQ(dir.ReadFile("small.txt"),
            "\xEF\xBB\xBF"
            "fits\r\n");
}

TEST(TextFile, AFileIsEmptiedOnlyOnceItsMarkIsWritten) {
  // Past its second byte no file may grow in the child: the mark cannot be
  // written, so the old content must stay.
  TempDir dir;
  const std::string old = "old content of the file\r\n";
  dir.WriteFile("t.txt", old);
  EXPECT_EQ(testsupport::RunInChildProcess([&] {
              testsupport::LimitFileSize(2);
              return CreateTextFileForWrite(dir.WPath("t.txt"), 0) == nullptr &&
                             CreateTextFileForWrite(dir.WPath("new.txt"), 0) == nullptr
                         ? 0
                         : 1;
            }),
            0);
  EXPECT_EQ(dir.ReadFile("t.txt"), old);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("new.txt"))) << "a file the failed call created stays";
}
