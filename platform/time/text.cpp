// CTimeStamp's text forms: the fixed UTC forms and the regional local forms.
#include "libplatform/core.h"
#include "libplatform/time.h"
#include "platform/time/calendar.h"
#include "platform/time/local_time.h"
#include "platform/time/regional.h"

namespace zorvplatform {
namespace {

// wcscat_s: appends `text` when it fits with the terminator; otherwise
// empties the buffer and reports the invalid parameter (which throws).
void AppendBounded(WCHAR* buffer, std::size_t size, const WCHAR* text) {
  // Formats CTimeStamp values as text. ToString and ToStringHr give fixed UTC forms. FormatTime
  // and FormatDate first convert to system-local time and then lay it out by the cached regional
  // format. The buffer forms write under a size bound and, on any exception from formatting or
  // appending, fill the field with '#'. The CString forms wrap them with a 128-element stack
  // buffer.
  std::size_t length = 0;
  while (length < size && buffer[length] != 0) ++length;
  const std::size_t add = TextLength(text);
  // length == size means no terminator was found within size; otherwise the result plus its
  // terminator needs length + add + 1 slots, so with size 6 and " 9:05" stored, appending " "
  // needs 7 and fails.
  if (length == size || length + add >= size) {
    buffer[0] = 0;
    CException::Throw(CException::invalidParameter);  // as the invalid-parameter handler does
  }
  for (std::size_t i = 0; i <= add; ++i) buffer[length + i] = text[i];
}

// What the caller sees when the text does not fit: "#" across the field.
void FillOverflow(WCHAR* buffer, std::size_t size) {
  // Writes size - 1 hashes and then the terminator, touching nothing past the field; with size 1
  // only the terminator is written.
  for (std::size_t i = 0; i + 1 < size; ++i) buffer[i] = _T('#');
  buffer[size - 1] = 0;
}

SYSTEMTIME LocalTimeOf(const SYSTEMTIME& utc) {
  // The preset is returned unchanged when the conversion fails.
  SYSTEMTIME local = calendar::PresetSystemTime();
  UtcToSystemLocal(utc, local);
  return local;
}

}  // namespace

CString CTimeStamp::ToString() const {
  const SYSTEMTIME st = GetSystemTime();
  CString text;
  text.Format(_T("%04u-%02d-%02dT%02d:%02d:%02d.%03d"), st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
              st.wSecond, st.wMilliseconds);
  return text;
}

CString CTimeStamp::ToStringHr() const {
  SYSTEMTIME st = GetSystemTime();
  SYSTEMTIME whole = st;
  whole.wMilliseconds = 0;
  // The difference from the same second with milliseconds cleared is the sub-second part at full
  // tick precision, so a fraction of .1234567 s prints as 123456700.
  const long long nanoseconds = DiffNs(CTimeStamp(whole));
  CString text;
  text.Format(_T("%04u-%02d-%02dT%02d:%02d:%02d.%09lld"), st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
              st.wSecond, nanoseconds);
  return text;
}

void CTimeStamp::FormatTime(WCHAR* buffer, unsigned int size, bool withSeconds, bool withMilliseconds,
                            bool truncate) const {
  if (buffer == nullptr || size == 0) return;
  try {
    const RegionalFormat format = CachedRegionalFormat();
    const SYSTEMTIME local = LocalTimeOf(GetSystemTime());
    int hour = local.wHour, minute = local.wMinute, second = local.wSecond;
    const int ms = local.wMilliseconds;
    // Rounding to the nearest second applies only when milliseconds are hidden and truncate is
    // off. The carry runs through minutes and hours and wraps 24 to 0 without touching the date,
    // so 23:59:59.700 shows as 12:00 am.
    if (!withMilliseconds && !truncate && ms >= 500 && ++second == 60) {
      second = 0;
      if (++minute == 60) {
        minute = 0;
        if (++hour == 24) hour = 0;
      }
    }
    // Kept from before the 12-hour mapping, so am or pm follows the rounded 24-hour value and hour
    // 0 maps to 12 am.
    const int hour24 = hour;
    if (format.clock == 0) {
      if (hour == 0) {
        hour = 12;
      } else if (hour > 12) {
        hour -= 12;
      }
    }
    const WCHAR sep = format.timeSeparator[0];
    const bool zero = format.leadingZero != 0;
    // withMilliseconds also prints seconds and so takes precedence over withSeconds; without the
    // leading zero, %2d pads the hour with a space.
    if (withMilliseconds) {
      swprintf_s(buffer, size, zero ? _T("%02d%c%02d%c%02d.%03d") : _T("%2d%c%02d%c%02d.%03d"), hour, sep,
                 minute, sep, second, ms);
    } else if (withSeconds) {
      swprintf_s(buffer, size, zero ? _T("%02d%c%02d%c%02d") : _T("%2d%c%02d%c%02d"), hour, sep, minute, sep,
                 second);
    } else {
      swprintf_s(buffer, size, zero ? _T("%02d%c%02d") : _T("%2d%c%02d"), hour, sep, minute);
    }
    if (format.clock == 0) {
      AppendBounded(buffer, size, _T(" "));
      AppendBounded(buffer, size, hour24 < 12 ? format.morning : format.afternoon);
    }
  } catch (...) {
    // Any exception, whether from AppendBounded or from the formatting, replaces the partial text
    // with the hash fill.
    FillOverflow(buffer, size);
  }
}

void CTimeStamp::FormatTime(CString& text, bool withSeconds, bool withMilliseconds, bool truncate) const {
  WCHAR buffer[128] = {};
  // Passing 127 keeps the last of the 128 zero-initialised elements as a terminator whatever the
  // formatter writes.
  FormatTime(buffer, 127, withSeconds, withMilliseconds, truncate);
  text = buffer;
}

void CTimeStamp::FormatDate(WCHAR* buffer, unsigned int size) const {
  if (buffer == nullptr || size == 0) return;
  try {
    const RegionalFormat format = CachedRegionalFormat();
    const SYSTEMTIME local = LocalTimeOf(GetSystemTime());
    // yearDigits 4 keeps the full year; any other value gives the last two digits.
    const int year = format.yearDigits == 4 ? local.wYear : local.wYear % 100;
    switch (format.dateOrder) {
      // Order 0 feeds month, day, year to the regional template, 1 feeds day, month, year, and 2
      // feeds year, month, day. Any other order falls back to M/DD/YY with a two-digit year,
      // whatever yearDigits says.
      case 0:
        swprintf_s(buffer, size, format.dateTemplate, local.wMonth, local.wDay, year);
        break;
      case 1:
        swprintf_s(buffer, size, format.dateTemplate, local.wDay, local.wMonth, year);
        break;
      case 2:
        swprintf_s(buffer, size, format.dateTemplate, year, local.wMonth, local.wDay);
        break;
      default:
        swprintf_s(buffer, size, _T("%d/%02d/%02d"), local.wMonth, local.wDay, local.wYear % 100);
        break;
    }
  } catch (...) {
    FillOverflow(buffer, size);
  }
}

void CTimeStamp::FormatDate(CString& text) const {
  WCHAR buffer[128] = {};
  FormatDate(buffer, 127);
  text = buffer;
}

}  // namespace zorvplatform
