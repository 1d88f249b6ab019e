// CSystemTime and the UTC/local functions.
#include "libplatform/time.h"
#include "platform/time/calendar.h"
#include "platform/time/local_time.h"

namespace zorvplatform {
namespace {

// Wraps a SYSTEMTIME in CSystemTime. The fields are read exactly as stored, and stepping converts
// to CTimeStamp ticks and back, so a stepped value is normalised and its day of week recomputed.
// The year and hour readers share YearOf and HourOf with the free functions. The UTC/local
// conversions start from the calendar preset, so a failed conversion returns that preset.
unsigned int YearOf(const SYSTEMTIME& st, bool fullYear) {
  if (!fullYear) return st.wYear % 100u;
  // Years 0-89 read as 2000-2089 and 90-99 as 1990-1999; 100 and above come back unchanged.
  if (st.wYear < 90) return 2000u + st.wYear;
  if (st.wYear < 100) return 1900u + st.wYear;
  return st.wYear;
}

unsigned int HourOf(const SYSTEMTIME& st, bool hours24) {
  return (!hours24 && st.wHour > 12) ? st.wHour - 12u : st.wHour;
}

}  // namespace

CSystemTime::CSystemTime(bool now) : m_st(CTimeStamp(now).GetSystemTime()) {}
CSystemTime::CSystemTime(const CTimeStamp& utc) : m_st(utc.GetSystemTime()) {}
CSystemTime::CSystemTime(const SYSTEMTIME& st) : m_st(st) {}

DWORD CSystemTime::GetYear(bool fullYear) const { return YearOf(m_st, fullYear); }
DWORD CSystemTime::GetHour(bool hours24) const { return HourOf(m_st, hours24); }

// An invalid stored value converts to tick zero, so the step starts from the earliest time.
void CSystemTime::IncDay(int days) { m_st = CTimeStamp(m_st).IncDay(days).GetSystemTime(); }
void CSystemTime::IncSec(int seconds) { m_st = CTimeStamp(m_st).IncSec(seconds).GetSystemTime(); }

unsigned int GetYearFromSystemTime(const SYSTEMTIME& st, bool fullYear) { return YearOf(st, fullYear); }
unsigned int GetHourFromSystemTime(const SYSTEMTIME& st, bool hours24) { return HourOf(st, hours24); }

CSystemTime ConvertUtcToLocal(const SYSTEMTIME& utc) {
  SYSTEMTIME local = calendar::PresetSystemTime();
  UtcToSystemLocal(utc, local);
  return CSystemTime(local);
}

CSystemTime ConvertLocalToUtc(const SYSTEMTIME& local) {
  SYSTEMTIME utc = calendar::PresetSystemTime();
  SystemLocalToUtc(local, utc);
  return CSystemTime(utc);
}

}  // namespace zorvplatform
