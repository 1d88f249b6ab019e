// A CFile over bytes in memory, for tests and fuzz targets that feed the
// library's file readers and writers without touching the disk.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "libplatform/framework.h"

namespace testsupport {

class MemoryFile : public CFile {
 public:
  explicit MemoryFile(std::string bytes = {}) : bytes_(std::move(bytes)) {}

  const std::string& bytes() const { return bytes_; }
  // Makes every Write throw, as a full disk would.
  void FailWrites() { fail_writes_ = true; }
  // Makes Read deliver at most `count` bytes, as a file cut short would.
  void LimitReads(std::size_t count) { read_limit_ = count; }

  UINT Read(void* buffer, UINT count) override {
    std::size_t n = std::min<std::size_t>({count, bytes_.size() - std::min(position_, bytes_.size()), read_limit_});
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<UINT>(n);
  }
  void Write(const void* buffer, UINT count) override {
    if (fail_writes_) throw new CFileException(CFileException::diskFull, 28);
    if (count == 0) return;
    if (bytes_.size() < position_ + count) bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, buffer, count);
    position_ += count;
  }
  ULONGLONG Seek(LONGLONG offset, UINT from) override {
    LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(position_) : static_cast<LONGLONG>(bytes_.size());
    if (base + offset < 0) throw new CFileException(CFileException::badSeek, 22);
    position_ = static_cast<std::size_t>(base + offset);
    return position_;
  }
  ULONGLONG GetPosition() const override { return position_; }
  ULONGLONG GetLength() const override { return bytes_.size(); }
  void SetLength(ULONGLONG length) override { bytes_.resize(static_cast<std::size_t>(length)); }
  void Flush() override {}
  void Close() override {}
  void Abort() override {}

 private:
  std::string bytes_;
  std::size_t position_ = 0;
  std::size_t read_limit_ = static_cast<std::size_t>(-1);
  bool fail_writes_ = false;
};

}  // namespace testsupport
