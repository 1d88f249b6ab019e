// UTF-8 text files: the byte-order mark, line ends, UTF-16LE files and
// reading UTF-16 units.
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

// Writes `text` to a stream that an open function gave, then closes it.
void WriteAndClose(FILE* f, const char* text) {
  ASSERT_NE(f, nullptr);
  std::fputs(text, f);
  EXPECT_TRUE(CloseTextFile(f));
}

}  // namespace

TEST(TextFile, WriteAddsMarkAndCrLf) {
  TempDir dir;
  WriteAndClose(CreateTextFileForWrite(dir.WPath("out.txt"), 0), "one\ntwo \xe2\x82\xac\n");
  EXPECT_EQ(Hex(dir.ReadFile("out.txt")), Hex("\xEF\xBB\xBFone\r\ntwo \xe2\x82\xac\r\n"));

  // Writing again truncates and starts with a new mark.
  WriteAndClose(CreateTextFileForWrite(dir.WPath("out.txt"), 4096), "x");
  EXPECT_EQ(Hex(dir.ReadFile("out.txt")), Hex("\xEF\xBB\xBFx"));
}

TEST(TextFile, AppendMarksOnlyNewOrEmptyFiles) {
  TempDir dir;
  WriteAndClose(OpenTextFileForAppend(dir.WPath("log.txt"), 0), "a\n");
  WriteAndClose(OpenTextFileForAppend(dir.WPath("log.txt"), 1), "b\n");  // a 1-byte buffer still works
  EXPECT_EQ(Hex(dir.ReadFile("log.txt")), Hex("\xEF\xBB\xBF"
                                              "a\r\nb\r\n"));

  dir.WriteFile("empty.txt", "");
  WriteAndClose(OpenTextFileForAppend(dir.WPath("empty.txt"), 0), "");
  EXPECT_EQ(Hex(dir.ReadFile("empty.txt")), Hex("\xEF\xBB\xBF"));

  dir.WriteFile("plain.txt", "old");  // no mark: UTF-8, and none is added
  WriteAndClose(OpenTextFileForAppend(dir.WPath("plain.txt"), 0), "\n");
  EXPECT_EQ(Hex(dir.ReadFile("plain.txt")), Hex("old\r\n"));
}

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

TEST(TextFile, ReadSkipsMarkAndTurnsCrLfIntoLf) {
  TempDir dir;
  struct Row {
    const char* name;
    std::string disk;
    std::string text;
  } rows[] = {
      {"marked", "\xEF\xBB\xBFone\r\ntwo\nthree", "one\ntwo\nthree"},
      {"unmarked", "one\r\n", "one\n"},
      {"lone cr", "a\rb\r", "a\rb\r"},
      {"cr cr lf", "a\r\r\nb", "a\r\nb"},
      {"mark only", "\xEF\xBB\xBF", ""},
      {"short", "x", "x"},
      {"empty", "", ""},
      {"utf16",
       std::string("\xFF\xFE"
                   "h\0\r\0\n\0\xAC\x20\x3D\xD8\x00\xDE",
                   14),
       "h\n\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"utf16 broken",
       std::string("\xFF\xFE\x00\xD8"
                   "a\0"
                   "b",
                   7),
       "\xef\xbf\xbd"
       "a\xef\xbf\xbd"},
  };
  // Long enough to cross the reader's internal pieces with a CR LF on the seam.
  std::string big_disk, big_text;
  for (int i = 0; i < 5000; ++i) big_disk += "line\r\n", big_text += "line\n";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    dir.WriteFile("in.txt", row.disk);
    FILE* f = OpenTextFileForRead(dir.WPath("in.txt"), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Hex(ReadAll(f)), Hex(row.text));
    CloseTextFile(f);
  }
  dir.WriteFile("big.txt", big_disk);
  FILE* f = OpenTextFileForRead(dir.WPath("big.txt"), 3);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), big_text);
  std::rewind(f);  // starts over, mark and all
  char line[16];
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "line\n");
  EXPECT_EQ(std::ftell(f), 5);
  CloseTextFile(f);
}

TEST(TextFile, ReadUtf16CharGivesUnitsAndSurrogatePairs) {
  TempDir dir;
  dir.WriteFile("u.txt",
                "\xEF\xBB\xBF"
                "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\r\nz");
  FILE* f = OpenTextFileForRead(dir.WPath("u.txt"), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(testsupport::Hex16(ReadUnits(f)), testsupport::Hex16(_T("a\u00e9\u20ac\U0001F600\nz")));
  EXPECT_EQ(ReadUtf16CharFromTextFile(f), 0xFFFF);  // stays at the end
  // Rewinding between the two halves of a pair starts over at the pair.
  dir.WriteFile("pair.txt", "\xf0\x9f\x98\x80");
  CloseTextFile(f);
  f = OpenTextFileForRead(dir.WPath("pair.txt"), 0);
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
  EXPECT_EQ(ReadUtf16CharFromTextFile(nullptr), 0xFFFF);
}

TEST(TextFile, FailuresGiveNull) {
  TempDir dir;
  EXPECT_EQ(OpenTextFileForRead(dir.WPath("missing.txt"), 0), nullptr);
  EXPECT_EQ(OpenTextFileForRead(CString(), 0), nullptr);
  EXPECT_EQ(OpenTextFileForRead(testsupport::W(dir.path()), 0), nullptr);
  EXPECT_EQ(CreateTextFileForWrite(dir.WPath("no/such/dir.txt"), 0), nullptr);
  EXPECT_EQ(OpenTextFileForAppend(testsupport::W(dir.path()), 0), nullptr);
  EXPECT_FALSE(CloseTextFile(nullptr));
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

TEST(TextFile, RoundTripOfWrittenText) {
  TempDir dir;
  const std::string text = "first\n\xe2\x82\xac \xf0\x9f\x98\x80\n\nlast";
  FILE* f = CreateTextFileForWrite(dir.WPath("rt.txt"), 0);
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  CloseTextFile(f);
  f = OpenTextFileForRead(dir.WPath("rt.txt"), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ReadAll(f), text);
  CloseTextFile(f);
}
