// Finding and querying version records in executable images.
//
// Every offset, count and length taken from an image is checked against the
// bytes actually there; a damaged image gives "no record" or "no value",
// never a read outside the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "libplatform/framework.h"

namespace zorvplatform::version {

// Random access to an image's bytes.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills `out` with `size` bytes from `offset`; false when the image does
  // not hold them all. May throw what the underlying file throws.
  virtual bool ReadAt(std::uint64_t offset, void* out, std::size_t size) = 0;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const void* data, std::size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(size) {}
  bool ReadAt(std::uint64_t offset, void* out, std::size_t size) override;

 private:
  const unsigned char* data_;
  std::size_t size_;
};

// Reads through a CFile (which throws CFileException* on I/O errors).
class FileSource : public ByteSource {
 public:
  explicit FileSource(CFile& file);
  bool ReadAt(std::uint64_t offset, void* out, std::size_t size) override;

 private:
  CFile& file_;
  std::uint64_t length_;
};

enum class ImageKind { kNone, kPe, kElf };

// ELF sections holding a version record: a program's own, then the
// library's (both are present when the library is linked statically).
inline constexpr const char* kProgramSection = ".platform.version";
inline constexpr const char* kLibrarySection = ".platform.libversion";

// Copies the version record (VS_VERSIONINFO, at most 64 KiB) of a PE image
// (resource type 16, id 1; language neutral, else 0x0409, else the first) or
// an ELF image (the sections above) into `block`. Returns the image kind, or
// kNone when there is no record.
ImageKind FindVersionRecord(ByteSource& image, std::vector<unsigned char>& block);

// Queries a version record as VerQueryValueW does, with paths such as "\",
// "\VarFileInfo\Translation" or "\StringFileInfo\040904b0\CompanyName"
// (keys compare without regard to ASCII case).
class VersionRecord {
 public:
  explicit VersionRecord(const std::vector<unsigned char>& block) : block_(block) {}
  // The value of the node at `path`: its bytes from the value's start to the
  // node's end (which bounds every read of it). False when there is no node.
  bool Query(zorvplatform::WStringView path, const unsigned char*& value, std::size_t& available,
             std::size_t& declared) const;
  // The zero-terminated text at `path`, cut at the node's end.
  bool QueryText(zorvplatform::WStringView path, zorvplatform::WString& text) const;

 private:
  const std::vector<unsigned char>& block_;
};

}  // namespace zorvplatform::version
