/*
 * Finds a version record in a PE or ELF image read through a ByteSource, and answers path queries
 * on that record's node tree. FindVersionRecord tries PeImage first: Open reads the DOS, file and
 * optional headers and the section table, then FindVersion walks the three-level resource
 * directory (type, name, language) with FindEntry, and ReadRva maps each RVA to a file offset
 * through the section table. Only when the image is not a PE does FindElfSection look for the
 * program's section, then the library's. VersionRecord walks the copied block with ParseNode,
 * which cuts every length to its parent's end, so each offset it yields lies inside the block.
 */
#include "platform/version/version_resource.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/base/little_endian.h"

namespace zorvplatform::version {

namespace {

// Caps the bytes copied for one record: a larger PE data size or ELF section size is cut to 65535,
// since no node can claim more.
constexpr std::size_t kMaxRecord = 0xFFFF;  // a node's length is 16 bits

// ---- PE images

constexpr std::uint16_t kResourceVersion = 16;
// The name ID looked up under the version type.
constexpr std::uint16_t kVersionId = 1;
// Within each header the code reads the mapped address at byte 12, the raw size at 16 and the raw
// offset at 20.
constexpr std::size_t kSectionHeaderSize = 40;

// One section table entry; ReadRva needs only these three fields to turn an RVA into a file
// offset.
struct Section {
  std::uint32_t address;  // RVA
  std::uint32_t rawSize;
  std::uint32_t rawOffset;
};

// Open must succeed before FindVersion or ReadRva, which rely on resourceRva_ and sections_. The
// object holds a reference to the source, which must outlive it.
class PeImage {
 public:
  explicit PeImage(ByteSource& source) : source_(source) {}

