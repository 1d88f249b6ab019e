// An in-memory CFile for tests and fuzz targets: reads and writes a byte
// string at a current position, as a disk file would.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "libplatform/framework.h"

namespace testsupport {

class ByteFile : public CFile {
 public:
  ByteFile() = default;
  explicit ByteFile(std::string bytes) : bytes_(std::move(bytes)) {}

  const std::string& bytes() const { return bytes_; }

  UINT Read(void* buffer, UINT count) override {
    // A position at or past the end reads 0 bytes and leaves `buffer` untouched.
    std::size_t n = position_ < bytes_.size() ? std::min<std::size_t>(count, bytes_.size() - position_) : 0;
    if (n != 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<UINT>(n);
  }
  void Write(const void* buffer, UINT count) override {
    if (count == 0) return;
    // A write after a seek past the end grows the string, and resize fills the gap with zero
    // bytes.
    if (bytes_.size() < position_ + count) bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
  }
  ULONGLONG Seek(LONGLONG offset, UINT from) override {
    LONGLONG base = from == begin     ? 0
                    : from == current ? static_cast<LONGLONG>(position_)
                                      : static_cast<LONGLONG>(bytes_.size());
    // The exception is thrown as a heap pointer, the form the tests catch and Delete. Seeks past
    // the end are allowed and grow nothing until a write.
    if (base + offset < 0) throw new CFileException(CFileException::badSeek);
    position_ = static_cast<std::size_t>(base + offset);
    return position_;
  }
  ULONGLONG GetPosition() const override { return position_; }
  ULONGLONG GetLength() const override { return bytes_.size(); }
  // The position is not clamped here, so after shrinking it may lie past the end.
  void SetLength(ULONGLONG length) override { bytes_.resize(length); }
  // Flush, Close and Abort do nothing, so `bytes()` stays readable after Close.
  void Flush() override {}
  void Close() override {}
  void Abort() override {}

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace testsupport
