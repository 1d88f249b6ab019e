// Linux: text streams. The C library has no Unicode text mode, so a stream
// over the file's descriptor (fopencookie) does what the Windows C runtime's
// does: byte-order mark, CR LF line ends, UTF-16LE files. The stream itself
// exchanges UTF-8 bytes; reading UTF-16 units decodes them.
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/base/byte_order_mark.h"
#include "platform/base/little_endian.h"
#include "platform/base/utf8_sequence.h"
#include "platform/os/file.h"
#include "platform/os/linux/text_file.h"

namespace zorvplatform::os {

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char16_t kEndOfFile = 0xFFFF;
constexpr char32_t kReplacement = utf8::kReplacementCharacter;

// Low surrogates still owed to readers, by stream. A stream of ours drops
// its entry when it is closed, however it is closed.
std::mutex g_pending_mutex;
std::unordered_map<FILE*, char16_t>& Pending() {
  static auto* pending = new std::unordered_map<FILE*, char16_t>;
  return *pending;
}

// Forgets the low surrogate owed to readers of `stream`, if any.
void DropPending(FILE* stream) {
  std::lock_guard<std::mutex> lock(g_pending_mutex);
  Pending().erase(stream);
}

void AppendUtf16Le(std::string& out, char32_t cp) {
  char16_t units[2];
  for (std::size_t k = 0, n = utf8::EncodeUtf16(cp, units); k < n; ++k) {
    char bytes[2];
    StoreLittleEndian16(bytes, units[k]);
    out.append(bytes, 2);
  }
}

// The code point of a complete sequence (its lead and continuation bytes),
// or U+FFFD for an overlong form, a surrogate or a value beyond U+10FFFF.
char32_t DecodeComplete(const unsigned char* s, std::size_t n) {
  char32_t cp = kReplacement;
  utf8::DecodeSequence(s, n, cp);
  return cp;
}

enum class Encoding { Utf8, Utf16Le };

// The stream behind every text file: reading turns the file's bytes into
// UTF-8 with "\n" line ends; writing turns "\n" into CR LF and, for a
// UTF-16LE file, UTF-8 into UTF-16LE.
class TextStream {
 public:
  TextStream(FileHandle file, TextOpen mode, Encoding encoding)
      : file_(file), mode_(mode), encoding_(encoding) {}

  void SetStream(FILE* stream) { stream_ = stream; }

  long Read(char* buffer, std::size_t size) {
    if (mode_ != TextOpen::Read) return -1;
    while (out_.size() == out_pos_ && !at_end_)
      if (!Fill()) return -1;
    std::size_t n = std::min(size, out_.size() - out_pos_);
    std::memcpy(buffer, out_.data() + out_pos_, n);
    out_pos_ += n;
    if (out_pos_ == out_.size()) out_.clear(), out_pos_ = 0;
    position_ += static_cast<std::int64_t>(n);
    return static_cast<long>(n);
  }

  long Write(const char* buffer, std::size_t size) {
    if (mode_ == TextOpen::Read) return -1;
    std::string out;
    out.reserve(size + size / 8 + 8);
    if (encoding_ == Encoding::Utf8) {
      for (std::size_t i = 0; i < size; ++i) {
        if (buffer[i] == '\n') out += '\r';
        out += buffer[i];
      }
    } else {
      EncodeUtf16(reinterpret_cast<const unsigned char*>(buffer), size, out);
    }
    if (!WriteFull(file_, out.data(), out.size())) return -1;
    position_ += static_cast<std::int64_t>(size);
    return static_cast<long>(size);
  }

  bool Seek(std::int64_t& offset, int whence) {
    if (offset == 0 && (whence == SEEK_CUR || (whence == SEEK_END && mode_ != TextOpen::Read))) {
      offset = position_;
      return true;
    }
    if (offset == 0 && whence == SEEK_SET && mode_ == TextOpen::Read && SeekFile(file_, 0, SeekFrom::Begin)) {
      *this = TextStream(file_, mode_, encoding_, stream_);
      DropPending(stream_);
      return true;
    }
    return false;
  }

