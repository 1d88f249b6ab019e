// Builds small Windows executables (PE files) with version resources for the
// tests, independently of the library's own reader and record builder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "libplatform/framework.h"

namespace testsupport {

// One node of a version record (VS_VERSIONINFO and its children).
struct VersionNode {
  zorvplatform::WString key;
  std::string value;       // raw value bytes
  std::uint16_t type = 1;  // 1 text, 0 binary
  int valueLength = -1;    // wValueLength as written; -1: derived from value
  std::vector<VersionNode> children;
  int length = -1;  // wLength as written; -1: the real length
};

// A text node: the value is the UTF-16LE text and its terminator.
VersionNode TextNode(const zorvplatform::WString& key, const zorvplatform::WString& text);
// Encodes a node and its children, each aligned to 4 bytes.
std::string EncodeVersionNode(const VersionNode& node);

// A complete record as resource compilers write it.
struct VersionFixture {
  std::uint16_t file[4] = {0, 0, 0, 0};
  std::uint16_t product[4] = {0, 0, 0, 0};
  std::uint32_t flags = 0;  // bit 0: debug
  // String tables by key ("040904b0"), each with its (name, text) pairs.
  std::vector<
      std::pair<zorvplatform::WString, std::vector<std::pair<zorvplatform::WString, zorvplatform::WString>>>>
      tables;
  // The first translation entry (language, code page); none: no VarFileInfo.
  std::optional<std::pair<std::uint16_t, std::uint16_t>> translation;
};
VersionNode VersionTree(const VersionFixture& fixture);

struct PeResource {
  std::uint32_t type;
  std::uint32_t name;
  std::uint32_t language;
  std::string data;
};

struct PeOptions {
  std::uint32_t timeStamp = 0x5A5A5A5A;
  bool pe32plus = false;
};

// Layout: DOS header, PE header at 0x40, one ".rsrc" section whose raw data
// starts at kPeResourceOffset (RVA 0x1000) with the resource directory first.
constexpr std::size_t kPeResourceOffset = 0x200;
constexpr std::size_t kPeHeaderOffset = 0x40;
std::string WritePe(const std::vector<PeResource>& resources, const PeOptions& options = {});

}  // namespace testsupport
