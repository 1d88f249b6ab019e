// Library frame and common services: module and process facts, the library's
// exception and error text, GUID values, saturating number parsers, natural
// ordering and the string hash.
#pragma once

#include "libplatform/framework.h"

namespace zorvplatform {

// ---------------------------------------------------------------------------
// Module and process services. None of these throws.

// The library's own module handle (its load address), stored when it loads.
PLATFORM_API HINSTANCE GetInstance();
// True when both low bits of the handle are zero (an ordinary loaded module,
// and the null handle).
PLATFORM_API bool IsMappedImage(HINSTANCE module);
// False for null; otherwise !IsMappedImage(module).
PLATFORM_API bool HasLocalizedResources(HINSTANCE module);
// Loads string resource `id` of `module` into `text` (CString::LoadString);
// nonzero when found. The library's own module serves its file-error
// messages 101 to 115.
PLATFORM_API int LoadStringW(CString& text, HINSTANCE module, unsigned int id);
// Canonical folder of the host executable, ending in "/". Filled once
// (thread-safely) on first use; the pointer stays valid for the life of the
// process.
PLATFORM_API const WCHAR* GetAppDir();
// Bare file name of the host executable, without its folder. Filled once
// (thread-safely) on first use; the pointer stays valid for the life of the
// process.
PLATFORM_API const WCHAR* GetExeName();
// Folder of a loaded module, ending in "/"; the host executable's for null;
// empty for a handle that names no loaded module.
PLATFORM_API CString GetModuleDir(HINSTANCE module);
// Processors this process may run on.
PLATFORM_API unsigned int GetCpuCount();
// The system's identifier of this process.
PLATFORM_API unsigned long GetProcessID();
// The system's identifier of the calling thread.
PLATFORM_API unsigned long GetCurrentThreadIdentifier();
// ISO 3166 country code of the default locale ("DE" for de_DE.UTF-8); empty
// when the locale names no territory.
PLATFORM_API CString GetIso3166CountryName();
// Does nothing.
PLATFORM_API void SetProcessFileCreateMask();

// ---------------------------------------------------------------------------
// The library's exception: one int code.
//
// Which code means what is told by the member that threw, not by the value:
// only the monitor constructors (CDirectoryMonitor, CFileChangeMonitor,
// CFileChangeMonitorEx) throw system error codes (errno values on Linux,
// GetLastError() values on Windows). Everything else the library throws
// carries one of the library's own codes below, whatever system error lies
// behind it; so 11 from CIniFile is always the sharing timeout, never a
// system's "try again".
class PLATFORM_API CException {
 public:
  enum : int {
    // A default-constructed exception; nothing in the library throws it.
    noCode = -1,
    // Writing to a file failed (CIniFile::Save).
    writeFailed = -3,
    // A framework call was given an invalid parameter (swprintf_s, ...).
    invalidParameter = -4,
    // A file stayed held by another opener with conflicting sharing for the
    // whole wait (CIniFile::Load and Save by path); the file exception's
    // cause of a sharing violation, 11.
    sharingViolation = CFileException::sharingViolation,
    // A pure virtual function was called.
    pureVirtualCall = 6025,
  };

  // Throws a CException with `code`, the only way to make one.
  [[noreturn]] static void Throw(int code);
  // The code it was thrown with.
  int GetErrorCode() const { return m_code; }
  CException(const CException&) = default;
  CException& operator=(const CException& other) = default;
  CException& operator=(CException&& other) = default;

 private:
  explicit CException(int code = noCode) : m_code(code) {}
  int m_code;
};

// The system's message text for an error code (an errno value on Linux),
// without trailing white space, or "0x%08x" when the system has none. The
// pointer refers to a per-thread buffer of 512 units that the calling
// thread's next call overwrites; callers never free it.
PLATFORM_API const WCHAR* XlatErrorCode(unsigned int code);

// ---------------------------------------------------------------------------
// GUID value with the layout of GUID.
struct PLATFORM_API guid_t {
  // The fields of GUID, in its order.
  std::uint32_t Data1;
  std::uint16_t Data2;    // the second field, 16 bits
  std::uint16_t Data3;    // the third field, 16 bits
  std::uint8_t Data4[8];  // the last eight bytes, in text order

  // generate == false: the null value; true: a fresh random (version 4) UUID.
  guid_t(bool generate = false);  // NOLINT
  guid_t(const GUID& value);      // NOLINT
  guid_t(const guid_t& other) = default;
  guid_t& operator=(const guid_t& other) = default;

  // "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", lower case.
  CString ToString() const;
  // True for the null value (all 16 bytes zero).
  bool IsEmpty() const;
};
static_assert(sizeof(guid_t) == 16);
// Equal when all 16 bytes are.
PLATFORM_API bool operator==(const guid_t& a, const guid_t& b);

// FNV-1a (32-bit) over the UTF-16LE bytes of the text up to its first zero
// unit; "" gives 0x811C9DC5 and "abc" 0xAE1E997D.
PLATFORM_API unsigned int HashCString(const CString& text);

}  // namespace zorvplatform

// ---------------------------------------------------------------------------
// Saturating decimal parsers: leading white space, one sign ("+" only for the
// unsigned forms), digits 0-9 up to the first other character. Null or no
// digits give 0; values beyond the type's range saturate.
PLATFORM_API unsigned long long _ttoull(const WCHAR* text);  // at most 18446744073709551615
PLATFORM_API long long _ttoll(const WCHAR* text);            // -9223372036854775808 to 9223372036854775807
PLATFORM_API unsigned long _ttoul(const WCHAR* text);        // at most 4294967295
PLATFORM_API unsigned int _ttoui(const WCHAR* text);         // at most 4294967295

// Natural order, as a file browser sorts: runs of digits 0-9 compare by
// numeric value (leading zeros ignored) and before any other character; other
// characters compare without regard to case (the simple Unicode case
// mappings of every script) or accent (an accented letter sorts with its
// letter, sharp s as "ss", ae as "ae"), white space, punctuation and symbols
// before letters. Accents decide only between texts equal in all else, an
// unaccented letter first. Negative, zero or positive; the text ends at its
// first zero unit.
PLATFORM_API int _NaturalCompare(const CString& a, const CString& b);
