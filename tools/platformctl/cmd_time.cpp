// Time commands: time now, time parse, time local, time utc.
#include <cstdio>

#include "command.h"

namespace platformctl {
namespace {

using zorvplatform::CTimeStamp;

unsigned long long TicksOf(const CTimeStamp& t) {
  const FILETIME ft = t.GetFileTime();
  return (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

std::string FieldsText(const SYSTEMTIME& st) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03u", st.wYear, st.wMonth, st.wDay,
                st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
  return text;
}

int Now(const Args& args) {
  if (!args.empty()) return UsageError("time now", "takes no arguments");
  const CTimeStamp now(true);
  CString date, time;
  now.FormatDate(date);
  now.FormatTime(time, true, false, false);
  std::printf("ticks: %llu\nutc:   %s\nlocal: %s %s\n", TicksOf(now), Utf8(now.ToStringHr()).c_str(),
              Utf8(date).c_str(), Utf8(time).c_str());
  return kOk;
}

int Parse(const Args& args) {
  if (args.size() != 1) return UsageError("time parse", "expects one TEXT");
  const CTimeStamp t(Wide(args[0]).GetString());
  std::printf("ticks: %llu\ntext:  %s\n", TicksOf(t), Utf8(t.ToStringHr()).c_str());
  return kOk;
}

int Local(const Args& args) {
  if (args.size() != 1) return UsageError("time local", "expects one UTC TEXT");
  const CTimeStamp t(Wide(args[0]).GetString());
  std::printf("%s\n", FieldsText(zorvplatform::ConvertUtcToLocal(t.GetSystemTime())).c_str());
  return kOk;
}

int Utc(const Args& args) {
  if (args.size() != 1) return UsageError("time utc", "expects one local TEXT");
  // The text's fields are read as they stand, then taken as local time.
  const CTimeStamp t(Wide(args[0]).GetString());
  std::printf("%s\n", FieldsText(zorvplatform::ConvertLocalToUtc(t.GetSystemTime())).c_str());
  return kOk;
}

const Registration kNow({"time now", "", "print the current time: ticks, UTC text, local regional text",
                         Now});
const Registration kParse(
    {"time parse", "TEXT", "parse ISO-like UTC text; print its ticks and text", Parse,
     "  TEXT  Y-M-DTh:m:s.fraction, trailing fields optional, e.g. 2024-05-06T07:08:09.5\n"
     "\n"
     "Ticks are 100 ns units since 1601-01-01 UTC."});
const Registration kLocal({"time local", "TEXT", "convert an ISO UTC instant to the system zone's local time",
                           Local});
const Registration kUtc({"time utc", "TEXT", "convert an ISO local time of the system zone to UTC", Utc});

}  // namespace
}  // namespace platformctl
