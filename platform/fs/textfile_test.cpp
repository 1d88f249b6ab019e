// UTF-8 text files: the byte-order mark, line ends, UTF-16LE files and
// reading UTF-16 units, through each system's own text streams.
#include <cstring>

#include "libplatform/files.h"
#include "tests/support/test_support.h"
#include "tests/support/text_stream_support.h"

using namespace zorvplatform;
using testsupport::GetText;
using testsupport::Hex;
using testsupport::TempDir;

namespace {

// Collects the UTF-16 units of a stream until the reader returns 0xFFFF, the value it gives at the
// end of the file and for a null stream.
zorvplatform::WString ReadUnits(FILE* f) {
  zorvplatform::WString out;
  for (WCHAR c; (c = ReadUtf16CharFromTextFile(f)) != 0xFFFF;) out += c;
  return out;
}

// Writes `text` to a stream that an open function gave, then closes it.
void WriteAndClose(FILE* f, const char* text) {
  // ASSERT_NE returns only from this helper on a null stream, so the calling test keeps running
  // after the failure is recorded.
  ASSERT_NE(f, nullptr);
  testsupport::PutText(f, text);
  EXPECT_TRUE(CloseTextFile(f));
}

}  // namespace

// Writing puts the UTF-8 mark EF BB BF first and turns each LF into CR LF, while the three bytes
// of the euro sign pass through as they are; the second argument is 0 here and 4096 below, and the
// bytes follow the same rules.
TEST(TextFile, WriteAddsMarkAndCrLf) {
  TempDir dir;
  WriteAndClose(CreateTextFileForWrite(dir.WPath("out.txt"), 0), "one\ntwo \xe2\x82\xac\n");
  EXPECT_EQ(Hex(dir.ReadFile("out.txt")), Hex("\xEF\xBB\xBFone\r\ntwo \xe2\x82\xac\r\n"));

  // Writing again truncates and starts with a new mark.
  WriteAndClose(CreateTextFileForWrite(dir.WPath("out.txt"), 4096), "x");
  // Only the new mark and x remain; the earlier content is gone.
  EXPECT_EQ(Hex(dir.ReadFile("out.txt")), Hex("\xEF\xBB\xBFx"));
}

// Appending adds the mark only when the file is new or empty, and turns LF into CR LF as writing
// does.
TEST(TextFile, AppendMarksOnlyNewOrEmptyFiles) {
  TempDir dir;
  // The first append creates log.txt and so writes the mark; the second finds content and writes
  // none.
  WriteAndClose(OpenTextFileForAppend(dir.WPath("log.txt"), 0), "a\n");
  WriteAndClose(OpenTextFileForAppend(dir.WPath("log.txt"), 1), "b\n");  // a 1-byte buffer still works
  EXPECT_EQ(Hex(dir.ReadFile("log.txt")), Hex("\xEF\xBB\xBF"
                                              "a\r\nb\r\n"));

  dir.WriteFile("empty.txt", "");
  // Even with no text to write, an empty existing file gets the three mark bytes.
  WriteAndClose(OpenTextFileForAppend(dir.WPath("empty.txt"), 0), "");
  EXPECT_EQ(Hex(dir.ReadFile("empty.txt")), Hex("\xEF\xBB\xBF"));

  dir.WriteFile("plain.txt", "old");  // no mark: UTF-8, and none is added
  WriteAndClose(OpenTextFileForAppend(dir.WPath("plain.txt"), 0), "\n");
  EXPECT_EQ(Hex(dir.ReadFile("plain.txt")), Hex("old\r\n"));
}

// Reading drops a leading UTF-8 mark and folds only CR LF pairs into LF: a lone CR stays, and in
// CR CR LF the first CR is kept before the folded pair. A file starting FF FE is read as UTF-16LE
// and given back as UTF-8, its two-unit surrogate pair becoming one four-byte character.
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
  };
  // Long enough to cross the reader's internal pieces with a CR LF on the seam.
  std::string big_disk, big_text;
  // Each round adds six bytes on disk and five read, so 30000 bytes must come back as 25000.
  for (int i = 0; i < 5000; ++i) big_disk += "line\r\n", big_text += "line\n";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    dir.WriteFile("in.txt", row.disk);
    FILE* f = OpenTextFileForRead(dir.WPath("in.txt"), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Hex(GetText(f)), Hex(row.text));
    CloseTextFile(f);
  }
  dir.WriteFile("big.txt", big_disk);
  // The big file is read with 3 as the second argument, unlike the 0 of the table rows.
  FILE* f = OpenTextFileForRead(dir.WPath("big.txt"), 3);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GetText(f), big_text);
  CloseTextFile(f);
}

// One call gives one UTF-16 unit: the mark is skipped, é and € come as one unit each, U+1F600 as
// its two surrogate units in turn, and CR LF as a single LF.
TEST(TextFile, ReadUtf16CharGivesUnitsAndSurrogatePairs) {
  TempDir dir;
  dir.WriteFile("u.txt",
                "\xEF\xBB\xBF"
                "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\r\nz");
  FILE* f = OpenTextFileForRead(dir.WPath("u.txt"), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(testsupport::Hex16(ReadUnits(f)), testsupport::Hex16(_T("a\u00e9\u20ac\U0001F600\nz")));
  EXPECT_EQ(ReadUtf16CharFromTextFile(f), 0xFFFF);  // stays at the end
  CloseTextFile(f);
  // A null stream gives the end value rather than failing.
  EXPECT_EQ(ReadUtf16CharFromTextFile(nullptr), 0xFFFF);
}

// Each open function gives null for a path it cannot use: a missing file, an empty path, a folder,
// or a file in a missing folder; closing null reports false.
TEST(TextFile, FailuresGiveNull) {
  TempDir dir;
  EXPECT_EQ(OpenTextFileForRead(dir.WPath("missing.txt"), 0), nullptr);
  EXPECT_EQ(OpenTextFileForRead(CString(), 0), nullptr);
  EXPECT_EQ(OpenTextFileForRead(testsupport::W(dir.path()), 0), nullptr);
  EXPECT_EQ(CreateTextFileForWrite(dir.WPath("no/such/dir.txt"), 0), nullptr);
  EXPECT_EQ(OpenTextFileForAppend(testsupport::W(dir.path()), 0), nullptr);
  EXPECT_FALSE(CloseTextFile(nullptr));
}

// Writing adds the mark and CR LF and reading removes both, so the text returns byte for byte,
// with its empty line and without a final line end.
TEST(TextFile, RoundTripOfWrittenText) {
  TempDir dir;
  const std::string text = "first\n\xe2\x82\xac \xf0\x9f\x98\x80\n\nlast";
  FILE* f = CreateTextFileForWrite(dir.WPath("rt.txt"), 0);
  ASSERT_NE(f, nullptr);
  testsupport::PutText(f, text);
  CloseTextFile(f);
  f = OpenTextFileForRead(dir.WPath("rt.txt"), 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GetText(f), text);
  CloseTextFile(f);
}
