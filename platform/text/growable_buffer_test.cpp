/*
 * Tests CGrowableBuffer through a subclass that exposes the allocated size. Most buffers are built
 * with Holding, which assigns bytes under a chosen grow size, and are read back with Data as a
 * std::string. The cases trace the rounding arithmetic with concrete sizes and the refusals near
 * the 2^32 - 1 limit. They also cover sources lying inside the buffer's own block, the hexadecimal
 * text form, and the count-plus-bytes form through an in-memory file, a disk file and the
 * platformctl child process. Each test builds its own buffers, so tests share no state.
 */
#include "libplatform/growable_buffer.h"

#include <cstring>
#include <new>
#include <string>

#include "tests/support/memory_file.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::Hex;
using testsupport::MemoryFile;

// Exposes the allocated size.
class Buffer : public CGrowableBuffer {
 public:
  using CGrowableBuffer::CGrowableBuffer;
  using CGrowableBuffer::GetAllocSize;
};

// A buffer without a block reads as empty; otherwise the result is exactly GetDataSize bytes,
// embedded zeros included.
std::string Data(const CGrowableBuffer& b) {
  return b.GetMem() == nullptr ? std::string()
                               : std::string(reinterpret_cast<const char*>(b.GetMem()), b.GetDataSize());
}

const unsigned char* Bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }

// Returning by value keeps growSize, because the copy constructor takes it from the source.
Buffer Holding(const std::string& bytes, unsigned int growSize = 16) {
  Buffer b(growSize);
  b.Assign(Bytes(bytes.data()), static_cast<unsigned int>(bytes.size()));
  return b;
}

// Requests that are not powers of two round up (5 to 8, 17 to 32), and everything above 8192
// clamps to 8192, including 0xFFFFFFFF. The constructor and SetGrowSize must agree on every row.
TEST(GrowableBuffer, GrowSizeIsNormalisedToAPowerOfTwoUpTo8192) {
  const struct {
    unsigned int requested, expected;
  } cases[] = {{0, 1},       {1, 1},       {2, 2},       {5, 8},       {16, 16},       {17, 32},
               {4096, 4096}, {5000, 8192}, {8192, 8192}, {8193, 8192}, {100000, 8192}, {0xFFFFFFFF, 8192}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    EXPECT_EQ(CGrowableBuffer(c.requested).GetGrowSize(), c.expected);
    CGrowableBuffer b;
    b.SetGrowSize(c.requested);
    EXPECT_EQ(b.GetGrowSize(), c.expected);
  }
  EXPECT_EQ(CGrowableBuffer().GetGrowSize(), 16u);
}

