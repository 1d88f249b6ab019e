// The growable byte buffer CGrowableBuffer.
#pragma once

#include <vector>

#include "libplatform/core.h"

// An owning block of heap memory with a used length (the data size) inside a
// larger allocated length.
//
// Growth is linear, never geometric: when more room is needed the new block is
// the requested size rounded up to the next multiple of the grow size (a power
// of two from 1 to 8192, default 16). A rounded size past 2^32 - 1 is refused
// (see each member). The block never shrinks; Reset, Assign and FromString
// free it first. Bytes between the data size and the allocated size have no
// defined value.
//
// The binary form (Save/Load) is the data size as 4 bytes little-endian
// followed by the data bytes, the same on every platform. Allocation failures
// of the global allocator throw std::bad_alloc from any member that allocates.
// One thread at a time per buffer.
class PLATFORM_API CGrowableBuffer {
 public:
  // An empty buffer without a block; the grow size is normalised (0 -> 1,
  // above 8192 -> 8192, then up to the next power of two).
  CGrowableBuffer(unsigned int growSize = 16);  // NOLINT: implicit, as callers expect
  // Grow size 16 and a copy of `bytes`. Throws std::length_error for more than
  // 2^32 - 1 bytes.
  CGrowableBuffer(const std::vector<unsigned char>& bytes);  // NOLINT: implicit, as callers expect
  // Takes `other`'s grow size and a copy of its data.
  CGrowableBuffer(const CGrowableBuffer& other);
  virtual ~CGrowableBuffer();

  // Copies the data (not the grow size). An empty source sets the data size
  // to 0 and keeps the own block. Throws std::bad_alloc if the growth is
  // refused.
  CGrowableBuffer& operator=(const CGrowableBuffer& other);
  // Appends `other`'s data. Appending a buffer to itself doubles its content.
  // Throws std::bad_alloc if the growth is refused.
  CGrowableBuffer& operator+=(const CGrowableBuffer& other);
  CGrowableBuffer& operator+=(unsigned char byte);

  // A buffer without a block equals only another buffer without a block; two
  // buffers with blocks are equal when their data bytes are. Allocated and
  // grow sizes take no part.
  bool operator==(const CGrowableBuffer& other) const;
  bool operator!=(const CGrowableBuffer& other) const { return !(*this == other); }  // not ==
  // No bounds check: the caller keeps `index` below the data size.
  const unsigned char& operator[](unsigned int index) const { return m_pMem[index]; }

  // Frees the block; the grow size stays.
  void Reset();
  // Makes room for `size` bytes and sets the data size to `size`; returns the
  // block. A growth copies the old block when `keepContent` is true; a size
  // that fits reallocates nothing and keeps the bytes. Returns null and
  // changes nothing when the growth is refused (null also for size 0 on a
  // buffer without a block).
  unsigned char* AllocMem(unsigned int size, bool keepContent);
  // Replaces the content with `length` bytes of `data`; returns `length`, or 0
  // (buffer without a block) for null data, length 0 or a refused growth.
  // `data` may point into the buffer's own block.
  unsigned int Assign(const unsigned char* data, unsigned int length);
  // Writes `length` bytes at `offset`, growing (content kept) and extending
  // the data size when offset + length passes it. Bytes between the old data
  // size and `offset` have no defined value. Null data with a nonzero length
  // changes nothing. Throws std::bad_alloc when offset + length or its
  // rounded block size passes 2^32 - 1; the buffer is then unchanged. `data`
  // may point into the block.
  void Append(unsigned int offset, const unsigned char* data, unsigned int length);
  // Sets the grow size for later growths: `growSize` rounded up to a power of
  // two, 1 for 0, at most 8192. The block is not touched.
  void SetGrowSize(unsigned int growSize);
  // Sets the data size without allocating or checking: the caller keeps
  // `size` <= the allocated size.
  void SetDataSize(unsigned int size) { m_dataSize = size; }
  unsigned int GetDataSize() const { return m_dataSize; }  // the bytes in use
  // The block, owned by the buffer; null when nothing is allocated. Valid
  // until the next member that may reallocate or free it.
  unsigned char* GetMem() const { return m_pMem; }
  unsigned int GetGrowSize() const { return m_growSize; }  // a power of two, 1 to 8192

  // Replaces the content with the bytes spelt by `text`: two hexadecimal
  // digits (either case) per byte, nothing else. Returns false, leaving the
  // buffer without a block, for null, empty, odd-length or non-hexadecimal
  // text, or when the growth is refused.
  bool FromString(const WCHAR* text);
  // The data bytes as lowercase hexadecimal ("0aff"); an empty buffer leaves
  // `text` unchanged.
  void ToString(CString& text) const;
  // Replaces `bytes` with a copy of the data bytes.
  void ToVector(std::vector<unsigned char>& bytes) const;

  // Reads the binary form from the file's current position. A file that ends
  // early is not detected (missing count bytes read as 0, missing data bytes
  // keep no defined value). A count whose rounded size passes 2^32 - 1 throws
  // std::bad_alloc and leaves the buffer unchanged. File exceptions
  // (CFileException*) propagate.
  void Load(CFile* file);
  // Writes the binary form at the file's current position; file exceptions
  // propagate.
  void Save(CFile* file) const;

 protected:
  // The allocated size in bytes (0 without a block).
  unsigned int GetAllocSize() const { return m_allocSize; }

  unsigned char* m_pMem = nullptr;  // the block, null when none is allocated
  unsigned int m_allocSize = 0;     // its size in bytes
  unsigned int m_dataSize = 0;      // the bytes in use, at most m_allocSize
  unsigned int m_growSize = 16;     // blocks are multiples of it (a power of two)

 private:
  // The block size for `size` bytes, or 0 when rounding passes 2^32 - 1.
  unsigned long long RoundedSize(unsigned long long size) const;
};
