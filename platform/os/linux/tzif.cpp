// Linux: the TZif reader.
#include "platform/os/linux/tzif.h"

#include <climits>
#include <utility>

namespace zorvplatform::os::linux_backend {
namespace {

// A big-endian cursor over the file's bytes. U8, U32, I64, Take and Skip do no bounds checks, so a
// caller must first confirm with Has that enough bytes remain.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  bool Has(std::uint64_t count) const { return count <= Remaining(); }
  std::uint8_t U8() { return static_cast<std::uint8_t>(bytes_[pos_++]); }
  // Builds the value most significant byte first: the bytes 00 00 01 00 give 256.
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | U8();
    return v;
  }
  // The eight bytes are assembled unsigned, then reinterpreted as a two's-complement signed time.
  std::int64_t I64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | U8();
    return static_cast<std::int64_t>(v);
  }
  std::string_view Take(std::size_t count) {
    std::string_view part = bytes_.substr(pos_, count);
    pos_ += count;
    return part;
  }
  void Skip(std::size_t count) { pos_ += count; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// The header's six counts, held in the order the file stores them.
struct Header {
  int version;
  std::uint32_t isUtCount, isStdCount, leapCount, timeCount, typeCount, charCount;
};

// The header is 44 bytes: 4 magic, 1 version, 15 skipped, then six 4-byte counts. A version byte
// of 0 means version 1. At least one local type and one abbreviation byte are required. The isUt
// and isStd counts must be zero or match typeCount.
bool ReadHeader(Reader& r, Header& h) {
  if (!r.Has(44)) return false;
  const std::string_view magic = r.Take(4);
  if (magic != "TZif") return false;
  const std::uint8_t version = r.U8();
  if (version == 0)
    h.version = 1;
  else if (version >= '2' && version <= '4')
    h.version = version - '0';
  else
    return false;
  r.Skip(15);
  h.isUtCount = r.U32();
  h.isStdCount = r.U32();
  h.leapCount = r.U32();
  h.timeCount = r.U32();
  h.typeCount = r.U32();
  h.charCount = r.U32();
  return h.typeCount != 0 && h.typeCount <= 256 && h.charCount != 0 &&
         (h.isUtCount == 0 || h.isUtCount == h.typeCount) &&
         (h.isStdCount == 0 || h.isStdCount == h.typeCount);
}

// Uses 64-bit arithmetic so that 32-bit counts cannot overflow. For example, timeCount 2,
// typeCount 1, charCount 4 and no leaps with 4-byte times give 8 + 2 + 6 + 4 = 20 bytes.
std::uint64_t DataLength(const Header& h, std::uint64_t timeSize) {
  return std::uint64_t{h.timeCount} * timeSize + h.timeCount + std::uint64_t{h.typeCount} * 6 + h.charCount +
         std::uint64_t{h.leapCount} * (timeSize + 4) + h.isStdCount + h.isUtCount;
}

// Reads one data block (timeSize 4 or 8) into `out`.
bool ReadData(Reader& r, const Header& h, int timeSize, TzifData& out) {
  // A single length check covers the whole block, which is what makes the unchecked reads below
  // stay inside the bytes.
  if (!r.Has(DataLength(h, static_cast<std::uint64_t>(timeSize)))) return false;
  out.transitions.resize(h.timeCount);
  for (std::uint32_t i = 0; i < h.timeCount; ++i) {
    out.transitions[i] = timeSize == 8 ? r.I64() : static_cast<std::int32_t>(r.U32());
    // Transition times must be strictly ascending; a repeated time is rejected.
    if (i > 0 && out.transitions[i] <= out.transitions[i - 1]) return false;
  }
  out.transitionTypes.resize(h.timeCount);
  for (std::uint32_t i = 0; i < h.timeCount; ++i) {
    out.transitionTypes[i] = r.U8();
    // Every transition must name an existing local type, which later lets ZoneDataFromTzif index
    // types directly.
    if (out.transitionTypes[i] >= h.typeCount) return false;
  }
  out.types.resize(h.typeCount);
  for (auto& type : out.types) {
    // Each local type record is 6 bytes: a 4-byte offset, a 1-byte DST flag and a 1-byte
    // abbreviation index.
    const std::int32_t offset = static_cast<std::int32_t>(r.U32());
    const std::uint8_t isDst = r.U8();
    const std::uint8_t index = r.U8();
    // Offsets within a day and a half either way; the format forbids INT32_MIN.
    if (offset < -89999 || offset > 93599 || isDst > 1 || index >= h.charCount) return false;
    type = {offset, isDst == 1, index};
  }
  out.abbreviations.assign(r.Take(h.charCount));
  // Leap-second records are checked for ascending order but not kept. Each one takes timeSize plus
  // 4 bytes.
  std::int64_t previous = LLONG_MIN;
  for (std::uint32_t i = 0; i < h.leapCount; ++i) {
    const std::int64_t occurrence = timeSize == 8 ? r.I64() : static_cast<std::int32_t>(r.U32());
    r.Skip(4);  // correction
    if (i > 0 && occurrence <= previous) return false;
    previous = occurrence;
  }
  // Each standard/wall and UT/local indicator must be 0 or 1.
  for (std::uint32_t i = 0; i < h.isStdCount + h.isUtCount; ++i)
    if (r.U8() > 1) return false;
  return true;
}

}  // namespace

// For version 2 and later, the 32-bit block is still fully validated, then replaced by the 64-bit
// block. The second header must repeat the first header's version.
bool ParseTzif(std::string_view bytes, TzifData& out) {
  if (bytes.size() > kMaxTzifBytes) return false;
  Reader r(bytes);
  Header h;
  if (!ReadHeader(r, h)) return false;
  out = TzifData{};
  out.version = h.version;
  if (!ReadData(r, h, 4, out)) return false;
  if (h.version == 1) return true;  // anything after version 1 data is not read

  Header h2;
  if (!ReadHeader(r, h2) || h2.version != h.version || !ReadData(r, h2, 8, out)) return false;
  // The footer: a newline, the rule string (possibly empty), a newline, and
  // nothing after it.
  if (!r.Has(2) || r.U8() != '\n') return false;
  // Everything after the first footer newline. For example, "\nEST5\n" gives the footer "EST5",
  // and "\n\n" gives an empty footer.
  const std::string_view rest = r.Take(r.Remaining());
  if (rest.empty() || rest.back() != '\n') return false;
  const std::string_view footer = rest.substr(0, rest.size() - 1);
  if (footer.find('\n') != std::string_view::npos || footer.find('\0') != std::string_view::npos)
    return false;
  out.footer.assign(footer);
  return true;
}

bool ZoneDataFromTzif(std::string_view bytes, ZoneData& out) {
  TzifData data;
  if (!ParseTzif(bytes, data)) return false;
  out = ZoneData{};
  // types is never empty, because ReadHeader rejects typeCount 0, so types[0] always exists here.
  out.initialOffset = data.types[0].utcOffset;
  out.changeTimes = std::move(data.transitions);
  out.changeOffsets.reserve(data.transitionTypes.size());
  for (std::uint8_t index : data.transitionTypes) out.changeOffsets.push_back(data.types[index].utcOffset);
  out.annualRule = std::move(data.footer);
  return true;
}

}  // namespace zorvplatform::os::linux_backend
