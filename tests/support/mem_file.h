// An in-memory CFile for tests and fuzz targets: reads, writes and seeks a
// byte string through the file object's virtual operations.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "libplatform/framework.h"

namespace testsupport {

class MemFile : public CFile {
 public:
  explicit MemFile(std::string bytes = {}) : bytes_(std::move(bytes)) {}

  UINT Read(void* buffer, UINT count) override {
    const std::size_t n =
        position_ >= bytes_.size() ? 0 : std::min<std::size_t>(count, bytes_.size() - position_);
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<UINT>(n);
  }
  void Write(const void* buffer, UINT count) override {
    if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
  }
  ULONGLONG Seek(LONGLONG offset, UINT from) override {
    const LONGLONG base = from == begin     ? 0
                          : from == current ? static_cast<LONGLONG>(position_)
                                            : static_cast<LONGLONG>(bytes_.size());
    if (base + offset < 0) throw new CFileException(CFileException::badSeek);
    position_ = static_cast<std::size_t>(base + offset);
    return position_;
  }
  ULONGLONG GetPosition() const override { return position_; }
  ULONGLONG GetLength() const override { return bytes_.size(); }
  void SetLength(ULONGLONG length) override { bytes_.resize(static_cast<std::size_t>(length)); }
  void Close() override {}
  void Abort() override {}
  void Flush() override {}

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace testsupport
