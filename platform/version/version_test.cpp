/*
 * Tests the version reader end to end through CVersionInfo, and the record parser directly through
 * FindVersionRecord and VersionRecord. Most cases build a PE with the support writer from a
 * VersionFixture, Standard giving a complete English record, write it to a temporary file with
 * ReadBytes, and compare the one-line Describe summary of the reader with that of an Expected.
 * Other tests patch header bytes, try every truncation, build real ELF and PE files with external
 * tools, and run platformctl. The program embeds a record of its own through
 * PLATFORM_VERSION_RESOURCE, which the module test reads back.
 */
#include "libplatform/version.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/version/version_resource.h"
#include "tests/support/pe_writer.h"
#include "tests/support/test_support.h"

// This test program carries a record of its own, as a program built with the
// library does; the library's record is in it too (linked statically).
namespace {
// Its numbers and strings appear in no fixture, so the module test's expected text can only come
// from this record; the company name holds a non-ASCII letter to check UTF-16 to UTF-8 conversion.
constexpr zorvplatform::VersionResource kTestProgramVersion{
    .fileVersion = {7, 6, 5, 4},
    .productVersion = {7, 6, 3, 2},
    .description = _T("version test program"),
    .company = _T("Test \u00c4rger & Co"),
    .buildDate = _T("1600000000"),
};
}  // namespace
// Puts kTestProgramVersion into this program's image, where AProgramReportsTheRecordItEmbeds reads
// it.
PLATFORM_VERSION_RESOURCE(kTestProgramVersion);

