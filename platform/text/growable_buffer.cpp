// CGrowableBuffer: linear growth, hexadecimal text and the binary form.
#include "libplatform/growable_buffer.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "platform/base/little_endian.h"

namespace {

// Upper bound on the growth step: NormaliseGrowSize clamps larger requests to it.
constexpr unsigned int kMaxGrowSize = 8192;
// This is the largest block size, 2^32 - 1, because sizes are kept in unsigned int. RoundedSize
// and Append compare 64-bit sums against it so the arithmetic cannot wrap.
constexpr unsigned long long kMaxBlock = std::numeric_limits<unsigned int>::max();

// Rounds a step up to the next power of two so that RoundedSize can round with a mask: 0 becomes
// 1, 5 becomes 8 and 17 becomes 32. Anything above 8192 becomes 8192, and since that clamp comes
// first, power never exceeds 8192.
unsigned int NormaliseGrowSize(unsigned int growSize) {
  if (growSize == 0) return 1;
  if (growSize > kMaxGrowSize) return kMaxGrowSize;
  unsigned int power = 1;
  while (power < growSize) power <<= 1;
  return power;
}

// The value of a hexadecimal digit as the single-byte C classification sees
// it, or -1; units above 0xFF are never digits.
int HexValue(WCHAR ch) {
  if (ch >= _T('0') && ch <= _T('9')) return ch - _T('0');
  if (ch >= _T('a') && ch <= _T('f')) return ch - _T('a') + 10;
  if (ch >= _T('A') && ch <= _T('F')) return ch - _T('A') + 10;
  return -1;
}

}  // namespace

CGrowableBuffer::CGrowableBuffer(unsigned int growSize) : m_growSize(NormaliseGrowSize(growSize)) {}

