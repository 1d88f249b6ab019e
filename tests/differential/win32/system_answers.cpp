// The platform's answers for the differential check: the Windows calls the
// Linux build stands in for.
#include <windows.h>
// After <windows.h>, which they need.
#include <oleauto.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/differential/differential.h"
#include "tests/support/test_support.h"

namespace differential {

namespace {

using testsupport::U8;
using testsupport::W;

// Keys and signs are built exactly as on the library side, so the two files pair up case by case.
std::string Key(const char* family, const std::string& input) { return std::string(family) + "\t" + input; }

std::string Sign(int v) { return v < 0 ? "<" : v > 0 ? ">" : "="; }

// One string of a version record, looked up as callers of the platform do:
// the first translation the record lists, else US English with Unicode.
std::string VersionString(const std::vector<unsigned char>& block, const wchar_t* name) {
  wchar_t table[16] = L"040904b0";
  WORD* translation = nullptr;
  UINT size = 0;
  // The translation entry holds two 16-bit values, and at least 4 bytes are needed to read both;
  // otherwise the default table stays. For example, 0x0407 and 0x04B0 format as 040704b0, in lower
  // case like the fixtures' table names.
  if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                     &size) &&
      size >= 4)
    std::swprintf(table, 16, L"%04x%04x", translation[0], translation[1]);
  std::wstring query = std::wstring(L"\\StringFileInfo\\") + table + L"\\" + name;
  wchar_t* value = nullptr;
  // A missing string and an empty value both give an empty answer.
  if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &size) ||
      value == nullptr)
    return "";
  return U8(CString(value));
}

}  // namespace

// why is never set: there is always a platform to ask here, and the function returns true.
bool SystemAnswers(const Vectors& v, const std::string& dir, Answers& a, std::string&) {
  // StrCmpLogicalW is the system's natural order, which the library side computes with its own
  // Compare.
  for (const auto& [x, y] : v.natural) a[Key("natural", U8(x) + " | " + U8(y))] = Sign(StrCmpLogicalW(x, y));
  for (const SYSTEMTIME& st : v.to_ticks) {
    FILETIME ft{};
    // A successful conversion of the 1601 epoch gives zero ticks, which the library side writes
    // the same way.
    a[Key("time-to-ticks", Text(st))] = SystemTimeToFileTime(&st, &ft)
                                            ? Hex((std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime)
                                            : "invalid";
  }
  for (std::uint64_t ticks : v.from_ticks) {
    FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME st{};
    a[Key("ticks-to-time", Hex(ticks))] = FileTimeToSystemTime(&ft, &st) ? Text(st) : "invalid";
  }
  for (const SYSTEMTIME& st : v.to_ole) {
    // SystemTimeToVariantTime takes a non-const pointer, so the const input is copied first.
    SYSTEMTIME copy = st;
    double ole = 0;
    a[Key("time-to-ole", Text(st))] = SystemTimeToVariantTime(&copy, &ole) ? Text(ole) : "invalid";
  }
  for (double ole : v.from_ole) {
    SYSTEMTIME st{};
    a[Key("ole-to-time", Text(ole))] = VariantTimeToSystemTime(ole, &st) ? Text(st) : "invalid";
  }
  for (const ZoneCase& z : v.zones) {
    SYSTEMTIME out{};
    BOOL ok = z.to_local ? SystemTimeToTzSpecificLocalTime(&z.info, &z.time, &out)
                         : TzSpecificLocalTimeToSystemTime(&z.info, &z.time, &out);
    a[Key(z.to_local ? "zone-to-local" : "zone-to-utc", z.zone + " " + Text(z.time))] =
        ok ? Text(out) : "fail";
  }
  for (WCHAR u : v.units) {
    const wchar_t space[] = {u, L'7', 0};
    const wchar_t digit[] = {L'1', u, 0};
    // Base 10 and no end pointer: the same white-space and digit probes the library side makes
    // with _ttoll.
    a[Key("parse-space", Hex(u))] = std::to_string(_wcstoi64(space, nullptr, 10));
    a[Key("parse-digit", Hex(u))] = std::to_string(_wcstoi64(digit, nullptr, 10));
  }
  for (const VersionCase& c : v.versions) {
    CString path = W(dir + "/" + c.name);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    std::vector<unsigned char> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixed_size = 0;
    std::string numbers = "none";
    // Any failed step, including a size of zero for a file without a version record, leaves
    // numbers as none. The block is then emptied so that all three strings answer empty.
    if (size != 0 && GetFileVersionInfoW(path, 0, size, block.data()) &&
        VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_size) &&
        fixed != nullptr) {
      char text[64];
      // The last word of the product version is not printed, which matches the seven numbers on
      // the library side.
      std::snprintf(text, sizeof text, "%u.%u.%u.%u %u.%u.%u", unsigned{HIWORD(fixed->dwFileVersionMS)},
                    unsigned{LOWORD(fixed->dwFileVersionMS)}, unsigned{HIWORD(fixed->dwFileVersionLS)},
                    unsigned{LOWORD(fixed->dwFileVersionLS)}, unsigned{HIWORD(fixed->dwProductVersionMS)},
                    unsigned{LOWORD(fixed->dwProductVersionMS)}, unsigned{HIWORD(fixed->dwProductVersionLS)});
      numbers = text;
    } else {
      block.clear();
    }
    a[Key("version", c.name + " numbers")] = numbers;
    for (const wchar_t* name : {L"FileDescription", L"CompanyName", L"ProductName"})
      a[Key("version", c.name + " " + U8(CString(name)))] = block.empty() ? "" : VersionString(block, name);
  }
  return true;
}

}  // namespace differential
