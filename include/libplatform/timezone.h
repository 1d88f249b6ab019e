// The time-zone catalogue CTimeZone and conversion with an explicit zone.
#pragma once

#include <vector>

#include "libplatform/core.h"

// A snapshot of the system's time zones, taken when the object is built.
//
// On Linux the zones are those of the IANA database ($TZDIR, else
// /usr/share/zoneinfo; the zones its tzdata.zi names, else those of its
// zone tables). A zone's key is its IANA name ("Europe/Berlin"); its rule
// record comes from the rule string at the end of its TZif file. A file that
// cannot be read, or that is malformed, drops that zone. Its display name has
// the registry's shape: the standard offset, then the zone's English name
// and exemplar city from the Unicode CLDR data ("(UTC+01:00) Central
// European Time (Berlin)"; generated into the library, see
// tools/unicode/gen_zone_names.py), or its key when CLDR has no name for it.
// The current zone key names the system zone (TZ, else /etc/localtime),
// empty when no entry matches. On Windows zones, keys, display names and
// the current zone are the registry's.
//
// Link names: every member that takes a key also takes a link name of the
// IANA database ("US/Eastern", "Europe/Kiev", "GMT"). On Linux these are the
// links of the zone data's tzdata.zi; on Windows the IANA names CLDR lists,
// and their CLDR aliases, reach the registry key (below). Links are not
// separate zones: a zone found through a link reports the zone's own key,
// never the link (GetTimeZoneIanaKey("US/Eastern") gives "America/New_York"
// on Linux; GetTimeZones and GetTimeZoneName give catalogue keys only, and
// with TZ=US/Eastern the current zone key is "America/New_York").
//
// Keys travel between platforms: every member that takes a key also takes
// the zone's key in the other platform's form (on Linux a Windows zone name
// such as "W. Europe Standard Time", on Windows an IANA name), as the Unicode
// CLDR windowsZones data pairs them: a Windows name stands for the IANA zone
// of its territory "001" entry, an IANA name for the Windows zone whose entry
// lists it (or a name that is an alias of it). GetTimeZoneIanaKey and
// GetTimeZoneWindowsKey give each zone's key in either form.
//
// Keys and link names are compared exactly (case-sensitive), as the
// catalogue has always compared them; display names ignoring case.
// Construction never throws except for memory exhaustion. Copies are deep.
// The const members may be called from several threads at once; assignment
// needs the caller's lock.
class PLATFORM_API CTimeZone {
 public:
  // Takes the snapshot; copies and assignment copy it deeply.
  CTimeZone();
  CTimeZone(const CTimeZone& other);
  // Replaces the snapshot with a deep copy of `other`'s.
  CTimeZone& operator=(const CTimeZone& other);
  ~CTimeZone();

  // Appends every key in ascending ordinal order (nothing is cleared) and
  // sets `current` to the current zone key. True when `names` is not empty.
  bool GetTimeZones(std::vector<CString>& names, CString& current) const;
  // Empties `display`, then sets it to the display name of `key`. True when
  // `display` is not empty.
  bool GetTimeZoneDisplayName(const WCHAR* key, CString& display) const;
  // Empties `key`, then sets it to the first key (in key order) whose display
  // name equals `display` ignoring case. True when `key` is not empty.
  bool GetTimeZoneName(const WCHAR* display, CString& key) const;
  // Zeroes `info`, then fills Bias, StandardDate, StandardBias, DaylightDate
  // and DaylightBias of `key` (the names stay empty). False for an unknown key.
  bool GetTimeZoneInfo(const WCHAR* key, TIME_ZONE_INFORMATION& info) const;
  // Sets `supportsDst` to whether `key` observes daylight saving (its
  // StandardDate month is not 0). False, leaving it unchanged, for an
  // unknown key.
  bool GetTimeZoneSupportsDST(const WCHAR* key, bool& supportsDst) const;

  // Sets `version` to the release of the zone data the snapshot was read
  // from: on Linux the version line of tzdata.zi ("2025b"), on Windows the
  // registry's "TzVersion" value (a number, in hexadecimal: "0x07e90200").
  // Empty, and false, when the data does not say (no tzdata.zi; no value,
  // as under Wine).
  bool GetTimeZoneDataVersion(CString& version) const;

  // Empties `ianaKey`, then sets it to the zone's key as an IANA name. True
  // when it is not empty: false for an unknown key and for a zone that has no
  // IANA name (the catalogue's own keys are always there).
  bool GetTimeZoneIanaKey(const WCHAR* key, CString& ianaKey) const;
  // Empties `windowsKey`, then sets it to the zone's key as a Windows zone
  // name. True when it is not empty: false for an unknown key and for a zone
  // that has no Windows name (the catalogue's own keys are always there).
  bool GetTimeZoneWindowsKey(const WCHAR* key, CString& windowsKey) const;

  // Converts `time` in place from the local time of `key` to UTC; with
  // `useDst` false the daylight bias is taken as 0. False, leaving `time`
  // unchanged, for an unknown key or a failed conversion (as
  // TzSpecificLocalTimeToSystemTime fails).
  bool ConvertLocalTimeToUTC(SYSTEMTIME& time, const WCHAR* key, bool useDst) const;
  // Converts `time` in place from UTC to the local time of `key`; with
  // `useDst` false the daylight bias is taken as 0. False, leaving `time`
  // unchanged, for an unknown key or a failed conversion (as
  // SystemTimeToTzSpecificLocalTime fails).
  bool ConvertUTCTimeToLocal(SYSTEMTIME& time, const WCHAR* key, bool useDst) const;

  // UTC to local time and back with an explicit zone record, following the
  // platform's rules: the year's two transitions from the record's
  // day-of-week-in-month rules (or absolute dates when wYear is not 0), a
  // daylight period that may span the new year, and local times inside the
  // hour that a change skips or repeats taken as daylight time. A null zone
  // means the system zone. Non-zero on success; 0 (leaving the output alone)
  // for a null or invalid time, a malformed record, or a result outside the
  // years 1601 to 30827.
  static int SystemTimeToTzSpecificLocalTime(TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* utc,
                                             SYSTEMTIME* local);
  // Local time of `zone` to UTC, by the rules of
  // SystemTimeToTzSpecificLocalTime. Non-zero on success; 0, leaving `utc`
  // alone, on the same failures.
  static int TzSpecificLocalTimeToSystemTime(TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* local,
                                             SYSTEMTIME* utc);

 private:
  struct Impl;
  Impl* impl_;
};
