// CGrowableBuffer::FromString and Load on arbitrary input.
//
// The first byte picks the grow size; the rest is read both as 16-bit text for
// FromString and as a binary form for Load. Whatever is accepted must survive
// the round trips through ToString and Save.
#include <cstdint>
#include <new>
#include <string>

#include "libplatform/growable_buffer.h"
#include "tests/support/memory_file.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::string Data(const CGrowableBuffer& b) {
  return b.GetMem() == nullptr ? std::string()
                               : std::string(reinterpret_cast<const char*>(b.GetMem()), b.GetDataSize());
}

void FuzzFromString(unsigned int growSize, const std::uint8_t* data, std::size_t size) {
  zorvplatform::WString text(size / 2, _T('\0'));
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<WCHAR>(data[2 * i] | data[2 * i + 1] << 8);
  CGrowableBuffer b(growSize);
  b.Assign(reinterpret_cast<const unsigned char*>("previous"), 8);
  if (!b.FromString(text.c_str())) {
    Check(b.GetMem() == nullptr && b.GetDataSize() == 0);
    return;
  }
  std::size_t length = std::char_traits<WCHAR>::length(text.c_str());
  Check(b.GetDataSize() * 2 == length);
  CString hex;
  b.ToString(hex);
  Check(static_cast<std::size_t>(hex.GetLength()) == length);
  for (std::size_t i = 0; i < length; ++i) {
    WCHAR c = text[i];
    Check(hex[static_cast<int>(i)] == ((c >= _T('A') && c <= _T('F')) ? c + 32 : c));
  }
}

void FuzzLoad(unsigned int growSize, const std::uint8_t* data, std::size_t size) {
  std::string form(reinterpret_cast<const char*>(data), size);
  // Keep counts that would be granted below 64 KiB, so that the run tests
  // parsing rather than the allocator; counts that cannot be granted stay.
  // A form shorter than 4 bytes is a count whose missing bytes are zero.
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < 4 && i < form.size(); ++i)
    count |= std::uint32_t{static_cast<std::uint8_t>(form[i])} << (8 * i);
  std::uint64_t rounded = (std::uint64_t{count} + growSize - 1) / growSize * growSize;
  if (rounded <= 0xFFFFFFFFu && count > 0xFFFF)
    for (std::size_t i = 2; i < 4 && i < form.size(); ++i) form[i] = 0;
  CGrowableBuffer b(growSize);
  b.Assign(reinterpret_cast<const unsigned char*>("previous"), 8);
  testsupport::MemoryFile in(form);
  try {
    b.Load(&in);
  } catch (const std::bad_alloc&) {
    Check(Data(b) == "previous");
    return;
  }
  if (form.size() >= 4 && b.GetDataSize() <= form.size() - 4) {
    // A complete form saves back to itself.
    testsupport::MemoryFile out;
    b.Save(&out);
    Check(out.bytes() == form.substr(0, 4 + b.GetDataSize()));
  }
  std::vector<unsigned char> bytes;
  b.ToVector(bytes);
  Check(bytes.size() == b.GetDataSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  unsigned int growSize = 1u << (data[0] % 14);
  FuzzFromString(growSize, data + 1, size - 1);
  FuzzLoad(growSize, data + 1, size - 1);
  return 0;
}
