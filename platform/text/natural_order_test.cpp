/*
 * Checks natural::Compare, and the exported _NaturalCompare, against rows of expected signs, each
 * row tried in both argument orders. The rows cover numbers read by value, case folding across
 * scripts, accents that only break ties, symbols placed between digits and letters, and letters
 * read as two. A seeded random check over 80 texts confirms that the order is antisymmetric and
 * transitive, which a sort relies on. A last check runs the table generator on the Unicode data
 * and requires its output to equal the checked-in tables byte for byte.
 */
#include "platform/text/natural_order.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "libplatform/core.h"
#include "tests/support/test_support.h"

namespace {

// Compare may return any negative or positive magnitude, so only its direction is kept for
// comparison with a row's want.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// want is the expected sign of compare(a, b): -1, 0 or 1.
struct Row {
  const WCHAR* a;
  const WCHAR* b;
  int want;
};

// `compare` is _NaturalCompare (the system's order where it has one) or
// the library's own order.
template <class Compare>
void ExpectOrder(const Row& row, Compare compare) {
  SCOPED_TRACE(testsupport::U8(row.a) + " vs " + testsupport::U8(row.b));
  EXPECT_EQ(Sign(compare(row.a, row.b)), row.want);
  // The swapped call must give the opposite sign, which catches a compare that answers the same
  // way in both orders; a want of 0 needs 0 both ways.
  EXPECT_EQ(Sign(compare(row.b, row.a)), -row.want);
}

int Exported(const WCHAR* a, const WCHAR* b) { return _NaturalCompare(a, b); }

// What every system's natural order gives, the one this build exports.
TEST(NaturalCompare, ExportedOrdersLikeAFileBrowser) {
  // These rows are a subset of the next test's: leading zeros, prefixes, empty texts and the
  // over-long numbers appear only there.
  Row rows[] = {
      {_T("file2"), _T("file10"), -1}, {_T("File1"), _T("file1"), 0}, {_T("a"), _T("B"), -1},
      {_T("x9y"), _T("x10a"), -1},     {_T("2"), _T("a"), -1},        {_T("v1.10"), _T("v1.9"), 1},
  };
  for (const auto& row : rows) ExpectOrder(row, Exported);
}

TEST(NaturalCompare, OrdersLikeAFileBrowser) {
  // file2 precedes file10 because the digit runs compare as 2 < 10, not as the characters '2' and
  // '1'; v1.10 follows v1.9 for the same reason after the dot.
  Row rows[] = {
      {_T("file2"), _T("file10"), -1},
      {_T("File1"), _T("file1"), 0},
      {_T("a"), _T("B"), -1},
      {_T("x9y"), _T("x10a"), -1},
      {_T("x007"), _T("x7"), 0},
      {_T("abc"), _T("abcd"), -1},
      {_T(""), _T(""), 0},
      {_T(""), _T("a"), -1},
      {_T("2"), _T("a"), -1},
      {_T("v1.10"), _T("v1.9"), 1},
      {_T("99999999999999999999999"), _T("100000000000000000000000"), -1},
  };
  for (const auto& row : rows) ExpectOrder(row, zorvplatform::natural::Compare);
}

TEST(NaturalCompare, EveryScriptAccentsAndSymbols) {
  // Omega against Omega99 gives -1: the letters fold equal, so the shorter text comes first.
  Row rows[] = {
      // Case folds in every script, also above U+FFFF and for final sigma.
      {_T("\u00c9t\u00e9"), _T("\u00e9T\u00c9"), 0},
      {_T("\u03a9"), _T("\u03c9"), 0},
      {_T("\u0416\u0443\u043a"), _T("\u0436\u0423\u041a"), 0},
      {_T("\u03c9"), _T("\u03a999"), -1},
      {_T("\u03a3\u0391\u03a3"), _T("\u03c3\u03b1\u03c2"), 0},
      {_T("\U00010400"), _T("\U00010428"), 0},
      {_T("\u212a"), _T("k"), 0},  // Kelvin sign
      // Accents go with their letter and decide only after the letters.
      {_T("\u00e9"), _T("f"), -1},
      {_T("e"), _T("\u00e9"), -1},
      {_T("\u00e9a"), _T("eb"), -1},
      {_T("r\u00e9sum\u00e9 2"), _T("resume 10"), -1},
      {_T("e\u0301"), _T("\u00e9"), 0},  // decomposed and composed
      {_T("\u00e0"), _T("\u00e1"), -1},
      {_T("o"), _T("\u00f8"), -1},
      {_T("\u00d8"), _T("p"), -1},
      {_T("\u0142\u00f3d\u017a"), _T("Lodz"), 1},
      {_T("\u0142\u00f3d\u017a"), _T("Lodza"), -1},
      // White space, punctuation and symbols after digits, before letters.
      {_T("~"), _T("z"), -1},
      {_T("9"), _T("~"), -1},
      {_T("a b"), _T("ab"), -1},
      {_T("_x"), _T("a"), -1},
      {_T("a1"), _T("a-"), -1},
      {_T("\u00bf"), _T("a"), -1},
      // Letters read as two.
      {_T("stra\u00dfe"), _T("strasse"), 1},
      {_T("stra\u00dfe"), _T("strast"), -1},
      {_T("STRASSE"), _T("strasse"), 0},
      {_T("\u00e6"), _T("ae"), 1},
      {_T("\u00c6on"), _T("aeon1"), -1},
      {_T("\u00e6"), _T("af"), -1},
      {_T("\ufb01le"), _T("file"), 1},
      // Numbers by value wherever they stand.
      {_T("\u00e9t\u00e9 10"), _T("ete 9"), 1},
      {_T("a01b"), _T("a1c"), -1},
  };
  for (const auto& row : rows) ExpectOrder(row, zorvplatform::natural::Compare);
}

// A sort needs a consistent order: antisymmetric and transitive over texts
// built from letters, accents, digits, symbols and surrogates.
TEST(NaturalCompare, IsAConsistentOrder) {
  // A lone high surrogate is among the pieces, so texts may hold unpaired surrogates; zero pieces
  // make an empty text.
  const WCHAR* pieces[] = {_T("a"),      _T("A"),      _T("\u00e1"), _T("e\u0301"),    _T("\u00df"), _T("ss"),
                           _T("0"),      _T("07"),     _T("10"),     _T(" "),          _T("-"),      _T("~"),
                           _T("\u00e6"), _T("\u03a3"), _T("\u03c2"), _T("\U0001F600"), _T("\xD800"), _T("z")};
  // A fixed seed makes any failing triple repeat on every run.
  std::mt19937 rng(17);
  std::vector<CString> texts;
  // 80 texts give 6400 pairs and up to 512000 triple checks.
  for (int i = 0; i < 80; ++i) {
    CString text;
    for (int k = static_cast<int>(rng() % 5); k > 0; --k) text += pieces[rng() % std::size(pieces)];
    texts.push_back(text);
  }
  for (const auto& x : texts)
    for (const auto& y : texts) {
      int xy = Sign(zorvplatform::natural::Compare(x, y));
      ASSERT_EQ(xy, -Sign(zorvplatform::natural::Compare(y, x)))
          << testsupport::U8(x) << " vs " << testsupport::U8(y);
      // Only pairs with x <= y go on; for each z with y <= z, x <= z must follow. This is
      // transitivity of <=, and together with the antisymmetry check above it also covers ties.
      if (xy > 0) continue;
      for (const auto& z : texts) {
        if (Sign(zorvplatform::natural::Compare(y, z)) > 0) continue;
        ASSERT_LE(Sign(zorvplatform::natural::Compare(x, z)), 0)
            << testsupport::U8(x) << " <= " << testsupport::U8(y) << " <= " << testsupport::U8(z);
      }
    }
}

// A file that fails to open yields an empty string; the ASSERT_FALSE below relies on this to catch
// a missing checked-in file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The checked-in tables are what the generator makes of the Unicode data.
TEST(NaturalCompare, TablesMatchGenerator) {
  SKIP_ON_WINDOWS(
      "runs the generator with python3; the checked-in tables are the same sources on both builds");
  // The environment variable, when set, overrides the compiled-in shared directory.
  const char* shared = std::getenv("PLATFORM_SHARED_DIR");
  std::string data =
      std::string(shared != nullptr ? shared : PLATFORM_SHARED_DIR) + "/data/UnicodeData-9.0.0.txt";
  testsupport::TempDir dir;
  // The generator writes into a temporary directory, so the checked-in tables are left untouched.
  auto result =
      testsupport::RunChild({"python3", PLATFORM_SOURCE_DIR "/tools/unicode/gen_natural_order_tables.py",
                             data, dir.Path("tables.cpp")});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::string checked_in = ReadFile(PLATFORM_SOURCE_DIR "/platform/text/natural_order_tables.cpp");
  ASSERT_FALSE(checked_in.empty());
  // Comparing with == inside EXPECT_TRUE reports only the regenerate hint on failure, not the
  // contents of both files.
  EXPECT_TRUE(ReadFile(dir.Path("tables.cpp")) == checked_in)
      << "regenerate platform/text/natural_order_tables.cpp";
}

}  // namespace