  int Close() {
    int rc = 0;
    if (mode_ != TextOpen::Read && !partial_.empty()) {
      std::string out;
      for (std::size_t i = 0; i < partial_.size(); ++i) AppendUtf16Le(out, kReplacement);
      if (!WriteFull(file_, out.data(), out.size())) rc = -1;
    }
    if (!CloseFile(file_)) rc = -1;
    if (stream_ != nullptr) DropPending(stream_);
    return rc;
  }

 private:
  TextStream(FileHandle file, TextOpen mode, Encoding encoding, FILE* stream)
      : file_(file), mode_(mode), encoding_(encoding), stream_(stream) {}
  TextStream& operator=(TextStream&&) = default;

  // Reads the next piece of the file into out_; false on a read error.
  bool Fill() {
    std::size_t have = raw_.size();
    raw_.resize(have + kChunk);
    auto n = ReadSome(file_, raw_.data() + have, kChunk);
    if (!n) return false;
    raw_.resize(have + *n);
    if (*n == 0) at_end_ = true;
    if (!started_) {
      // The mark decides the encoding; it needs the first three bytes.
      if (raw_.size() < 3 && !at_end_) return true;
      started_ = true;
      const ByteOrderMark mark = FindByteOrderMark(raw_);
      if (mark.mark == TextMark::kUtf8 || mark.mark == TextMark::kUtf16Le) {
        if (mark.mark == TextMark::kUtf16Le) encoding_ = Encoding::Utf16Le;
        raw_.erase(0, mark.length);
      }
    }
    if (encoding_ == Encoding::Utf8) {
      for (char c : raw_) Emit(c);
      raw_.clear();
    } else {
      DecodeUtf16();
    }
    if (at_end_) {
      if (!raw_.empty() || high_ != 0) utf8::AppendSequence(out_, kReplacement);
      raw_.clear();
      high_ = 0;
      if (pending_cr_) out_ += '\r';
      pending_cr_ = false;
    }
    return true;
  }

  // CR LF becomes "\n"; a CR not followed by LF stays.
  void Emit(char c) {
    if (pending_cr_) {
      pending_cr_ = false;
      if (c == '\n') {
        out_ += '\n';
        return;
      }
      out_ += '\r';
    }
    if (c == '\r')
      pending_cr_ = true;
    else
      out_ += c;
  }

  void DecodeUtf16() {
    std::size_t i = 0;
    std::string utf8;
    for (; i + 1 < raw_.size(); i += 2) {
      char32_t u = LoadLittleEndian16(raw_.data() + i);
      if (high_ != 0) {
        char32_t high = high_;
        high_ = 0;
        if (u >= 0xDC00 && u <= 0xDFFF) {
          utf8::AppendSequence(utf8, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
          continue;
        }
        utf8::AppendSequence(utf8, kReplacement);
      }
      if (u >= 0xD800 && u <= 0xDBFF)
        high_ = u;
      else
        utf8::AppendSequence(utf8, (u >= 0xDC00 && u <= 0xDFFF) ? kReplacement : u);
    }
    raw_.erase(0, i);
    for (char c : utf8) Emit(c);
  }

  // UTF-8 from the caller to UTF-16LE on disk; an incomplete sequence at the
  // end of one write waits for the next.
  void EncodeUtf16(const unsigned char* s, std::size_t size, std::string& out) {
    std::string bytes = partial_;
    bytes.append(reinterpret_cast<const char*>(s), size);
    partial_.clear();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
      std::size_t n = utf8::LeadLength(b[i]);
      if (n == 0) {
        AppendUtf16Le(out, kReplacement);
        ++i;
        continue;
      }
      std::size_t have = 1;
      while (have < n && i + have < bytes.size() && utf8::IsContinuation(b[i + have])) ++have;
      if (have < n) {
        if (i + have == bytes.size()) {
          partial_.assign(bytes, i, std::string::npos);
          return;
        }
        AppendUtf16Le(out, kReplacement);
        i += have;
        continue;
      }
      char32_t cp = DecodeComplete(b + i, n);
      if (cp == '\n') AppendUtf16Le(out, '\r');
      AppendUtf16Le(out, cp);
      i += n;
    }
  }

