/*
 * Formats a printf-style 16-bit format string into a wide string. FormatInto walks the format,
 * copies literal runs as they stand, and parses each "%" directive into a Directive holding flags,
 * width, precision and size prefix. Numeric conversions go to EmitNumber, which rebuilds a narrow
 * printf format and widens its output one byte at a time. Pointers, characters and strings go to
 * EmitText, which truncates to the precision and pads to the width. Widths and precisions past
 * kMaxWidth are passed to ReportInvalidParameter, and a scope guard ends the copied argument list
 * even when that report throws.
 */
#include "platform/core/format16.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "libplatform/core.h"
#include "platform/core/errors.h"

namespace zorvplatform::detail {

namespace {

// One parsed conversion; FormatInto builds a fresh one for each "%", so no flag carries over to
// the next directive.
struct Directive {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  // A value of -1 means no precision was given; ".*" with a negative argument is also stored as
  // -1.
  int precision = -1;
  // Default covers both no prefix and I32, and Long reads only a 32-bit int. For integer
  // conversions, LongDouble (the L prefix) reads a long long, like LongLong.
  enum Size { Default, Char, Short, Long, LongLong, LongDouble, SizeT, PtrDiff } size = Default;
};

// The largest width or precision, written or passed by "*" (as a negative
// "*" width, its magnitude); a larger one is reported as an invalid
// parameter.
constexpr int kMaxWidth = 1 << 20;

// A count of zero or less appends nothing, so text that is already wider than the width is never
// cut.
void Pad(zorvplatform::WString& out, int count, WCHAR ch) {
  if (count > 0) out.append(static_cast<std::size_t>(count), ch);
}

// Truncates first and pads after. For example, "abc" with precision 2 and width 6 becomes "ab",
// gets a pad of 4, and yields "    ab".
void EmitText(zorvplatform::WString& out, zorvplatform::WStringView text, const Directive& directive) {
  if (directive.precision >= 0 && text.size() > static_cast<std::size_t>(directive.precision))
    text = text.substr(0, static_cast<std::size_t>(directive.precision));
  int pad = directive.width - static_cast<int>(text.size());
  // The '0' flag pads only right-aligned text; once '-' is set, the padding is always spaces
  // placed after the text.
  if (!directive.left) Pad(out, pad, directive.zero ? _T('0') : _T(' '));
  out += text;
  if (directive.left) Pad(out, pad, _T(' '));
}

// Numbers go through the C library's narrow printf with the same flags, so
// their digits, signs and padding are exactly printf's.
void EmitNumber(zorvplatform::WString& out, const Directive& directive, char conversion, va_list& args) {
  // The longest format built is "%", five flags, "*.*", "ll" or "L", the conversion and a
  // terminator, which is 13 chars, well inside 32.
  char fmt[32];
  char* f = fmt;
  *f++ = '%';
  if (directive.left) *f++ = '-';
  if (directive.plus) *f++ = '+';
  if (directive.space) *f++ = ' ';
  if (directive.alt) *f++ = '#';
  if (directive.zero) *f++ = '0';
  *f++ = '*';
  *f++ = '.';
  *f++ = '*';
  // The "%n", "%p", "%c" and "%s" conversions never reach this function, so anything not listed
  // here is an integer.
  bool isFloat = std::strchr("eEfFgGaA", conversion) != nullptr;
  bool isSigned = conversion == 'd' || conversion == 'i';
  bool isLongDouble = isFloat && directive.size == Directive::LongDouble;
  // Every integer is widened to long long or unsigned long long before print, so "ll" always
  // matches the value passed. Floats read a double unless the L prefix was given.
  if (!isFloat) *f++ = 'l', *f++ = 'l';
  if (isLongDouble) *f++ = 'L';
  *f++ = conversion;
  *f = 0;

  // Output up to 127 chars stays on the stack. snprintf returns the full length it needed, so a
  // width of 200 gives n = 200, and the text is printed again into a heap string of 201 chars.
  char stack[128];
  std::string heap;
  int n = -1;
  auto print = [&](auto value) {
    n = std::snprintf(stack, sizeof stack, fmt, directive.width, directive.precision, value);
    if (n >= static_cast<int>(sizeof stack)) {
      heap.resize(static_cast<std::size_t>(n) + 1);
      std::snprintf(heap.data(), heap.size(), fmt, directive.width, directive.precision, value);
    }
  };
  if (isLongDouble) {
    print(va_arg(args, long double));
  } else if (isFloat) {
    print(va_arg(args, double));
  } else if (isSigned) {
    switch (directive.size) {
      case Directive::Char:
        // An hh value arrives promoted to int and is cut to signed char, so 300 prints as 44.
        print(static_cast<long long>(static_cast<signed char>(va_arg(args, int))));
        break;
      case Directive::Short:
        print(static_cast<long long>(static_cast<short>(va_arg(args, int))));
        break;
      case Directive::LongLong:
      // L on an integer conversion reads a 64-bit value.
      case Directive::LongDouble:
        print(va_arg(args, long long));
        break;
      // The branches differ in the type va_arg reads.
      // NOLINTNEXTLINE(bugprone-branch-clone)
      case Directive::SizeT:
        print(static_cast<long long>(va_arg(args, std::size_t)));
        break;
      case Directive::PtrDiff:
        print(static_cast<long long>(va_arg(args, std::ptrdiff_t)));
        break;
      default:  // l is 32 bits, as on Windows
        print(static_cast<long long>(va_arg(args, int)));
        break;
    }
  } else {
    switch (directive.size) {
      case Directive::Char:
        // The unsigned hh case cuts to unsigned char, so 0x1FF prints as 255.
        print(static_cast<unsigned long long>(static_cast<unsigned char>(va_arg(args, unsigned int))));
        break;
      case Directive::Short:
        print(static_cast<unsigned long long>(static_cast<unsigned short>(va_arg(args, unsigned int))));
        break;
      case Directive::LongLong:
      case Directive::LongDouble:
        print(va_arg(args, unsigned long long));
        break;
      // The branches differ in the type va_arg reads.
      // NOLINTNEXTLINE(bugprone-branch-clone)
      case Directive::SizeT:
        print(static_cast<unsigned long long>(va_arg(args, std::size_t)));
        break;
      case Directive::PtrDiff:
        print(static_cast<unsigned long long>(va_arg(args, std::ptrdiff_t)));
        break;
      default:
        print(static_cast<unsigned long long>(va_arg(args, unsigned int)));
        break;
    }
  }
  // A negative n means snprintf failed; nothing is appended.
  if (n < 0) return;
  // Uses the same threshold as print to choose the buffer holding the text.
  const char* text = n >= static_cast<int>(sizeof stack) ? heap.c_str() : stack;
  // Each byte is zero-extended to one WCHAR, so only single-byte output keeps its character.
  for (int i = 0; i < n; ++i) out += static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
}

// A width or precision written in the format; past kMaxWidth it is an
// invalid parameter.
int ReadWidth(const WCHAR*& p) {
  // When there are no digits, this returns 0 and leaves p where it was. Checking after each digit
  // keeps the value at most 10 * kMaxWidth + 9 when it is reported, far inside int.
  int value = 0;
  for (; IsDigit(*p); ++p) {
    value = value * 10 + (*p - _T('0'));
    if (value > kMaxWidth) ReportInvalidParameter();
  }
  return value;
}

// The text of a pointer, as the Windows build prints it: every hexadecimal
// digit of its value, uppercase.
zorvplatform::WString PointerText(const void* pointer) {
  static constexpr WCHAR kDigits[] = _T("0123456789ABCDEF");
  auto value = reinterpret_cast<std::uintptr_t>(pointer);
  // Two hex digits per byte of uintptr_t, which is 16 on a 64-bit build, all starting as '0' so
  // leading zeros remain.
  zorvplatform::WString text(sizeof value * 2, _T('0'));
  // Fills from the last digit backwards, shifting 4 bits each step. On a 64-bit build, 0x1A
  // becomes "000000000000001A".
  for (std::size_t i = text.size(); i-- > 0; value >>= 4) text[i] = kDigits[value & 0xF];
  return text;
}

}  // namespace

void FormatInto(zorvplatform::WString& out, const WCHAR* format, va_list argsIn) {
  // A null format appends nothing and reads no arguments.
  if (format == nullptr) return;
  // Reads from a copy, so the caller's argsIn is left untouched.
  va_list args;
  va_copy(args, argsIn);
  // An invalid width throws; va_end must still run.
  struct End {
    va_list& a;
    ~End() { va_end(a); }
  } end{args};
  const WCHAR* p = format;
  while (*p != 0) {
    if (*p != _T('%')) {
      const WCHAR* run = p;
      while (*p != 0 && *p != _T('%')) ++p;
      // A whole run of literal text is appended in one call.
      out.append(run, static_cast<std::size_t>(p - run));
      continue;
    }
    // Keeps the position of "%" so an incomplete or unknown directive can be copied back verbatim.
    const WCHAR* start = p++;
    // "%%" emits one '%' and reads no argument.
    if (*p == _T('%')) {
      out += _T('%');
      ++p;
      continue;
    }
    Directive directive;
    // Flags may come in any order and may repeat.
    for (;; ++p) {
      if (*p == _T('-'))
        directive.left = true;
      else if (*p == _T('+'))
        directive.plus = true;
      else if (*p == _T(' '))
        directive.space = true;
      else if (*p == _T('#'))
        directive.alt = true;
      else if (*p == _T('0'))
        directive.zero = true;
      else
        break;
    }
    if (*p == _T('*')) {
      // A "*" width takes its int before any "*" precision and before the value, in printf's
      // order. The range check runs before negating, so -5 becomes a left-aligned width of 5 and
      // INT_MIN is never negated.
      int width = va_arg(args, int);
      if (width < -kMaxWidth || width > kMaxWidth) ReportInvalidParameter();
      if (width < 0) {
        directive.left = true;
        width = -width;
      }
      directive.width = width;
      ++p;
    } else {
      directive.width = ReadWidth(p);
    }
    if (*p == _T('.')) {
      ++p;
      if (*p == _T('*')) {
        directive.precision = va_arg(args, int);
        if (directive.precision > kMaxWidth) ReportInvalidParameter();
        if (directive.precision < 0) directive.precision = -1;  // as if none was given
        ++p;
      } else {
        // A "." with no digits gives precision 0, as ReadWidth returns 0.
        directive.precision = ReadWidth(p);
      }
    }
    // Prefix order matters: "I32" is tested before "l" and "I64". Any other "I" not followed by
    // '6' means size_t. "I6" without '4' sets no size, so 'I' becomes the conversion and falls to
    // the default case.
    if (*p == _T('h')) {
      ++p;
      directive.size = Directive::Short;
      if (*p == _T('h')) {
        directive.size = Directive::Char;
        ++p;
      }
    } else if (*p == _T('L')) {
      directive.size = Directive::LongDouble;
      ++p;
    } else if (*p == _T('j')) {
      directive.size = Directive::LongLong;
      ++p;
    } else if (*p == _T('t')) {
      directive.size = Directive::PtrDiff;
      ++p;
    } else if (*p == _T('I') && p[1] == _T('3') && p[2] == _T('2')) {
      directive.size = Directive::Default;
      p += 3;
    } else if (*p == _T('l')) {
      ++p;
      if (*p == _T('l')) {
        directive.size = Directive::LongLong;
        ++p;
      } else {
        directive.size = Directive::Long;
      }
    } else if (*p == _T('I') && p[1] == _T('6') && p[2] == _T('4')) {
      directive.size = Directive::LongLong;
      p += 3;
    } else if (*p == _T('z') || (*p == _T('I') && p[1] != _T('6'))) {
      directive.size = Directive::SizeT;
      ++p;
    }
    WCHAR conv = *p;
    switch (conv) {
      case _T('d'):
      case _T('i'):
      case _T('u'):
      case _T('x'):
      case _T('X'):
      case _T('o'):
      case _T('e'):
      case _T('E'):
      case _T('f'):
      case _T('F'):
      case _T('g'):
      case _T('G'):
      case _T('a'):
      case _T('A'):
        // Only these ASCII letters reach here, so narrowing to char keeps them as they are.
        EmitNumber(out, directive, static_cast<char>(conv), args);
        ++p;
        break;
      case _T('p'): {
        // Clears the precision so the hex text is never cut; width and flags still apply.
        directive.precision = -1;
        EmitText(out, PointerText(va_arg(args, const void*)), directive);
        ++p;
        break;
      }
      case _T('n'):
        // Consumes its pointer and writes nothing through it.
        (void)va_arg(args, void*);
        ++p;
        break;
      case _T('c'): {
        // Takes the low 16 bits of the promoted int as one WCHAR; any size prefix is ignored.
        WCHAR ch = static_cast<WCHAR>(va_arg(args, int));
        directive.precision = -1;
        EmitText(out, zorvplatform::WStringView(&ch, 1), directive);
        ++p;
        break;
      }
      case _T('s'): {
        // "hs" reads a narrow string and converts it with NameFromUtf8. Every other prefix, l
        // included, reads a WCHAR string. A null pointer prints as "(null)" either way.
        if (directive.size == Directive::Short) {
          const char* s = va_arg(args, const char*);
          CString text = NameFromUtf8(s == nullptr ? std::string_view("(null)") : std::string_view(s));
          EmitText(out, text.View(), directive);
        } else {
          const WCHAR* s = va_arg(args, const WCHAR*);
          EmitText(out,
                   s == nullptr ? zorvplatform::WStringView(_T("(null)"))
                                : zorvplatform::WStringView(s, TextLength(s)),
                   directive);
        }
        ++p;
        break;
      }
      default:
        // Incomplete or unknown: copy what was read and go on after it.
        if (conv == 0) {
          // The format ended inside the directive. For example, "50%" copies "%" and stops on the
          // terminator without stepping past it.
          out.append(start, static_cast<std::size_t>(p - start));
        } else {
          // Copies through the unknown character, so "%5k" comes out as "%5k". A "*" in such a
          // directive has already consumed its argument.
          out.append(start, static_cast<std::size_t>(p - start + 1));
          ++p;
        }
        break;
    }
  }
}

}  // namespace zorvplatform::detail