namespace {

using testsupport::PeOptions;
using testsupport::TempDir;
using testsupport::U8;
using testsupport::VersionFixture;
using testsupport::VersionNode;
using testsupport::VersionTree;
using testsupport::W;

// The build date expected when an image written by VersionPe has no usable BuildDate; in decimal
// it is 1515870810, the date in the damaged-record case. The PE32+ case passes it explicitly.
constexpr std::uint32_t kLinkStamp = 0x5A5A5A5A;

// Mirrors Describe's fields; product holds three numbers because Describe prints only major, minor
// and build.
struct Expected {
  std::string format;  // Format's text
  unsigned short product[3];
  std::string description, comments, company, productName, internalName, copyright;
  long buildDate;
};

// Builds one line from every getter, so a mismatch shows all fields at once.
std::string Describe(CVersionInfo& v) {
  CString text;
  v.Format(text);
  std::ostringstream out;
  out << U8(text) << " product " << v.GetProductMajorVersion() << "." << v.GetProductMinorVersion() << "."
      << v.GetProductBuildNumber() << " [" << U8(v.GetDescription()) << "|" << U8(v.GetComments()) << "|"
      << U8(v.GetCompany()) << "|" << U8(v.GetProductName()) << "|" << U8(v.GetInternalName()) << "|"
      << U8(v.GetLegalCopyright()) << "] date " << v.GetBuildDate();
  return out.str();
}

std::string Describe(const Expected& e) {
  std::ostringstream out;
  out << e.format << " product " << e.product[0] << "." << e.product[1] << "." << e.product[2] << " ["
      << e.description << "|" << e.comments << "|" << e.company << "|" << e.productName << "|"
      << e.internalName << "|" << e.copyright << "] date " << e.buildDate;
  return out.str();
}

// What a reader reports when nothing was found: zero versions and empty strings.
const Expected kCleared{"V0.0.0.0", {0, 0, 0}, "", "", "", "", "", "", 0};

// The six standard string keys, each value prefixed by a language tag, giving texts such as "en
// company".
std::vector<std::pair<zorvplatform::WString, zorvplatform::WString>> AllStrings(
    const zorvplatform::WString& prefix) {
  return {
      {_T("FileDescription"), prefix + _T("description")}, {_T("Comments"), prefix + _T("comments")},
      {_T("CompanyName"), prefix + _T("company")},         {_T("ProductName"), prefix + _T("product")},
      {_T("InternalName"), prefix + _T("internal")},       {_T("LegalCopyright"), prefix + _T("copyright")}};
}

VersionFixture Standard() {
  VersionFixture f;
  f.file[0] = 4, f.file[1] = 2, f.file[2] = 117, f.file[3] = 0;
  f.product[0] = 4, f.product[1] = 3, f.product[2] = 9, f.product[3] = 8;
  auto strings = AllStrings(_T("en "));
  strings.emplace_back(_T("BuildDate"), _T("1500000000"));
  f.tables.emplace_back(_T("040904b0"), strings);
  f.translation = std::make_pair(std::uint16_t{0x0409}, std::uint16_t{0x04B0});
  return f;
}

// One resource of type 16, id 1, language 0x0409, the layout FindVersion looks for.
std::string VersionPe(const VersionNode& tree, const PeOptions& options = {}) {
  return testsupport::WritePe({{16, 1, 0x0409, testsupport::EncodeVersionNode(tree)}}, options);
}

// Goes through a real file path, so the file-reading constructor is exercised.
CVersionInfo ReadBytes(const std::string& bytes) {
  TempDir dir;
  dir.WriteFile("image.exe", bytes);
  return CVersionInfo(dir.WPath("image.exe").GetString());
}

TEST(VersionInfo, ReadsPeVersionResources) {
  const Expected standard{"V4.2.117.0", {4, 3, 9},     "en description", "en comments", "en company",
                          "en product", "en internal", "en copyright",   1500000000};
  VersionFixture debug = Standard();
  // Setting flag bits adds "(Debug)" to Format's text.
  debug.flags = 0x3;
  Expected debugExpected = standard;
  debugExpected.format = "V4.2.117.0 (Debug)";

  VersionFixture noTranslation = Standard();
  // Without a translation the strings are still read from the 040904b0 table.
  noTranslation.translation.reset();

  // The first translation names a language without a table: no strings, and
  // no BuildDate, so the link time stamp stands in.
  VersionFixture otherLanguage = Standard();
  otherLanguage.translation = std::make_pair(std::uint16_t{0x0407}, std::uint16_t{0x04B0});
  Expected otherExpected{"V4.2.117.0", {4, 3, 9}, "", "", "", "", "", "", long{kLinkStamp}};

  VersionFixture chosenTable = Standard();
  chosenTable.tables.emplace_back(_T("040704E4"), AllStrings(_T("de ")));
  chosenTable.translation = std::make_pair(std::uint16_t{0x0407}, std::uint16_t{0x04E4});
  // The de table comes from AllStrings alone, so it has no BuildDate and the date falls back to
  // the link stamp.
  Expected chosenExpected{"V4.2.117.0", {4, 3, 9},     "de description", "de comments",   "de company",
                          "de product", "de internal", "de copyright",   long{kLinkStamp}};

  VersionFixture full = Standard();
  // 65535 is the largest 16-bit part, checking that each part prints unsigned.
  full.file[0] = 65535, full.file[1] = 65535, full.file[2] = 65535, full.file[3] = 65535;
  Expected fullExpected = standard;
  fullExpected.format = "V65535.65535.65535.65535";

  // In the language cases, 0x0411 alone is reached by the first-entry fallback; with 0x0407
  // (debug) and 0x0409 (standard) both present, 0x0409 is chosen, so no "(Debug)" appears. A type
  // 6 resource, or type 16 with id 2, gives kCleared.
  const struct {
    const char* name;
    std::string image;
    Expected expected;
  } cases[] = {
      {"standard", VersionPe(VersionTree(Standard())), standard},
      {"PE32+", VersionPe(VersionTree(Standard()), {kLinkStamp, true}), standard},
      {"debug flag", VersionPe(VersionTree(debug)), debugExpected},
      {"no translation table", VersionPe(VersionTree(noTranslation)), standard},
      {"translation without its table", VersionPe(VersionTree(otherLanguage)), otherExpected},
      {"translation chooses the table", VersionPe(VersionTree(chosenTable)), chosenExpected},
      {"largest numbers", VersionPe(VersionTree(full)), fullExpected},
      {"language other than neutral or US English",
       testsupport::WritePe({{16, 1, 0x0411, testsupport::EncodeVersionNode(VersionTree(Standard()))}}),
       standard},
      {"US English preferred to other languages",
       testsupport::WritePe({{16, 1, 0x0407, testsupport::EncodeVersionNode(VersionTree(debug))},
                             {16, 1, 0x0409, testsupport::EncodeVersionNode(VersionTree(Standard()))}}),
       standard},
      {"no version resource (the header is then not read)", testsupport::WritePe({{6, 1, 0x0409, "strings"}}),
       kCleared},
      {"version resource with another id", testsupport::WritePe({{16, 2, 0x0409, "x"}}), kCleared},
      {"not an executable", "plain text, long enough to look like a header......................", kCleared},
      {"empty file", "", kCleared},
  };
  // Each case is labeled with SCOPED_TRACE, so a failure names it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CVersionInfo v = ReadBytes(c.image);
    EXPECT_EQ(Describe(v), Describe(c.expected));
  }
}