  // Gives false for anything that is not a PE with a nonzero resource directory entry, and
  // whenever a ReadAt fails, so an image that lies about an offset is refused here rather than
  // read past its end.
  bool Open() {
    unsigned char dos[64];
    if (!source_.ReadAt(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
    // The PE signature's offset sits at byte 60 of the DOS header; as a 64-bit value, adding the
    // 24 header bytes cannot wrap.
    std::uint64_t pe = LoadLittleEndian32(dos + 60);
    unsigned char head[24];
    if (!source_.ReadAt(pe, head, sizeof head) || std::memcmp(head, "PE\0\0", 4) != 0) return false;
    // After the 4-byte signature come the file header fields: the section count at byte 6 and the
    // optional header's size at byte 20.
    std::uint16_t sectionCount = LoadLittleEndian16(head + 6);
    std::uint16_t optionalSize = LoadLittleEndian16(head + 20);
    std::uint64_t optional = pe + sizeof head;

    unsigned char magic[2];
    if (!source_.ReadAt(optional, magic, 2)) return false;
    std::size_t countAt, directoriesAt;
    // The magic picks the layout: PE32+ widens earlier fields by 16 bytes, so the directory count
    // and the directories move from 92 and 96 to 108 and 112.
    switch (LoadLittleEndian16(magic)) {
      case 0x10B:
        countAt = 92, directoriesAt = 96;
        break;  // PE32
      case 0x20B:
        countAt = 108, directoriesAt = 112;
        break;  // PE32+
      default:
        return false;
    }
    // The resource directory is data directory 2.
    std::size_t resourceEntryEnd = directoriesAt + 3 * 8;
    // Each directory entry is 8 bytes, so for PE32 the resource entry ends at 96 + 24 = 120; a
    // declared optional header shorter than that cannot hold it.
    if (optionalSize < resourceEntryEnd) return false;
    unsigned char count[4], entry[8];
    // The count must cover entries 0 through 2 for entry 2 to exist.
    if (!source_.ReadAt(optional + countAt, count, 4) || LoadLittleEndian32(count) < 3) return false;
    // Entry 2 sits at directoriesAt + 16; only its first 4 bytes, the RVA, are kept.
    if (!source_.ReadAt(optional + directoriesAt + 2 * 8, entry, 8)) return false;
    resourceRva_ = LoadLittleEndian32(entry);
    if (resourceRva_ == 0) return false;

    // The count is widened before multiplying, so at most 65535 × 40 bytes are allocated. The
    // table starts after the declared optional header size, not after the fixed layout.
    std::vector<unsigned char> table(std::size_t{sectionCount} * kSectionHeaderSize);
    if (!source_.ReadAt(optional + optionalSize, table.data(), table.size())) return false;
    for (std::size_t i = 0; i < sectionCount; ++i) {
      const unsigned char* s = table.data() + i * kSectionHeaderSize;
      sections_.push_back(
          {LoadLittleEndian32(s + 12), LoadLittleEndian32(s + 16), LoadLittleEndian32(s + 20)});
    }
    return true;
  }

  // Reads `size` bytes at `rva`; they must lie in one section's raw data.
  bool ReadRva(std::uint64_t rva, void* out, std::size_t size) {
    // The first section holding the whole range wins; the tests are written as subtractions so
    // nothing wraps. Example: address 0x1000, rawSize 0x200, rva 0x11F0: 0x10 bytes remain, so a
    // 16-byte read maps to rawOffset + 0x1F0 and a 17-byte read falls through to the next section.
    for (const Section& s : sections_) {
      if (rva < s.address || rva - s.address > s.rawSize || s.rawSize - (rva - s.address) < size) continue;
      return source_.ReadAt(std::uint64_t{s.rawOffset} + (rva - s.address), out, size);
    }
    return false;
  }

  // Looks through the resource directory at `offset` (from the resource
  // root) for the first of the `wanted` IDs, else (when `firstOtherwise`)
  // takes its first entry; `target` gets the entry's data or subdirectory.
  bool FindEntry(std::uint32_t offset, const std::uint16_t* wanted, std::size_t wantedCount,
                 bool firstOtherwise, std::uint32_t& target) {
    // A directory has a 16-byte header with the named and ID entry counts at bytes 12 and 14;
    // 8-byte entries follow, named ones first, and only the ID entries are searched.
    unsigned char head[16];
    if (!ReadRva(resourceRva_ + std::uint64_t{offset}, head, sizeof head)) return false;
    std::size_t named = LoadLittleEndian16(head + 12), ids = LoadLittleEndian16(head + 14);
    std::vector<unsigned char> entries((named + ids) * 8);
    if (!ReadRva(resourceRva_ + std::uint64_t{offset} + 16, entries.data(), entries.size())) return false;
    // The outer loop runs over wanted IDs, so their order sets priority: language 0x0000 beats
    // 0x0409 wherever each sits in the directory.
    for (std::size_t w = 0; w < wantedCount; ++w) {
      for (std::size_t i = named; i < named + ids; ++i) {
        const unsigned char* e = entries.data() + i * 8;
        if ((LoadLittleEndian32(e) & 0x80000000u) == 0 && LoadLittleEndian32(e) == wanted[w]) {
          // Target keeps its high bit, which marks a subdirectory; callers test it and strip it.
          target = LoadLittleEndian32(e + 4);
          return true;
        }
      }
    }
    // The fallback takes entry 0, which may be a named entry, e.g. a record whose only language is
    // 0x0411.
    if (firstOtherwise && named + ids > 0) {
      target = LoadLittleEndian32(entries.data() + 4);
      return true;
    }
    return false;
  }

  bool FindVersion(std::vector<unsigned char>& block) {
    constexpr std::uint32_t kSubdirectory = 0x80000000u;
    const std::uint16_t type[] = {kResourceVersion}, name[] = {kVersionId}, languages[] = {0x0000, 0x0409};
    std::uint32_t names, langs, data;
    // Each level is looked up once, so an entry pointing back at the root cannot make the walk
    // loop; it simply fails to find the next ID.
    if (!FindEntry(0, type, 1, false, names) || (names & kSubdirectory) == 0) return false;
    if (!FindEntry(names & ~kSubdirectory, name, 1, false, langs) || (langs & kSubdirectory) == 0)
      return false;
    if (!FindEntry(langs & ~kSubdirectory, languages, 2, true, data) || (data & kSubdirectory) != 0)
      return false;
    unsigned char entry[16];
    if (!ReadRva(resourceRva_ + std::uint64_t{data}, entry, sizeof entry)) return false;
    // The data entry holds the data's RVA at byte 0 and its size at byte 4; unlike directory
    // offsets, that RVA is not relative to the resource root.
    std::size_t size = std::min<std::size_t>(LoadLittleEndian32(entry + 4), kMaxRecord);
    block.resize(size);
    return ReadRva(LoadLittleEndian32(entry), block.data(), size);
  }

 private:
  ByteSource& source_;
  std::uint32_t resourceRva_ = 0;
  std::vector<Section> sections_;
};

// ---- ELF images (little-endian, 32 or 64 bits)

bool FindElfSection(ByteSource& source, const char* wanted, std::vector<unsigned char>& block) {
  // The buffer fits the 64-byte ELF64 header; the 52-byte ELF32 header is read first, and byte 5
  // must mark little-endian data.
  unsigned char ident[64];
  if (!source.ReadAt(0, ident, 52) ||
      std::memcmp(ident,
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      ident[5] != 1)
    return false;
  bool wide = ident[4] == 2;
  if (!wide && ident[4] != 1) return false;
  if (wide && !source.ReadAt(0, ident, 64)) return false;
  // The section table offset, entry size, count and name-table index come from the standard ELF
  // header offsets for each class.
  std::uint64_t tableAt = wide ? LoadLittleEndian64(ident + 0x28) : LoadLittleEndian32(ident + 0x20);
  std::size_t entrySize = LoadLittleEndian16(ident + (wide ? 0x3A : 0x2E));
  std::uint64_t count = LoadLittleEndian16(ident + (wide ? 0x3C : 0x30));
  std::uint32_t namesIndex = LoadLittleEndian16(ident + (wide ? 0x3E : 0x32));
  std::size_t minEntry = wide ? 64 : 40;
  // Entries shorter than the fields read by read are refused; longer ones are stepped over by
  // entrySize.
  if (tableAt == 0 || entrySize < minEntry) return false;

  struct Header {
    std::uint32_t name, type, link;
    std::uint64_t offset, size;
  };
  auto read = [&](std::uint64_t index, Header& h) {
    unsigned char e[64];
    // The check keeps tableAt + index × entrySize from wrapping; entrySize is at least 40 here, so
    // the division is defined.
    if (index > (std::numeric_limits<std::uint64_t>::max() - tableAt) / entrySize) return false;
    if (!source.ReadAt(tableAt + index * entrySize, e, minEntry)) return false;
    h.name = LoadLittleEndian32(e);
    h.type = LoadLittleEndian32(e + 4);
    h.offset = wide ? LoadLittleEndian64(e + 0x18) : LoadLittleEndian32(e + 0x10);
    h.size = wide ? LoadLittleEndian64(e + 0x20) : LoadLittleEndian32(e + 0x14);
    h.link = LoadLittleEndian32(e + (wide ? 0x28 : 0x18));
    return true;
  };
  // Extended numbering keeps the real count and name-table index in entry 0.
  if (count == 0 || namesIndex == 0xFFFF) {
    Header first;
    if (!read(0, first)) return false;
    // Entry 0's size field holds the real count, which may be huge; the loop then stops at the
    // first entry the file does not hold.
    if (count == 0) count = first.size;
    if (namesIndex == 0xFFFF) namesIndex = first.link;
  }
  Header names;
  if (namesIndex >= count || !read(namesIndex, names)) return false;

  // The terminator is compared too, so a section named ".platform.versionx" does not match
  // ".platform.version".
  std::size_t wantedLength = std::strlen(wanted) + 1;
  std::vector<char> name(wantedLength);
  for (std::uint64_t i = 0; i < count; ++i) {
    Header h;
    if (!read(i, h)) return false;  // the table ends early: stop there
    // NOBITS sections have no bytes in the file; the name offset must leave room for the whole
    // wanted name inside the name table.
    if (h.type == 8 /* SHT_NOBITS */ || h.name >= names.size || names.size - h.name < wantedLength) continue;
    if (!source.ReadAt(names.offset + h.name, name.data(), wantedLength)) continue;
    if (std::memcmp(name.data(), wanted, wantedLength) != 0) continue;
    // The first matching section wins; if its bytes cannot be read, the result is false without
    // trying later sections.
    block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(h.size, kMaxRecord)));
    return source.ReadAt(h.offset, block.data(), block.size());
  }
  return false;
}

// ---- The record's tree: each node is wLength, wValueLength, wType, a
// zero-terminated UTF-16 key, its value and its children, each part aligned
// to 4 bytes from the record's start.

struct Node {
  std::size_t valueStart = 0;  // may equal end
  std::size_t childStart = 0;  // may equal end
  // Already cut to the parent's end; the next sibling starts at Align4(end).
  std::size_t end = 0;
  // wValueLength doubled for text nodes (wType 1), whose length counts UTF-16 units.
  std::size_t declaredValue = 0;  // value bytes the header claims
  zorvplatform::WString keyText;
};

// Rounds up to a multiple of 4: 13 gives 16, 16 stays 16.
constexpr std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Parses the node at `start` within [start, limit); a length beyond the
// parent is cut to the parent's end.
bool ParseNode(const std::vector<unsigned char>& b, std::size_t start, std::size_t limit, Node& node) {
  // The start > limit test keeps limit − start from wrapping; callers pass limit ≤ b.size(), so
  // the 6 header bytes are in the block.
  if (start > limit || limit - start < 6) return false;
  std::size_t length = LoadLittleEndian16(&b[start]);
  if (length < 6) return false;
  // Example: start 100, length 0x7FFF, limit 400 gives end 400.
  node.end = std::min(start + length, limit);
  std::size_t valueLength = LoadLittleEndian16(&b[start + 2]);
  bool text = LoadLittleEndian16(&b[start + 4]) == 1;
  node.keyText.clear();
  std::size_t p = start + 6;
  for (;; p += 2) {
    if (node.end - p < 2) return false;  // no terminator inside the node
    WCHAR c = LoadLittleEndian16(&b[p]);
    if (c == 0) break;
    node.keyText.push_back(c);
  }
  // The value follows the key's terminator, aligned: key "VS_VERSION_INFO" (15 units) ends at 6 +
  // 30, the terminator takes 2 more, 38, aligned to 40.
  node.valueStart = std::min(Align4(p + 2), node.end);
  node.declaredValue = text ? valueLength * 2 : valueLength;
  // Children follow the declared value, aligned: valueStart 40 with 52 value bytes gives 92. Both
  // offsets are cut to end, so a header claiming too much never points outside the node.
  node.childStart = std::min(Align4(node.valueStart + node.declaredValue), node.end);
  return true;
}

// Sizes must match first, so a prefix such as "Company" never matches "CompanyName".
bool KeyEquals(zorvplatform::WStringView a, zorvplatform::WStringView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

}  // namespace

bool MemorySource::ReadAt(std::uint64_t offset, void* out, std::size_t size) {
  // Written as a subtraction so offset + size cannot wrap; a zero-size read at offset == size_
  // succeeds.
  if (offset > size_ || size_ - offset < size) return false;
  if (size != 0) std::memcpy(out, data_ + offset, size);
  return true;
}

// The length is taken once here; every later ReadAt is bounded by it.
FileSource::FileSource(CFile& file) : file_(file), length_(file.GetLength()) {}

bool FileSource::ReadAt(std::uint64_t offset, void* out, std::size_t size) {
  if (offset > length_ || length_ - offset < size) return false;
  if (size == 0) return true;
  file_.Seek(static_cast<LONGLONG>(offset), CFile::begin);
  // Seek and Read may throw; a short read gives false.
  return file_.Read(out, static_cast<UINT>(size)) == size;
}

ImageKind FindVersionRecord(ByteSource& image, std::vector<unsigned char>& block) {
  // PE is tried first; once Open succeeds, a missing version resource gives kNone without trying
  // ELF.
  block.clear();
  PeImage pe(image);
  if (pe.Open()) return pe.FindVersion(block) ? ImageKind::kPe : ImageKind::kNone;
  // The program's own section is looked for first, so its record wins when the library's is linked
  // in too.
  if (FindElfSection(image, kProgramSection, block) || FindElfSection(image, kLibrarySection, block))
    return ImageKind::kElf;
  return ImageKind::kNone;
}

bool VersionRecord::Query(zorvplatform::WStringView path, const unsigned char*& value, std::size_t& available,
                          std::size_t& declared) const {
  Node node;
  // An empty block, or one shorter than a node header, gives false.
  if (!ParseNode(block_, 0, block_.size(), node)) return false;
  std::size_t at = 0;
  // An empty path or "\" leaves the root selected; repeated backslashes are skipped.
  while (at < path.size()) {
    if (path[at] == _T('\\')) {
      ++at;
      continue;
    }
    std::size_t stop = path.find(_T('\\'), at);
    if (stop == zorvplatform::WStringView::npos) stop = path.size();
    zorvplatform::WStringView key = path.substr(at, stop - at);
    at = stop;
    bool found = false;
    Node child;
    for (std::size_t c = node.childStart; c < node.end;) {
      // A child that fails to parse ends the search at this level, so later siblings are not
      // reached.
      if (!ParseNode(block_, c, node.end, child)) break;
      if (KeyEquals(child.keyText, key)) {
        found = true;
        break;
      }
      // Always advances: a child's end lies past its start, since lengths below 6 fail to parse.
      c = Align4(child.end);
    }
    if (!found) return false;
    node = child;
  }
  // Declared may exceed available when a header claims more than its node holds; reads must stay
  // within available.
  value = block_.data() + node.valueStart;
  available = node.end - node.valueStart;
  declared = node.declaredValue;
  return true;
}

bool VersionRecord::QueryText(zorvplatform::WStringView path, zorvplatform::WString& text) const {
  const unsigned char* value;
  std::size_t available, declared;
  if (!Query(path, value, available, declared)) return false;
  text.clear();
  // Reads UTF-16 units up to the first zero or the node's end; an odd trailing byte is ignored,
  // and a node with no value yields empty text and true.
  for (std::size_t i = 0; i + 1 < available; i += 2) {
    WCHAR c = LoadLittleEndian16(value + i);
    if (c == 0) break;
    text.push_back(c);
  }
  return true;
}

}  // namespace zorvplatform::version
