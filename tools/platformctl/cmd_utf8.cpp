// UTF-8 text commands: text check, text lower, text upper.
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "command.h"

namespace platformctl {
namespace {

// False when the stream cannot be read to its end (a directory, an I/O error).
bool ReadAll(std::istream& in, std::string& bytes) {
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return false;
  }
  return !in.bad();
}

// Length of the strictly valid UTF-8 prefix of `bytes`; zero bytes count as
// characters (utf8_check ends at each one, so it runs piece by piece).
std::size_t ValidPrefix(const std::string& bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const char* piece = bytes.c_str() + pos;
    std::size_t valid = CUtf8String::utf8_check(reinterpret_cast<const unsigned char*>(piece));
    pos += valid;
    if (valid < std::strlen(piece)) break;
    if (pos < bytes.size()) ++pos;  // the zero byte
  }
  return pos;
}

int Check(const Args& args) {
  if (args.size() != 1) return UsageError("text check", "expects one FILE");
  std::ifstream in(args[0], std::ios::binary);
  std::string bytes;
  if (!in || !ReadAll(in, bytes)) {
    std::fprintf(stderr, "platformctl text check: cannot read %s\n", args[0].c_str());
    return kFailure;
  }
  std::size_t valid = ValidPrefix(bytes);
  std::size_t characters = 0;
  for (std::size_t i = 0; i < valid; ++i) characters += (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80;
  std::printf("bytes: %zu\nvalid: %zu\ncharacters: %zu\n", bytes.size(), valid, characters);
  if (valid == bytes.size()) return kOk;
  std::printf("invalid UTF-8 at byte %zu\n", valid);
  return kFailure;
}

// Standard input to standard output through the case tables. Input that is
// not valid UTF-8 is refused whole, so nothing is silently dropped.
template <bool kLower>
int MapCase(const Args& args) {
  const char* name = kLower ? "text lower" : "text upper";
  if (!args.empty()) return UsageError(name, "reads standard input");
  std::string bytes;
  if (!ReadAll(std::cin, bytes)) {
    std::fprintf(stderr, "platformctl %s: cannot read standard input\n", name);
    return kFailure;
  }
  std::size_t valid = ValidPrefix(bytes);
  if (valid != bytes.size()) {
    std::fprintf(stderr, "platformctl %s: invalid UTF-8 at byte %zu\n", name, valid);
    return kFailure;
  }
  CUtf8String text(std::move(bytes));
  if (kLower)
    text.MakeLower();
  else
    text.MakeUpper();
  std::fwrite(text.c_str(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? kOk : kFailure;
}

const Registration kCheck({"text check", "FILE",
                           "print the length of FILE's valid UTF-8 prefix and its characters; 1 if invalid",
                           Check, "Exit 1 also when FILE cannot be read."});
const Registration kLower({"text lower", "< TEXT",
                           "lowercase UTF-8 standard input (Unicode 9.0 simple mapping)", MapCase<true>});
const Registration kUpper({"text upper", "< TEXT",
                           "uppercase UTF-8 standard input (Unicode 9.0 simple mapping)", MapCase<false>,
                           "Input that is not valid UTF-8 is refused whole (exit 1), as by text lower."});

}  // namespace
}  // namespace platformctl