// Texts that give 0 or no digits fall back to the link stamp, as an absent BuildDate does; leading
// blanks and a sign are accepted, and parsing stops at the first non-digit.
TEST(VersionInfo, BuildDateIsReadAsWcstoulDoes) {
  const struct {
    zorvplatform::WString text;
    long expected;
  } cases[] = {
      {_T("1500000000"), 1500000000},
      {_T("  +42"), 42},
      {_T("\t7 days"), 7},
      {_T("4294967295"), -1},
      {_T("99999999999"), -1},  // beyond the range: the largest value
      {_T("-1"), -1},
      {_T("-2"), -2},
      {_T("yesterday"), long{kLinkStamp}},
      {_T(""), long{kLinkStamp}},
      {_T("0"), long{kLinkStamp}},
      {_T("\uff11"), long{kLinkStamp}},  // a digit of another script ends the number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(CString(zorvplatform::WStringView(c.text))));
    VersionFixture f = Standard();
    // back() is BuildDate, because Standard appends it after the six strings.
    f.tables[0].second.back().second = c.text;
    EXPECT_EQ(ReadBytes(VersionPe(VersionTree(f))).GetBuildDate(), c.expected);
  }
  // Without BuildDate at all: the link time stamp.
  VersionFixture none = Standard();
  none.tables[0].second.pop_back();
  // A stamp other than kLinkStamp shows the fallback comes from the image's own header.
  EXPECT_EQ(ReadBytes(VersionPe(VersionTree(none), {0x12345678})).GetBuildDate(), 0x12345678);
}