TEST(GrowableBuffer, AllocMemGrowsLinearlyAndNeverShrinks) {
  Buffer b;
  // A fresh buffer has no block, so even size 0 returns nullptr.
  EXPECT_EQ(b.AllocMem(0, false), nullptr);
  EXPECT_EQ(b.GetDataSize(), 0u);

  // With the default step of 16, 20 rounds to 32; 33 later rounds to 48.
  unsigned char* first = b.AllocMem(20, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(b.GetAllocSize(), 32u);
  EXPECT_EQ(b.GetDataSize(), 20u);
  // Fills all 32 allocated bytes, past the data size of 20, so the growth below shows that the
  // whole block is copied.
  for (unsigned int i = 0; i < 32; ++i) first[i] = static_cast<unsigned char>(i);

  EXPECT_EQ(b.AllocMem(32, true), first);  // fits: no reallocation
  EXPECT_EQ(b.GetAllocSize(), 32u);

  unsigned char* grown = b.AllocMem(33, true);
  EXPECT_EQ(b.GetAllocSize(), 48u);
  EXPECT_EQ(b.GetDataSize(), 33u);
  for (unsigned int i = 0; i < 32; ++i) ASSERT_EQ(grown[i], i) << "byte " << i;

  EXPECT_EQ(b.AllocMem(10, false), grown);  // smaller: bytes and block stay
  EXPECT_EQ(b.GetAllocSize(), 48u);
  EXPECT_EQ(b.GetDataSize(), 10u);
  EXPECT_EQ(grown[9], 9);
}

// With step 1, every byte reallocates to exactly the data size. With step 16, 33 bytes take three
// steps and reach 48.
TEST(GrowableBuffer, ByteAppendsReallocateInGrowSizeSteps) {
  Buffer ones(1);
  for (unsigned int i = 1; i <= 3; ++i) {
    ones += static_cast<unsigned char>('a' + i - 1);
    EXPECT_EQ(ones.GetAllocSize(), i);
  }
  EXPECT_EQ(Data(ones), "abc");

  Buffer sixteens;
  for (int i = 0; i < 33; ++i) sixteens += static_cast<unsigned char>(i);
  EXPECT_EQ(sixteens.GetAllocSize(), 48u);
  EXPECT_EQ(sixteens.GetDataSize(), 33u);
  EXPECT_EQ(sixteens[32], 32);
}

// Each refused growth leaves the buffer as it was and touches no memory
// outside its block (the sanitizer build checks the latter).
TEST(GrowableBuffer, GrowthPast32BitsIsRefused) {
  // Step 8192 makes the limit easy to reach: 0xFFFFE001 rounds to 0x100000000, one past 2^32 - 1.
  Buffer b(8192);
  b.Assign(Bytes("abcd"), 4);
  unsigned char* block = b.GetMem();
  auto unchanged = [&] {
    EXPECT_EQ(b.GetMem(), block);
    EXPECT_EQ(b.GetAllocSize(), 8192u);
    EXPECT_EQ(b.GetDataSize(), 4u);
    EXPECT_EQ(Data(b), "abcd");
  };

  EXPECT_EQ(b.AllocMem(0xFFFFE001u, true), nullptr);
  unchanged();
  EXPECT_THROW(b.Append(0xFFFFE000u, Bytes("xy"), 2), std::bad_alloc);  // rounds past 2^32 - 1
  unchanged();
  EXPECT_THROW(b.Append(0xFFFFFFFFu, Bytes("xy"), 2), std::bad_alloc);  // offset + length past it
  unchanged();
  {
    // These count bytes read little-endian as 0xFFFFE001, the same size refused above.
    MemoryFile file(std::string("\x01\xE0\xFF\xFF", 4));
    EXPECT_THROW(b.Load(&file), std::bad_alloc);
    unchanged();
  }

  b.SetDataSize(0xFFFFFFFFu);  // only to reach the limit without allocating 4 GiB
  // A data size of 2^32 - 1 plus one byte passes the limit before anything is allocated, so the
  // block stays.
  EXPECT_THROW(b += 'x', std::bad_alloc);
  EXPECT_EQ(b.GetMem(), block);
  EXPECT_EQ(b.GetDataSize(), 0xFFFFFFFFu);
  EXPECT_THROW(b += Holding("x"), std::bad_alloc);
  b.SetDataSize(4);

  // The length is refused before any byte of the (short) source is read.
  EXPECT_EQ(b.Assign(Bytes("abcd"), 0xFFFFE001u), 0u);
  // Unlike a refused Append, a refused Assign still frees the old block.
  EXPECT_EQ(b.GetMem(), nullptr);
  EXPECT_EQ(b.GetAllocSize(), 0u);
}

TEST(GrowableBuffer, AssignReplacesTheBlock) {
  Buffer b = Holding("0123456789");
  // Zero length, like null data below, empties the buffer, frees its block and returns 0.
  EXPECT_EQ(b.Assign(Bytes("xy"), 0), 0u);
  EXPECT_EQ(b.GetMem(), nullptr);
  EXPECT_EQ(b.GetDataSize(), 0u);

  b = Holding("0123456789");
  EXPECT_EQ(b.Assign(nullptr, 5), 0u);
  EXPECT_EQ(b.GetMem(), nullptr);
  EXPECT_EQ(b.GetAllocSize(), 0u);

  Buffer big = Holding(std::string(100, 'z'));
  EXPECT_EQ(big.Assign(Bytes("hello"), 5), 5u);
  EXPECT_EQ(big.GetAllocSize(), 16u);  // freed first, so the block is sized afresh
  EXPECT_EQ(Data(big), "hello");

  // A source inside the own block is copied before that block is freed.
  EXPECT_EQ(big.Assign(big.GetMem() + 1, 3), 3u);
  EXPECT_EQ(Data(big), "ell");
}

TEST(GrowableBuffer, AppendWritesAtAnOffset) {
  Buffer b = Holding("abcd");
  b.Append(0, Bytes("XY"), 2);
  EXPECT_EQ(Data(b), "XYcd");

  // Extends past the data end; bytes 4 to 9 form a gap the test leaves unchecked.
  b.Append(10, Bytes("PQ"), 2);
  EXPECT_EQ(b.GetDataSize(), 12u);
  EXPECT_EQ(Data(b).substr(0, 4), "XYcd");
  EXPECT_EQ(Data(b).substr(10), "PQ");

  // End 34 with step 16 rounds to 48, and the first bytes survive the move.
  b.Append(14, Bytes("0123456789ABCDEF0123"), 20);  // grows past the 16-byte block
  EXPECT_EQ(b.GetAllocSize(), 48u);
  EXPECT_EQ(b.GetDataSize(), 34u);
  EXPECT_EQ(Data(b).substr(0, 4), "XYcd");
  EXPECT_EQ(Data(b).substr(14), "0123456789ABCDEF0123");

  b.Append(3, nullptr, 5);  // no data: nothing written
  EXPECT_EQ(b.GetDataSize(), 34u);
  b.Append(40, Bytes("unused"), 0);  // nothing written, but the data size reaches the offset
  EXPECT_EQ(b.GetDataSize(), 40u);
  EXPECT_EQ(Data(b).substr(14, 20), "0123456789ABCDEF0123");

  // Sources inside the own block: overlapping in place, and across a growth.
  Buffer c = Holding("abcdefgh");
  // Overlapping move inside the block: "abcd" lands at 2 to 5.
  c.Append(2, c.GetMem(), 4);
  EXPECT_EQ(Data(c), "ababcdgh");
  // End 14 still fits the 16-byte block, so the data moves in place.
  c.Append(6, c.GetMem(), 8);
  EXPECT_EQ(c.GetAllocSize(), 16u);
  EXPECT_EQ(Data(c), "ababcdababcdgh");
  // End 20 needs 32 bytes, and the source is read from the old block before that block is freed.
  c.Append(12, c.GetMem(), 8);
  EXPECT_EQ(c.GetAllocSize(), 32u);
  EXPECT_EQ(Data(c), "ababcdababcdababcdab");
}

TEST(GrowableBuffer, AppendingABufferAddsItsData) {
  Buffer b = Holding("abc");
  b += Buffer();
  EXPECT_EQ(Data(b), "abc");
  b += Holding("defgh");
  EXPECT_EQ(Data(b), "abcdefgh");
  b += b;  // appending a buffer to itself doubles it
  EXPECT_EQ(Data(b), "abcdefghabcdefgh");
  // Two times 8 bytes exactly fill 16, so there is no growth here; the next doubling needs 32.
  EXPECT_EQ(b.GetAllocSize(), 16u);
  b += b;
  EXPECT_EQ(Data(b), "abcdefghabcdefghabcdefghabcdefgh");
  EXPECT_EQ(b.GetAllocSize(), 32u);
}

TEST(GrowableBuffer, CopyTakesDataAndOnlyTheConstructorTakesTheGrowSize) {
  Buffer source = Holding("payload", 64);
  CGrowableBuffer copy(source);
  EXPECT_EQ(copy.GetGrowSize(), 64u);
  EXPECT_EQ(Data(copy), "payload");

  Buffer target(4);
  target = source;
  EXPECT_EQ(target.GetGrowSize(), 4u);
  // Step 4 rounds the 7 bytes of "payload" up to 8.
  EXPECT_EQ(target.GetAllocSize(), 8u);
  EXPECT_EQ(Data(target), "payload");

  // Self-assignment returns at once and leaves the data intact.
  target = target;
  EXPECT_EQ(Data(target), "payload");

  unsigned char* block = target.GetMem();
  target = Buffer();  // an empty source keeps the block
  EXPECT_EQ(target.GetMem(), block);
  EXPECT_EQ(target.GetDataSize(), 0u);
  EXPECT_EQ(target.GetAllocSize(), 8u);
}

// The rows pin down that a block holding no data differs from no block, while two emptied blocks
// are equal whatever their sizes. Each row is checked both ways round and through !=.
TEST(GrowableBuffer, EqualityComparesBlocksAndDataOnly) {
  Buffer fresh1, fresh2;
  Buffer emptied = Holding("abc");
  emptied = Buffer();
  Buffer emptied2 = Holding("xyz", 1);
  emptied2.SetDataSize(0);
  Buffer abc = Holding("abc"), abcWide = Holding("abc", 4096), abd = Holding("abd"), ab = Holding("ab");
  const struct {
    const char* name;
    const CGrowableBuffer& a;
    const CGrowableBuffer& b;
    bool equal;
  } cases[] = {
      {"two fresh", fresh1, fresh2, true},
      {"fresh vs emptied block", fresh1, emptied, false},
      {"two emptied blocks", emptied, emptied2, true},
      {"same object", abc, abc, true},
      {"grow size ignored", abc, abcWide, true},
      {"byte differs", abc, abd, false},
      {"length differs", abc, ab, false},
      {"fresh vs data", fresh1, abc, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
}

TEST(GrowableBuffer, FromStringReadsHexPairs) {
  const struct {
    const WCHAR* text;
    std::string bytes;
  } good[] = {
      {_T("0aFf"), std::string("\x0a\xff", 2)},
      {_T("0A1b"), std::string("\x0a\x1b", 2)},
      {_T("00"), std::string(1, '\0')},
      {_T("0123456789abcdefABCDEF"), "\x01\x23\x45\x67\x89\xab\xcd\xef\xab\xcd\xef"},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(testsupport::U8(c.text));
    Buffer b = Holding(std::string(40, 'q'));
    EXPECT_TRUE(b.FromString(c.text));
    EXPECT_EQ(Hex(Data(b)), Hex(c.bytes));
    // FromString frees the 48-byte block of 40 q's first, so the new block is sized for at most 11
    // bytes: 16.
    EXPECT_EQ(b.GetAllocSize(), 16u);
  }

  const WCHAR* bad[] = {nullptr,
                        _T(""),
                        _T("abc"),
                        _T("0x12"),
                        _T("12 34"),
                        _T(" 12"),
                        _T("+1"),
                        _T("-1"),
                        _T("g0"),
                        _T("0\u0161"),  // low byte 0x61 is 'a': the whole unit must be checked
                        _T("\uFF10\uFF11"),
                        _T("12\u00a0")};
  // Every failure, null included, leaves no block at all, not the old content.
  for (const WCHAR* text : bad) {
    SCOPED_TRACE(text == nullptr ? "null" : testsupport::U8(text));
    Buffer b = Holding("content");
    EXPECT_FALSE(b.FromString(text));
    EXPECT_EQ(b.GetMem(), nullptr);
    EXPECT_EQ(b.GetDataSize(), 0u);
    EXPECT_EQ(b.GetAllocSize(), 0u);
  }
}

TEST(GrowableBuffer, ToStringWritesLowercaseHex) {
  Buffer b;
  ASSERT_TRUE(b.FromString(_T("0aFf7E")));
  CString text(_T("old"));
  b.ToString(text);
  // Uppercase digits come back in lowercase.
  EXPECT_EQ(text, _T("0aff7e"));

  CString kept(_T("untouched"));
  Buffer().ToString(kept);
  EXPECT_EQ(kept, _T("untouched"));
  b.SetDataSize(0);
  b.ToString(kept);
  EXPECT_EQ(kept, _T("untouched"));

  // All 256 byte values round-trip through 512 digits, the last 8 of which start at offset 504.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  Buffer every = Holding(all);
  CString hex;
  every.ToString(hex);
  Buffer back;
  ASSERT_TRUE(back.FromString(hex));
  EXPECT_EQ(back, every);
  EXPECT_EQ(testsupport::U8(hex).substr(0, 8), "00010203");
  EXPECT_EQ(testsupport::U8(hex).substr(504), "fcfdfeff");
}

TEST(GrowableBuffer, VectorsInAndOut) {
  std::vector<unsigned char> bytes = {1, 2, 3, 0, 255};
  Buffer b(bytes);
  EXPECT_EQ(b.GetGrowSize(), 16u);
  std::vector<unsigned char> out = {9, 9, 9, 9, 9, 9, 9, 9};
  // The eight stale bytes are replaced, not kept past the new size.
  b.ToVector(out);
  EXPECT_EQ(out, bytes);
  Buffer().ToVector(out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(Buffer(std::vector<unsigned char>()).GetMem(), nullptr);
}

// The buffer that Load reads into already held data; it keeps its grow size 1 and reads exactly
// the form's length.
TEST(GrowableBuffer, SaveWritesCountAndBytes) {
  const struct {
    std::string data;
    std::string form;
  } cases[] = {
      {"", std::string(4, '\0')},
      {"\x01\x02\x03", std::string("\x03\x00\x00\x00\x01\x02\x03", 7)},
      {std::string(300, 'x'), std::string("\x2c\x01\x00\x00", 4) + std::string(300, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.size());
    MemoryFile out;
    Holding(c.data).Save(&out);
    EXPECT_EQ(Hex(out.bytes()), Hex(c.form));

    Buffer back(1);
    back.Assign(Bytes("previous"), 8);
    MemoryFile in(c.form);
    back.Load(&in);
    EXPECT_EQ(back.GetGrowSize(), 1u);
    EXPECT_EQ(Hex(Data(back)), Hex(c.data));
    EXPECT_EQ(in.GetPosition(), c.form.size());
  }
}

TEST(GrowableBuffer, LoadReusesTheBlockAndReadsShortFilesAsTheyCome) {
  Buffer b = Holding(std::string(20, 'a'));
  unsigned char* block = b.GetMem();
  MemoryFile zero(std::string(4, '\0'));
  b.Load(&zero);
  EXPECT_EQ(b.GetDataSize(), 0u);
  // Holding gave this block 32 bytes, and the loads below keep it.
  EXPECT_EQ(b.GetMem(), block);  // an empty form keeps the block

  MemoryFile smaller(std::string("\x03\x00\x00\x00xyz", 7));
  b.Load(&smaller);
  EXPECT_EQ(b.GetMem(), block);
  EXPECT_EQ(Data(b), "xyz");

  MemoryFile nothing;
  b.Load(&nothing);  // no count arrives: 0
  EXPECT_EQ(b.GetDataSize(), 0u);

  MemoryFile twoCountBytes(std::string("\x02\x00", 2));
  b.Load(&twoCountBytes);  // count 2 from the bytes that came; data bytes undefined
  EXPECT_EQ(b.GetDataSize(), 2u);
  EXPECT_EQ(b.GetAllocSize(), 32u);

  // Two forms back to back read in order.
  MemoryFile both;
  Holding("first").Save(&both);
  Holding("second!").Save(&both);
  // Rewinds so the two loads read in order, the first leaving the position at the second count.
  both.SeekToBegin();
  Buffer one, two;
  one.Load(&both);
  two.Load(&both);
  EXPECT_EQ(Data(one), "first");
  EXPECT_EQ(Data(two), "second!");
}

TEST(GrowableBuffer, SaveAndLoadThroughADiskFile) {
  testsupport::TempDir dir;
  {
    // The file closes at the end of this scope, so its bytes are on disk before ReadFile.
    CFile file(dir.WPath("buffer.bin"), CFile::modeCreate | CFile::modeWrite);
    Holding("disk").Save(&file);
  }
  EXPECT_EQ(Hex(dir.ReadFile("buffer.bin")), Hex(std::string("\x04\x00\x00\x00"
                                                             "disk",
                                                             8)));
  CFile file(dir.WPath("buffer.bin"), CFile::modeRead);
  Buffer b;
  b.Load(&file);
  EXPECT_EQ(Data(b), "disk");
}

// Runs platformctl, which prints a file's bytes as hex plus a newline, even for an empty file. It
// exits with 1 and a message for a missing file, and with 2 when no path is given.
TEST(GrowableBuffer, PlatformctlPrintsAFileInHex) {
  testsupport::TempDir dir;
  dir.WriteFile("data", std::string("\x00\x7f\x80\xff"
                                    "AZ",
                                    6));
  dir.WriteFile("empty", "");
  auto ok = testsupport::RunChild({PLATFORMCTL_PATH, "text", "hex", dir.Path("data")});
  EXPECT_EQ(ok.exit_code, 0) << ok.err;
  EXPECT_EQ(ok.out, "007f80ff415a\n");
  auto empty = testsupport::RunChild({PLATFORMCTL_PATH, "text", "hex", dir.Path("empty")});
  EXPECT_EQ(empty.exit_code, 0) << empty.err;
  EXPECT_EQ(empty.out, "\n");
  auto missing = testsupport::RunChild({PLATFORMCTL_PATH, "text", "hex", dir.Path("missing")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err, "");
  EXPECT_EQ(testsupport::RunChild({PLATFORMCTL_PATH, "text", "hex"}).exit_code, 2);
}

}  // namespace