// Keeps the default grow size. An empty vector leaves the buffer without a block, and more than
// 2^32 - 1 bytes throws before anything is allocated.
CGrowableBuffer::CGrowableBuffer(const std::vector<unsigned char>& bytes) {
  if (bytes.size() > kMaxBlock) throw std::length_error("CGrowableBuffer: more than 4 GiB");
  if (!bytes.empty()) Assign(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// Takes the source's grow size, which operator= alone never copies; operator= then copies the
// data.
CGrowableBuffer::CGrowableBuffer(const CGrowableBuffer& other)
    : m_growSize(NormaliseGrowSize(other.m_growSize)) {
  *this = other;
}

CGrowableBuffer::~CGrowableBuffer() { delete[] m_pMem; }

// Rounds up to a multiple of the grow size, which works as a mask only because that size is a
// power of two: with step 16, 33 becomes 48. A result past kMaxBlock yields 0, which callers take
// as refusal, and the 64-bit sum keeps size + mask from wrapping.
unsigned long long CGrowableBuffer::RoundedSize(unsigned long long size) const {
  unsigned long long mask = m_growSize - 1ull;
  unsigned long long rounded = (size + mask) & ~mask;
  return rounded > kMaxBlock ? 0 : rounded;
}

// Copies only the data, and the target keeps its own grow size. An empty source sets the data size
// to 0 but keeps the target's block, and a block already large enough is reused.
CGrowableBuffer& CGrowableBuffer::operator=(const CGrowableBuffer& other) {
  if (this == &other) return *this;
  if (other.m_dataSize == 0) {
    m_dataSize = 0;
    return *this;
  }
  if (AllocMem(other.m_dataSize, false) == nullptr) throw std::bad_alloc();
  std::memcpy(m_pMem, other.m_pMem, other.m_dataSize);
  return *this;
}

CGrowableBuffer& CGrowableBuffer::operator+=(const CGrowableBuffer& other) {
  if (other.m_dataSize != 0) Append(m_dataSize, other.m_pMem, other.m_dataSize);
  return *this;
}

CGrowableBuffer& CGrowableBuffer::operator+=(unsigned char byte) {
  Append(m_dataSize, &byte, 1);
  return *this;
}

// Two buffers without blocks are equal, but a block holding no data differs from no block. Grow
// size and allocated size are ignored.
bool CGrowableBuffer::operator==(const CGrowableBuffer& other) const {
  if (this == &other) return true;
  if (m_pMem == nullptr || other.m_pMem == nullptr) return m_pMem == other.m_pMem;
  return m_dataSize == other.m_dataSize && std::memcmp(m_pMem, other.m_pMem, m_dataSize) == 0;
}

void CGrowableBuffer::Reset() {
  delete[] m_pMem;
  m_pMem = nullptr;
  m_allocSize = 0;
  m_dataSize = 0;
}

// Sets the data size to `size` and returns the block. Only growth reallocates, and a smaller size
// keeps block and bytes. keepContent copies the whole old block, not just its data. A rounded size
// past kMaxBlock returns nullptr and changes nothing.
unsigned char* CGrowableBuffer::AllocMem(unsigned int size, bool keepContent) {
  if (size > m_allocSize) {
    unsigned long long rounded = RoundedSize(size);
    if (rounded == 0) return nullptr;
    auto* block = new unsigned char[rounded];
    if (keepContent && m_allocSize != 0) std::memcpy(block, m_pMem, m_allocSize);
    delete[] m_pMem;
    m_pMem = block;
    m_allocSize = static_cast<unsigned int>(rounded);
  }
  m_dataSize = size;
  return m_pMem;
}

unsigned int CGrowableBuffer::Assign(const unsigned char* data, unsigned int length) {
  // The new block is filled before the old one is freed, so `data` may lie in
  // the old block.
  unsigned long long rounded = (data == nullptr || length == 0) ? 0 : RoundedSize(length);
  unsigned char* block = nullptr;
  if (rounded != 0) {
    block = new unsigned char[rounded];
    std::memcpy(block, data, length);
  }
  Reset();
  // Reached for null data, zero length or a refused length: the old block is already freed, so the
  // buffer ends empty with no block.
  if (block == nullptr) return 0;
  m_pMem = block;
  m_allocSize = static_cast<unsigned int>(rounded);
  m_dataSize = length;
  return length;
}

// Writes at `offset`, and the data size only grows, to offset + length. Bytes between the old data
// end and offset stay as the block holds them. Null data with a nonzero length changes nothing.
void CGrowableBuffer::Append(unsigned int offset, const unsigned char* data, unsigned int length) {
  if (data == nullptr && length != 0) return;
  unsigned long long end = static_cast<unsigned long long>(offset) + length;
  // Checked in 64 bits: offset 0xFFFFFFFF plus length 2 would wrap in unsigned int.
  if (end > kMaxBlock) throw std::bad_alloc();
  if (end > m_allocSize) {
    // Grow by hand rather than through AllocMem: `data` may lie in the old
    // block, which must outlive the copy.
    unsigned long long rounded = RoundedSize(end);
    if (rounded == 0) throw std::bad_alloc();
    auto* block = new unsigned char[rounded];
    // The whole old block is copied, including bytes past the data size.
    if (m_allocSize != 0) std::memcpy(block, m_pMem, m_allocSize);
    if (length != 0) std::memcpy(block + offset, data, length);
    delete[] m_pMem;
    m_pMem = block;
    m_allocSize = static_cast<unsigned int>(rounded);
  } else if (length != 0) {
    // memmove, because the source may overlap the destination within the block, as when a buffer
    // is appended to itself.
    std::memmove(m_pMem + offset, data, length);
  }
  if (end > m_dataSize) m_dataSize = static_cast<unsigned int>(end);
}

void CGrowableBuffer::SetGrowSize(unsigned int growSize) { m_growSize = NormaliseGrowSize(growSize); }

// Frees the old content first, so every failure leaves an empty buffer with no block. All digits
// are checked before allocating, and either case is read, high nibble first: "0aFf" gives 0x0A
// 0xFF.
bool CGrowableBuffer::FromString(const WCHAR* text) {
  Reset();
  if (text == nullptr) return false;
  std::size_t length = zorvplatform::TextLength(text);
  if (length == 0 || length % 2 != 0 || length / 2 > kMaxBlock) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (HexValue(text[i]) < 0) return false;
  auto bytes = static_cast<unsigned int>(length / 2);
  if (AllocMem(bytes, false) == nullptr) return false;
  for (std::size_t i = 0; i < bytes; ++i)
    m_pMem[i] = static_cast<unsigned char>(HexValue(text[2 * i]) << 4 | HexValue(text[2 * i + 1]));
  return true;
}

// An empty buffer leaves `text` as it was. Otherwise `text` is replaced by two lowercase digits
// per byte.
void CGrowableBuffer::ToString(CString& text) const {
  if (m_dataSize == 0 || m_pMem == nullptr) return;
  static constexpr WCHAR kDigits[] = _T("0123456789abcdef");
  zorvplatform::WString hex(static_cast<std::size_t>(m_dataSize) * 2, _T('0'));
  for (std::size_t i = 0; i < m_dataSize; ++i) {
    hex[2 * i] = kDigits[m_pMem[i] >> 4];
    hex[2 * i + 1] = kDigits[m_pMem[i] & 0x0F];
  }
  text = CString(zorvplatform::WStringView(hex));
}

void CGrowableBuffer::ToVector(std::vector<unsigned char>& bytes) const {
  if (m_pMem == nullptr) {
    bytes.clear();
    return;
  }
  bytes.assign(m_pMem, m_pMem + m_dataSize);
}

// Reads a 4-byte little-endian count, then that many bytes. The count array starts as zeros, so
// count bytes the file never delivers read as 0. A count of 0 keeps the block, and a count whose
// rounding passes kMaxBlock throws before anything changes.
void CGrowableBuffer::Load(CFile* file) {
  unsigned char count[4] = {0, 0, 0, 0};
  file->Read(count, 4);
  unsigned int size = zorvplatform::LoadLittleEndian32(count);
  if (size == 0) {
    m_dataSize = 0;
    return;
  }
  if (AllocMem(size, false) == nullptr) throw std::bad_alloc();
  file->Read(m_pMem, size);
}

// Writes the form Load reads: the data size as 4 little-endian bytes (300 gives 2C 01 00 00), then
// the data.
void CGrowableBuffer::Save(CFile* file) const {
  unsigned char count[4];
  zorvplatform::StoreLittleEndian32(count, m_dataSize);
  file->Write(count, 4);
  if (m_dataSize != 0) file->Write(m_pMem, m_dataSize);
}