  static constexpr std::size_t kChunk = 16384;

  FileHandle file_;
  TextOpen mode_;
  Encoding encoding_;
  FILE* stream_ = nullptr;
  std::int64_t position_ = 0;  // bytes the C stream has read or written
  // Reading.
  std::string raw_;
  std::string out_;
  std::size_t out_pos_ = 0;
  bool started_ = false;
  bool at_end_ = false;
  bool pending_cr_ = false;
  char32_t high_ = 0;
  // Writing UTF-16LE.
  std::string partial_;
};

ssize_t CookieRead(void* cookie, char* buffer, size_t size) {
  return static_cast<TextStream*>(cookie)->Read(buffer, size);
}
ssize_t CookieWrite(void* cookie, const char* buffer, size_t size) {
  long n = static_cast<TextStream*>(cookie)->Write(buffer, size);
  return n < 0 ? 0 : n;  // the C library treats 0 as a write error
}
int CookieSeek(void* cookie, off64_t* offset, int whence) {
  std::int64_t where = *offset;
  if (!static_cast<TextStream*>(cookie)->Seek(where, whence)) {
    errno = ESPIPE;
    return -1;
  }
  *offset = where;
  return 0;
}
int CookieClose(void* cookie) {
  auto* stream = static_cast<TextStream*>(cookie);
  int rc = stream->Close();
  delete stream;
  return rc;
}

}  // namespace

std::FILE* OpenTextStream(const std::string& path, TextOpen mode) {
  if (path.empty()) return nullptr;
  std::string head;
  auto file = linux_backend::OpenTextFile(path, mode, mode == TextOpen::Read ? "" : kUtf8Mark,
                                          mode == TextOpen::Append ? &head : nullptr);
  if (!file) return nullptr;
  // Appending to a file marked UTF-16LE goes on in UTF-16LE.
  const Encoding encoding =
      FindByteOrderMark(head).mark == TextMark::kUtf16Le ? Encoding::Utf16Le : Encoding::Utf8;
  auto functions = std::make_unique<TextStream>(*file, mode, encoding);
  const char* fopenMode = mode == TextOpen::Read ? "r" : mode == TextOpen::Write ? "w" : "a";
  cookie_io_functions_t io{CookieRead, CookieWrite, CookieSeek, CookieClose};
  std::FILE* stream = ::fopencookie(functions.get(), fopenMode, io);
  if (stream == nullptr) {
    functions->Close();
    return nullptr;
  }
  functions.release()->SetStream(stream);
  return stream;
}

char16_t ReadTextUnit(FILE* stream) {
  {
    std::lock_guard<std::mutex> lock(g_pending_mutex);
    auto it = Pending().find(stream);
    if (it != Pending().end()) {
      char16_t low = it->second;
      Pending().erase(it);
      return low;
    }
  }
  int c = std::getc(stream);
  if (c == EOF) return kEndOfFile;
  unsigned char s[4] = {static_cast<unsigned char>(c)};
  std::size_t n = utf8::LeadLength(s[0]);
  if (n == 0) return static_cast<char16_t>(kReplacement);
  for (std::size_t k = 1; k < n; ++k) {
    int next = std::getc(stream);
    if (next == EOF) return static_cast<char16_t>(kReplacement);
    if (!utf8::IsContinuation(static_cast<unsigned char>(next))) {
      std::ungetc(next, stream);  // it may start the next character
      return static_cast<char16_t>(kReplacement);
    }
    s[k] = static_cast<unsigned char>(next);
  }
  char16_t units[2];
  if (utf8::EncodeUtf16(DecodeComplete(s, n), units) == 1) return units[0];
  std::lock_guard<std::mutex> lock(g_pending_mutex);
  Pending()[stream] = units[1];
  return units[0];
}

bool CloseTextStream(FILE* stream) {
  DropPending(stream);  // also for a stream of another origin
  // A write that failed earlier has lost its data as surely as a failed
  // final flush.
  const bool failedBefore = std::ferror(stream) != 0;
  return std::fclose(stream) == 0 && !failedBefore;
}

}  // namespace zorvplatform::os
