/*
 * Builds version-information records and minimal PE images byte by byte for tests. Put16 and Put32
 * write little-endian integers into bytes that already exist, and the Append forms grow the buffer
 * first. EncodeVersionNode serialises a VersionNode tree recursively, VersionTree builds such a
 * tree from a VersionFixture, and WritePe lays out a one-section image whose .rsrc section holds a
 * three-level resource directory followed by the resource bytes.
 */
#include "tests/support/pe_writer.h"

#include <map>

namespace testsupport {

namespace {

// Writes the low 16 bits of v at offset at, low byte first; the two bytes must already exist in
// out.
void Put16(std::string& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<char>(v);
  out[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& out, std::size_t at, std::uint32_t v) {
  Put16(out, at, v & 0xFFFF);
  Put16(out, at + 2, v >> 16);
}
void Append16(std::string& out, std::uint32_t v) {
  out.append(2, '\0');
  Put16(out, out.size() - 2, v);
}
void Append32(std::string& out, std::uint32_t v) {
  out.append(4, '\0');
  Put32(out, out.size() - 4, v);
}
void Pad4(std::string& out) {
  while (out.size() % 4 != 0) out.push_back('\0');
}
// Each WCHAR's low 16 bits become two little-endian bytes; no terminator is added.
std::string Utf16(const zorvplatform::WString& text) {
  std::string out;
  for (WCHAR c : text) Append16(out, c);
  return out;
}

}  // namespace

VersionNode TextNode(const zorvplatform::WString& key, const zorvplatform::WString& text) {
  VersionNode node;
  node.key = key;
  // The two zero bytes are the UTF-16 terminator and count as part of the value.
  node.value = Utf16(text) + std::string(2, '\0');
  return node;
}

std::string EncodeVersionNode(const VersionNode& node) {
  std::string out;
  // Text nodes count wValueLength in UTF-16 units, so "Hi" plus its terminator (6 bytes) gives 3;
  // binary nodes count bytes.
  std::size_t valueLength = node.valueLength >= 0 ? static_cast<std::size_t>(node.valueLength)
                            : node.type == 1      ? node.value.size() / 2
                                                  : node.value.size();
  // wLength is a placeholder until the whole node, children included, has been encoded.
  Append16(out, 0);
  Append16(out, static_cast<std::uint32_t>(valueLength));
  Append16(out, node.type);
  out += Utf16(node.key) + std::string(2, '\0');
  // Padding makes the value start on a 4-byte boundary within the node.
  Pad4(out);
  out += node.value;
  for (const VersionNode& child : node.children) {
    // Each child starts 4-aligned; padding before a child counts toward the parent's length, and
    // no padding follows the last child.
    Pad4(out);
    out += EncodeVersionNode(child);
  }
  // A set node.length overrides the real length, so tests can write records whose lengths disagree
  // with their contents.
  Put16(out, 0,
        node.length >= 0 ? static_cast<std::uint32_t>(node.length) : static_cast<std::uint32_t>(out.size()));
  return out;
}

VersionNode VersionTree(const VersionFixture& f) {
  VersionNode root;
  root.key = _T("VS_VERSION_INFO");
  root.type = 0;
  const std::uint32_t fixed[13] = {0xFEEF04BD,
                                   0x00010000,
                                   std::uint32_t{f.file[0]} << 16 | f.file[1],
                                   std::uint32_t{f.file[2]} << 16 | f.file[3],
                                   std::uint32_t{f.product[0]} << 16 | f.product[1],
                                   std::uint32_t{f.product[2]} << 16 | f.product[3],
                                   0x3F,
                                   f.flags,
                                   0x40004,
                                   1,
                                   0,
                                   0,
                                   0};
  for (std::uint32_t v : fixed) Append32(root.value, v);
  // StringFileInfo appears only when there are tables, and the tables keep the fixture's order.
  if (!f.tables.empty()) {
    VersionNode strings;
    strings.key = _T("StringFileInfo");
    for (const auto& [key, entries] : f.tables) {
      VersionNode table;
      table.key = key;
      for (const auto& [name, text] : entries) table.children.push_back(TextNode(name, text));
      strings.children.push_back(table);
    }
    root.children.push_back(strings);
  }
  // The binary Translation value holds the language and then the code page, as two 16-bit words.
  if (f.translation) {
    VersionNode vars;
    vars.key = _T("VarFileInfo");
    VersionNode translation;
    translation.key = _T("Translation");
    translation.type = 0;
    Append16(translation.value, f.translation->first);
    Append16(translation.value, f.translation->second);
    vars.children.push_back(translation);
    root.children.push_back(vars);
  }
  return root;
}

std::string WritePe(const std::vector<PeResource>& resources, const PeOptions& options) {
  // The section's RVA; data entries hold RVAs, so each one is kRva plus its offset within sec.
  constexpr std::uint32_t kRva = 0x1000;
  // The resource section: directories by type, name and language (IDs in
  // ascending order), then the data entries' bytes.
  std::map<std::uint32_t, std::map<std::uint32_t, std::map<std::uint32_t, std::string>>> tree;
  // std::map gives the ascending ID order the directories need; a repeated type, name and language
  // keeps only the last data.
  for (const auto& r : resources) tree[r.type][r.name][r.language] = r.data;
  std::string sec;
  // Appends a directory with a 16-byte header, whose ID-entry count sits at offset 14 (there are
  // no named entries), then 8 zeroed bytes per entry, and returns the directory's offset.
  auto directory = [&](std::size_t count) {
    std::size_t at = sec.size();
    sec.append(16 + 8 * count, '\0');
    Put16(sec, at + 14, static_cast<std::uint32_t>(count));
    return at;
  };
  auto entry = [&](std::size_t dir, std::size_t index, std::uint32_t id, std::uint32_t target) {
    Put32(sec, dir + 16 + 8 * index, id);
    Put32(sec, dir + 16 + 8 * index + 4, target);
  };
  std::vector<std::pair<std::size_t, const std::string*>> data;
  std::size_t root = directory(tree.size()), t = 0;
  for (const auto& [type, names] : tree) {
    std::size_t typeDir = directory(names.size()), n = 0;
    // The high bit marks an entry that points at a subdirectory; the offset is from the start of
    // the section.
    entry(root, t++, type, static_cast<std::uint32_t>(typeDir) | 0x80000000u);
    for (const auto& [name, languages] : names) {
      std::size_t langDir = directory(languages.size()), l = 0;
      entry(typeDir, n++, name, static_cast<std::uint32_t>(langDir) | 0x80000000u);
      for (const auto& [language, bytes] : languages) {
        // The 16-byte data entry is only reserved here and is filled after every directory has
        // been laid out, when the data offsets are known.
        std::size_t dataEntry = sec.size();
        sec.append(16, '\0');
        entry(langDir, l++, language, static_cast<std::uint32_t>(dataEntry));
        // Pointers into tree stay valid, because the map is not modified after this loop.
        data.emplace_back(dataEntry, &bytes);
      }
    }
  }
  for (const auto& [dataEntry, bytes] : data) {
    Pad4(sec);
    // Each data block starts 4-aligned, and its RVA and size go into the data entry reserved for
    // it.
    Put32(sec, dataEntry, kRva + static_cast<std::uint32_t>(sec.size()));
    Put32(sec, dataEntry + 4, static_cast<std::uint32_t>(bytes->size()));
    sec += *bytes;
  }
  // The raw size rounds up to the 0x200 file alignment, so 0x234 bytes become 0x400.
  std::size_t rawSize = (sec.size() + 0x1FF) & ~std::size_t{0x1FF};

  // The headers fill the first kPeResourceOffset bytes, so the section's raw data starts exactly
  // there.
  std::string pe(kPeResourceOffset, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  // Offset 60 in the DOS header holds the offset of the PE signature.
  Put32(pe, 60, kPeHeaderOffset);
  std::size_t h = kPeHeaderOffset;
  pe.replace(h, 4, std::string("PE\0\0", 4));
  // PE32+ has the larger optional header (240 instead of 224 bytes), and its count and data
  // directories sit 16 bytes later.
  std::size_t optionalSize = options.pe32plus ? 240 : 224;
  Put16(pe, h + 4, options.pe32plus ? 0x8664 : 0x14C);
  Put16(pe, h + 6, 1);
  Put32(pe, h + 8, options.timeStamp);
  Put16(pe, h + 20, static_cast<std::uint32_t>(optionalSize));
  Put16(pe, h + 22, 0x0102);
  std::size_t o = h + 24;
  Put16(pe, o, options.pe32plus ? 0x20B : 0x10B);
  std::size_t countAt = options.pe32plus ? 108 : 92, dirs = options.pe32plus ? 112 : 96;
  Put32(pe, o + 32, 0x1000);             // section alignment
  Put32(pe, o + 36, 0x200);              // file alignment
  // The image size covers one page of headers and one page for the section.
  Put32(pe, o + 56, kRva + 0x1000);      // image size
  Put32(pe, o + 60, kPeResourceOffset);  // headers size
  Put32(pe, o + countAt, 16);
  // The third data directory (index 2), the resource table, points at the whole section.
  Put32(pe, o + dirs + 2 * 8, kRva);
  Put32(pe, o + dirs + 2 * 8 + 4, static_cast<std::uint32_t>(sec.size()));
  std::size_t s = o + optionalSize;
  pe.replace(s, 5, ".rsrc");
  // The virtual size is the unpadded section length, while the raw size is the aligned length.
  Put32(pe, s + 8, static_cast<std::uint32_t>(sec.size()));
  Put32(pe, s + 12, kRva);
  Put32(pe, s + 16, static_cast<std::uint32_t>(rawSize));
  Put32(pe, s + 20, kPeResourceOffset);
  Put32(pe, s + 36, 0x40000040);
  // The section is zero-padded to its raw size, so the file ends on the file alignment.
  sec.resize(rawSize, '\0');
  return pe + sec;
}

}  // namespace testsupport