TEST(VersionInfo, DamagedRecordsKeepWhatIsIntact) {
  VersionFixture f = Standard();
  VersionNode shortFixed = VersionTree(f);
  // The fixed information is lost, so the versions read as zero, while the strings and date are
  // still found.
  shortFixed.valueLength = 20;  // too short for the fixed information
  shortFixed.value.resize(20);

  VersionNode brokenString = VersionTree(f);
  // Index 2 is CompanyName, after FileDescription and Comments; its parse fails, so it and every
  // later string are lost, and so is BuildDate, leaving the link stamp.
  brokenString.children[0].children[0].children[2].length = 4;  // CompanyName shorter than a header

  VersionNode overlong = VersionTree(f);
  overlong.length = 0xFFFF;                                      // longer than the resource
  overlong.children[0].children[0].children[6].length = 0x7FFF;  // BuildDate, the last

  VersionNode unterminated = VersionTree(f);
  unterminated.children[1].children[0].value.clear();  // Translation without its value: defaults
  // The node declares 4 value bytes but holds none, so nothing is read from it and the strings
  // come from 040904b0 as with no translation.
  unterminated.children[1].children[0].valueLength = 4;

  const struct {
    const char* name;
    VersionNode tree;
    std::string expected;
  } cases[] = {
      {"fixed information too short", shortFixed,
       "V0.0.0.0 product 0.0.0 [en description|en comments|en company|en product|en internal|en copyright] "
       "date "
       "1500000000"},
      {"a string node shorter than its header ends the table", brokenString,
       "V4.2.117.0 product 4.3.9 [en description|en comments||||] date 1515870810"},
      {"lengths past the record are cut to it", overlong,
       "V4.2.117.0 product 4.3.9 [en description|en comments|en company|en product|en internal|en copyright] "
       "date "
       "1500000000"},
      {"translation without value bytes", unterminated,
       "V4.2.117.0 product 4.3.9 [en description|en comments|en company|en product|en internal|en copyright] "
       "date "
       "1500000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every tree goes through the same PE writer, so only the record's bytes differ between cases.
    CVersionInfo v = ReadBytes(VersionPe(c.tree));
    EXPECT_EQ(Describe(v), c.expected);
  }
}

// Headers that lie about offsets, sizes and counts give no record (and no
// read outside the file, which the sanitizer build checks).
TEST(VersionInfo, LyingPeHeadersGiveNoRecord) {
  const std::string good = VersionPe(VersionTree(Standard()));
  const std::size_t h = testsupport::kPeHeaderOffset, r = testsupport::kPeResourceOffset;
  // The first section header follows the 24-byte signature and file header and a 224-byte PE32
  // optional header.
  const std::size_t section = h + 24 + 224;
  // Both patchers take the string by value, so each case starts from an unpatched copy of good.
  auto patch32 = [](std::string s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
    return s;
  };
  auto patch16 = [](std::string s, std::size_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
    return s;
  };
  // Root directory at r (one type entry at r + 16), its type directory at
  // r + 24, the name directory at r + 48, the data entry at r + 72.
  const struct {
    // In good, h + 24 + 92 is the directory count, h + 24 + 96 + 16 the resource directory's RVA,
    // section + 20 the first section's raw offset, r + 14 the root's ID entry count, r + 20 the
    // type entry's target, r + 72 − 4 the language entry's target, and r + 72 and r + 76 the data
    // entry's RVA and size.
    const char* name;
    std::string image;
  } cases[] = {
      {"header offset past the end", patch32(good, 60, 0x7FFFFFF0)},
      {"negative header offset", patch32(good, 60, 0xFFFFFFF0)},
      {"section count past the end", patch16(good, h + 6, 0xFFFF)},
      {"optional header too small for the resource entry", patch16(good, h + 20, 100)},
      {"optional header size past the end", patch16(good, h + 20, 0xFFFF)},
      {"fewer data directories", patch32(good, h + 24 + 92, 2)},
      {"unknown optional header", patch16(good, h + 24, 0x107)},
      {"raw data past the end", patch32(good, section + 20, 0x10000)},
      {"resource directory outside every section", patch32(good, h + 24 + 96 + 16, 0x9000)},
      {"entry count past the section", patch16(good, r + 14, 0xFFFF)},
      {"type entry points back at the root", patch32(good, r + 20, 0x80000000u)},
      {"type entry points past the section", patch32(good, r + 20, 0x8FFFFFF0u)},
      {"language entry is a directory", patch32(good, r + 72 - 4, 0x80000000u | 24)},
      {"data outside every section", patch32(good, r + 72, 0x7000)},
      {"data size past the section", patch32(good, r + 76, 0xFFFFFFF0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Patches keep the size, so each failure comes from the patched field alone.
    ASSERT_EQ(c.image.size(), good.size());
    CVersionInfo v = ReadBytes(c.image);
    EXPECT_EQ(Describe(v), Describe(kCleared));
  }
  // The unpatched image still reads, so each cleared result above comes from its patch.
  EXPECT_EQ(ReadBytes(good).GetMajorVersion(), 4);
}

TEST(VersionInfo, EveryTruncationIsSafe) {
  using namespace zorvplatform::version;
  const std::string image = VersionPe(VersionTree(Standard()));
  std::vector<unsigned char> block;
  std::size_t found = 0;
  // Every prefix from empty to whole goes through a MemorySource, whose ReadAt refuses any byte
  // past the prefix; the query's result is not checked, only that it runs within the block.
  for (std::size_t size = 0; size <= image.size(); ++size) {
    MemorySource source(image.data(), size);
    if (FindVersionRecord(source, block) == ImageKind::kNone) continue;
    ++found;
    VersionRecord record(block);
    zorvplatform::WString text;
    record.QueryText(_T("\\StringFileInfo\\040904b0\\LegalCopyright"), text);
  }
  // Only images that hold the whole resource give a record.
  EXPECT_GT(found, 0u);
  // Fewer records than prefixes shows that short prefixes give none.
  EXPECT_LT(found, image.size());
}

TEST(VersionInfo, QueriesFollowKeysWithoutRegardToCase) {
  using namespace zorvplatform::version;
  std::string bytes = testsupport::EncodeVersionNode(VersionTree(Standard()));
  std::vector<unsigned char> block(bytes.begin(), bytes.end());
  VersionRecord record(block);
  zorvplatform::WString text;
  // Keys fold ASCII case, so mixed case in every part still finds the node.
  EXPECT_TRUE(record.QueryText(_T("\\stringfileinfo\\040904B0\\companyNAME"), text));
  EXPECT_EQ(text, _T("en company"));
  EXPECT_FALSE(record.QueryText(_T("\\StringFileInfo\\040904b0\\Company"), text));
  // Skipping the table level fails, since keys are looked up only among a node's direct children.
  EXPECT_FALSE(record.QueryText(_T("\\StringFileInfo\\CompanyName"), text));
  const unsigned char* value;
  std::size_t available, declared;
  ASSERT_TRUE(record.Query(_T("\\"), value, available, declared));
  // The root's declared value is the 52-byte fixed information.
  EXPECT_EQ(declared, 52u);
  EXPECT_EQ(value[0], 0xBD);
}

// Reads the project version from the build script and adds ".0" to match Format; "?" makes the
// comparison fail.
std::string ProjectVersion() {
  std::ifstream in(std::string(PLATFORM_SOURCE_DIR) + "/CMakeLists.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::smatch m;
  std::string s = text.str();
  if (!std::regex_search(s, m, std::regex(R"(project\(platform VERSION ([0-9]+)\.([0-9]+)\.([0-9]+))")))
    return "?";
  return "V" + m[1].str() + "." + m[2].str() + "." + m[3].str() + ".0";
}

TEST(VersionInfo, TheLibraryReportsItsOwnVersion) {
  CVersionInfo lib(W(PLATFORM_SHARED_LIBRARY).GetString());
  CString text;
  lib.Format(text);
  EXPECT_EQ(U8(text).substr(0, ProjectVersion().size()), ProjectVersion());
  EXPECT_EQ(U8(lib.GetProductName()), "libplatform");
  EXPECT_EQ(U8(lib.GetDescription()), "Platform services library");
  EXPECT_NE(U8(lib.GetLegalCopyright()), "");
  // The date must lie after 1700000000 and not in the future.
  EXPECT_GT(lib.GetBuildDate(), 1700000000);
  EXPECT_LE(lib.GetBuildDate(), static_cast<long>(std::time(nullptr)));
}

TEST(VersionInfo, AProgramReportsTheRecordItEmbeds) {
  // The objects of the library are linked into this program, so its module is
  // the program, whose own record wins over the library's.
  for (HINSTANCE module : {zorvplatform::GetInstance(), static_cast<HINSTANCE>(nullptr)}) {
    CVersionInfo v(module);
    EXPECT_EQ(Describe(v),
              "V7.6.5.4 product 7.6.3 [version test program||Test \xc3\x84rger & Co|||] date 1600000000");
  }
}

// Records in ELF objects of both classes, made by objcopy from records the
// public builder writes. An ELF file without "BuildDate" has no link time
// stamp to fall back on.
TEST(VersionInfo, ReadsElfRecordsOfBothClasses) {
  if (std::system("command -v objcopy >/dev/null 2>&1") != 0) GTEST_SKIP() << "objcopy is not installed";
  constexpr zorvplatform::VersionResource kLibrary{.fileVersion = {1, 2, 3, 4}, .productName = _T("lib")};
  constexpr zorvplatform::VersionResource kProgram{
      .fileVersion = {5, 6, 7, 8}, .debug = true, .productName = _T("prog"), .buildDate = _T("1234")};
  constexpr auto library =
      zorvplatform::BuildVersionResource<zorvplatform::VersionResourceSize(kLibrary)>(kLibrary);
  constexpr auto program =
      zorvplatform::BuildVersionResource<zorvplatform::VersionResourceSize(kProgram)>(kProgram);
  TempDir dir;
  dir.WriteFile("lib.bin", std::string(library.begin(), library.end()));
  dir.WriteFile("prog.bin", std::string(program.begin(), program.end()));
  for (const char* format : {"elf32-i386", "elf64-x86-64"}) {
    SCOPED_TRACE(format);
    std::string cd = "cd '" + dir.path() + "' && ";
    std::string make =
        cd + "objcopy -I binary -O " + format + " --rename-section .data=.platform.libversion lib.bin lib.o";
    ASSERT_EQ(std::system(make.c_str()), 0);
    CVersionInfo lib(dir.WPath("lib.o").GetString());
    // No BuildDate and no link stamp in ELF, so the date is 0.
    EXPECT_EQ(Describe(lib), "V1.2.3.4 product 0.0.0 [|||lib||] date 0");
    // Adding the program's section beside the library's shows the program's record wins.
    std::string both = cd + "objcopy --add-section .platform.version=prog.bin lib.o both.o";
    ASSERT_EQ(std::system(both.c_str()), 0);
    CVersionInfo v(dir.WPath("both.o").GetString());
    EXPECT_EQ(Describe(v), "V5.6.7.8 (Debug) product 0.0.0 [|||prog||] date 1234");
  }
}

TEST(VersionInfo, UnknownModuleHandleClearsEverything) {
  // An arbitrary handle, a missing path and a null path all give the cleared state.
  CVersionInfo v(reinterpret_cast<HINSTANCE>(0x10));
  EXPECT_EQ(Describe(v), Describe(kCleared));
  CVersionInfo missing(_T("/nonexistent/file.exe"));
  EXPECT_EQ(Describe(missing), Describe(kCleared));
  CVersionInfo null(static_cast<const WCHAR*>(nullptr));
  EXPECT_EQ(Describe(null), Describe(kCleared));
}

TEST(VersionInfo, CopiesAnswerAsTheSource) {
  VersionFixture f = Standard();
  f.flags = 1;
  CVersionInfo source = ReadBytes(VersionPe(VersionTree(f)));
  std::string expected = Describe(source);
  CVersionInfo copy(source);
  CVersionInfo moved(std::move(source));
  EXPECT_EQ(Describe(copy), expected);
  EXPECT_EQ(Describe(moved), expected);
  EXPECT_EQ(Describe(source), expected);  // the move form copies
  // Starts from a cleared reader, so assignment must replace every field.
  CVersionInfo assigned(static_cast<HINSTANCE>(reinterpret_cast<HINSTANCE>(0x10)));
  assigned = copy;
  EXPECT_EQ(Describe(assigned), expected);
  CVersionInfo moveAssigned(reinterpret_cast<HINSTANCE>(0x10));
  moveAssigned = std::move(copy);
  EXPECT_EQ(Describe(moveAssigned), expected);
  // Move assignment leaves the source readable, as the move constructor does.
  EXPECT_EQ(Describe(copy), expected);
}

// A real executable from the MinGW resource compiler and linker, an
// independent producer of the format.
TEST(VersionInfo, ReadsAnExecutableFromTheMinGWToolchain) {
  if (std::system(
          "command -v x86_64-w64-mingw32-windres >/dev/null 2>&1 && command -v cpp >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "MinGW binutils are not installed";
  TempDir dir;
  // Translation 0x407 with code page 1252 (0x04E4) names the 040704e4 table; the octal escapes are
  // code page 1252 bytes that must come out as UTF-8 "Grüße".
  dir.WriteFile("v.rc", R"(1 VERSIONINFO
FILEVERSION 4,2,117,0
PRODUCTVERSION 4,3,9,8
FILEFLAGSMASK 0x3f
FILEFLAGS 0x1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040704e4"
    BEGIN
      VALUE "CompanyName", "Example Ltd"
      VALUE "FileDescription", "Gr\374\337e"
      VALUE "ProductName", "Fixture"
      VALUE "LegalCopyright", "(c) nobody"
      VALUE "BuildDate", "1500000000"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x407, 1252
  END
END
)");
  dir.WriteFile("s.s", ".globl start\nstart: ret\n");
  std::string d = dir.path();
  // windres compiles the script with code page 1252, and the linker builds an executable around a
  // one-instruction entry point.
  std::string cmd =
      "cd '" + d + "' && x86_64-w64-mingw32-windres --preprocessor=cpp -c 1252 v.rc -O coff -o v.o" +
      " && x86_64-w64-mingw32-as s.s -o s.o && x86_64-w64-mingw32-ld --entry=start -o v.exe s.o v.o";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  CVersionInfo v(dir.WPath("v.exe").GetString());
  EXPECT_EQ(Describe(v),
            "V4.2.117.0 (Debug) product 4.3.9 [Gr\xc3\xbc\xc3\x9f"
            "e||Example Ltd|Fixture||(c) nobody] date 1500000000");
}

TEST(VersionInfo, PlatformctlPrintsEveryField) {
  TempDir dir;
  VersionFixture f = Standard();
  f.flags = 1;
  dir.WriteFile("app.exe", VersionPe(VersionTree(f)));
  // Runs the command-line tool on a fixture with the debug flag set, and checks each printed
  // field, including the build date in UTC.
  auto r = testsupport::RunChild({PLATFORMCTL_PATH, "version", dir.Path("app.exe")});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  for (const char* line :
       {"format:          V4.2.117.0 (Debug)\n", "file version:    4.2.117.0\n", "product version: 4.3.9\n",
        "debug:           yes\n", "description:     en description\n", "comments:        en comments\n",
        "company:         en company\n", "product name:    en product\n", "internal name:   en internal\n",
        "copyright:       en copyright\n", "build date:      1500000000 (2017-07-14 02:40:00 UTC)\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "in\n" << r.out;
  // Exit code 1 for a missing file, 2 for a missing argument.
  EXPECT_EQ(testsupport::RunChild({PLATFORMCTL_PATH, "version", dir.Path("missing.exe")}).exit_code, 1);
  EXPECT_EQ(testsupport::RunChild({PLATFORMCTL_PATH, "version"}).exit_code, 2);
}

}  // namespace
