#include "platform/core/format16.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "libplatform/core.h"

namespace zorvplatform::detail {

namespace {

struct Directive {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;
  enum Size { Default, Short, Long, LongLong, SizeT } size = Default;
};

void Pad(zorvplatform::WString& out, int count, WCHAR ch) {
  if (count > 0) out.append(static_cast<std::size_t>(count), ch);
}

void EmitText(zorvplatform::WString& out, zorvplatform::WStringView text, const Directive& directive) {
  if (directive.precision >= 0 && text.size() > static_cast<std::size_t>(directive.precision))
    text = text.substr(0, static_cast<std::size_t>(directive.precision));
  int pad = directive.width - static_cast<int>(text.size());
  if (!directive.left) Pad(out, pad, directive.zero ? _T('0') : _T(' '));
  out += text;
  if (directive.left) Pad(out, pad, _T(' '));
}

// Numbers go through the C library's narrow printf with the same flags, so
// their digits, signs and padding are exactly printf's.
void EmitNumber(zorvplatform::WString& out, const Directive& directive, char conversion, va_list& args) {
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
  bool isFloat = std::strchr("eEfFgGaA", conversion) != nullptr;
  bool isSigned = conversion == 'd' || conversion == 'i';
  if (!isFloat) *f++ = 'l', *f++ = 'l';
  *f++ = conversion;
  *f = 0;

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
  if (isFloat) {
    print(va_arg(args, double));
  } else if (isSigned) {
    switch (directive.size) {
      case Directive::Short: print(static_cast<long long>(static_cast<short>(va_arg(args, int)))); break;
      case Directive::LongLong: print(va_arg(args, long long)); break;
      // NOLINTNEXTLINE(bugprone-branch-clone): va_arg reads a different type in each branch
      case Directive::SizeT: print(static_cast<long long>(va_arg(args, std::size_t))); break;
      default: print(static_cast<long long>(va_arg(args, int))); break;  // l is 32 bits, as on Windows
    }
  } else {
    switch (directive.size) {
      case Directive::Short:
        print(static_cast<unsigned long long>(static_cast<unsigned short>(va_arg(args, unsigned int))));
        break;
      case Directive::LongLong: print(va_arg(args, unsigned long long)); break;
      // NOLINTNEXTLINE(bugprone-branch-clone): va_arg reads a different type in each branch
      case Directive::SizeT: print(static_cast<unsigned long long>(va_arg(args, std::size_t))); break;
      default: print(static_cast<unsigned long long>(va_arg(args, unsigned int))); break;
    }
  }
  if (n < 0) return;
  const char* text = n >= static_cast<int>(sizeof stack) ? heap.c_str() : stack;
  for (int i = 0; i < n; ++i) out += static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
}

}  // namespace

void FormatInto(zorvplatform::WString& out, const WCHAR* format, va_list argsIn) {
  if (format == nullptr) return;
  va_list args;
  va_copy(args, argsIn);
  const WCHAR* p = format;
  while (*p != 0) {
    if (*p != _T('%')) {
      const WCHAR* run = p;
      while (*p != 0 && *p != _T('%')) ++p;
      out.append(run, static_cast<std::size_t>(p - run));
      continue;
    }
    const WCHAR* start = p++;
    if (*p == _T('%')) {
      out += _T('%');
      ++p;
      continue;
    }
    Directive directive;
    for (;; ++p) {
      if (*p == _T('-')) directive.left = true;
      else if (*p == _T('+')) directive.plus = true;
      else if (*p == _T(' ')) directive.space = true;
      else if (*p == _T('#')) directive.alt = true;
      else if (*p == _T('0')) directive.zero = true;
      else break;
    }
    if (*p == _T('*')) {
      directive.width = va_arg(args, int);
      if (directive.width < 0) {
        directive.left = true;
        directive.width = directive.width == INT32_MIN ? 0 : -directive.width;
      }
      ++p;
    } else {
      while (IsDigit(*p)) directive.width = std::min(directive.width * 10 + (*p++ - _T('0')), 1 << 20);
    }
    if (*p == _T('.')) {
      ++p;
      directive.precision = 0;
      if (*p == _T('*')) {
        directive.precision = va_arg(args, int);
        if (directive.precision < 0) directive.precision = -1;
        ++p;
      } else {
        while (IsDigit(*p)) directive.precision = std::min(directive.precision * 10 + (*p++ - _T('0')), 1 << 20);
      }
    }
    if (*p == _T('h')) {
      directive.size = Directive::Short;
      ++p;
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
    } else if (*p == _T('z')) {
      directive.size = Directive::SizeT;
      ++p;
    }
    WCHAR conv = *p;
    switch (conv) {
      case _T('d'): case _T('i'): case _T('u'): case _T('x'): case _T('X'): case _T('o'):
      case _T('e'): case _T('E'): case _T('f'): case _T('F'): case _T('g'): case _T('G'):
        EmitNumber(out, directive, static_cast<char>(conv), args);
        ++p;
        break;
      case _T('c'): {
        WCHAR ch = static_cast<WCHAR>(va_arg(args, int));
        directive.precision = -1;
        EmitText(out, zorvplatform::WStringView(&ch, 1), directive);
        ++p;
        break;
      }
      case _T('s'): {
        if (directive.size == Directive::Short) {
          const char* s = va_arg(args, const char*);
          CString text = NameFromUtf8(s == nullptr ? std::string_view("(null)") : std::string_view(s));
          EmitText(out, text.View(), directive);
        } else {
          const WCHAR* s = va_arg(args, const WCHAR*);
          EmitText(out, s == nullptr ? zorvplatform::WStringView(_T("(null)")) : zorvplatform::WStringView(s, TextLength(s)),
                   directive);
        }
        ++p;
        break;
      }
      default:
        // Incomplete or unknown: copy what was read and go on after it.
        if (conv == 0) {
          out.append(start, static_cast<std::size_t>(p - start));
        } else {
          out.append(start, static_cast<std::size_t>(p - start + 1));
          ++p;
        }
        break;
    }
  }
  va_end(args);
}

}  // namespace zorvplatform::detail
