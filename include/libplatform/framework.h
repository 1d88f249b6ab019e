// The framework layer: the Windows-born base types of the interface.
//
// WCHAR is a UTF-16 code unit on every platform (char16_t on Linux, wchar_t
// on Windows), and wide literals are written _T("..."). CString, CFile and CFileException are the
// library's own small classes with the operations the library and its callers
// use; the platform records (SYSTEMTIME, FILETIME, TIME_ZONE_INFORMATION,
// GUID) keep their Windows field names and layouts.
//
// The C library's wide functions work on 32-bit wchar_t on Linux and must not
// be handed WCHAR text; the helpers at the end of this header take their place.
//
// On Windows the base types and records are the system's own (this header
// includes <windows.h>, as every program there does), so callers mix the
// library with system calls freely. Its macros apply alike to the library and
// its callers: CString::LoadString is LoadStringW there, as callers expect.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "libplatform/export.h"

// ---------------------------------------------------------------------------
// Base types

#if defined(_WIN32)
#include "libplatform/os/win32/system_types.h"
#define PLATFORM_WIDE_(x) L##x
#else
using WCHAR = char16_t;
#define PLATFORM_WIDE_(x) u##x
#endif
#ifndef _T
#define _T(x) PLATFORM_WIDE_(x)
#endif

namespace zorvplatform {
// Strings of WCHAR units: what CString stores and what library code uses
// for wide text of its own.
using WString = std::basic_string<WCHAR>;
using WStringView = std::basic_string_view<WCHAR>;  // a view of WCHAR units, as WString holds them

// The interface's char16_t forms. Where WCHAR is char16_t (Linux) the WCHAR
// functions serve both; where it is another 16-bit type (wchar_t on Windows)
// a char16_t form is an overload of its own, constrained by Char16Form, that
// passes its text on as WCHAR units.
template <class C>
concept Char16Form = std::is_same_v<C, char16_t> && !std::is_same_v<C, WCHAR>;
// The other way round: a WCHAR character where the interface takes a
// char16_t one (on Windows, _T('x') is a wchar_t).
template <class C>
concept WcharForm = std::is_same_v<C, WCHAR> && !std::is_same_v<C, char16_t>;
static_assert(sizeof(WCHAR) == sizeof(char16_t), "WCHAR must be a 16-bit unit");
// The same UTF-16 units seen as WCHAR text (no copy).
inline const WCHAR* AsWchar(const char16_t* text) { return reinterpret_cast<const WCHAR*>(text); }
inline WStringView AsWchar(std::u16string_view text) { return {AsWchar(text.data()), text.size()}; }
}  // namespace zorvplatform

namespace zorvplatform {
// An open file of the operating system, as CFile holds it: opaque to the
// library's callers and families (the system layer alone knows what it
// stands for). kNoFile holds no file.
enum class FileHandle : std::intptr_t {};
inline constexpr FileHandle kNoFile = static_cast<FileHandle>(-1);  // holds no file
}  // namespace zorvplatform

#if !defined(_WIN32)
using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = unsigned int;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// A module handle: the load address of a loaded module (an ELF object on
// Linux). Null stands for "no module" or, where the interface says so, the
// host executable.
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;  // a module handle (see above); null: no module, or the executable
using HMODULE = HINSTANCE;       // the same handle under its other name

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// ---------------------------------------------------------------------------
// Platform records, with the Windows field names and layouts.

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct TIME_ZONE_INFORMATION {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
};

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
#endif  // !_WIN32

static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4);
static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(sizeof(FILETIME) == 8);
static_assert(sizeof(TIME_ZONE_INFORMATION) == 172);
static_assert(sizeof(GUID) == 16);

// ---------------------------------------------------------------------------
// CString: a string of UTF-16 code units, always followed by a zero unit.
//
// Indexes and lengths are int, as in the interface. Out-of-range arguments
// are clamped (Left, Mid, Right, Insert, Find) rather than trusted. Copies
// are deep; moves are cheap.
class PLATFORM_API CString {
 public:
  CString() = default;
  // The text up to its terminator (null: empty); its first `length` units;
  // a character `repeat` times; a view's units. A length or repeat count
  // below 1 gives the empty text.
  CString(const WCHAR* text);  // NOLINT: implicit, as callers expect; null is empty
  CString(const WCHAR* text, int length);
  CString(WCHAR ch, int repeat = 1);
  explicit CString(zorvplatform::WStringView text);
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  // Replaces the content with `text` (null: empty) or one character.
  CString& operator=(const WCHAR* text);
  CString& operator=(WCHAR ch);

  // Appends text (null: nothing) or one character.
  CString& operator+=(const CString& text);
  CString& operator+=(const WCHAR* text);
  CString& operator+=(WCHAR ch);

  // Length in units, the terminator not counted.
  int GetLength() const { return static_cast<int>(data_.size()); }
  // True for the empty text.
  bool IsEmpty() const { return data_.empty(); }
  // Makes the text empty.
  void Empty() { data_.clear(); }
  // The zero-terminated units, valid until the text next changes.
  operator const WCHAR*() const { return data_.c_str(); }  // NOLINT
  // The zero-terminated units, as the conversion above gives them.
  const WCHAR* GetString() const { return data_.c_str(); }
  // The units as a view, valid until the text next changes.
  zorvplatform::WStringView View() const { return data_; }

  // The unit at `index` (0 outside the text); SetAt ignores an index outside it.
  WCHAR GetAt(int index) const;
  WCHAR operator[](int index) const { return GetAt(index); }  // GetAt(index)
  // Replaces the unit at `index`; an index outside the text is ignored.
  void SetAt(int index, WCHAR ch);

  // printf-style formatting of 16-bit text. Flags "-+ #0", width and
  // precision (each may be "*", at most 1048576), sizes hh, h, l (32 bits,
  // as on Windows), ll, L, j, t, z, I32, I64 and I, conversions d i u x X o
  // c s p n % (and e f g a for doubles, long double with L). %s takes 16-bit
  // text (a null pointer prints "(null)"), %hs UTF-8 text, %c a 16-bit
  // character, %p prints every hexadecimal digit of the pointer (uppercase),
  // %n takes its pointer and writes nothing. A larger width or precision is
  // an invalid parameter: CException(-4) is thrown and the string keeps its
  // content. An unknown conversion is copied as it stands.
  void Format(const WCHAR* format, ...);
  // As Format, appending to the text instead of replacing it.
  void AppendFormat(const WCHAR* format, ...);
  // As Format, with the arguments in a va_list.
  void FormatV(const WCHAR* format, va_list args);
  // As AppendFormat, with the arguments in a va_list.
  void AppendFormatV(const WCHAR* format, va_list args);

  // Loads string resource `id` of `module`; nonzero when it was found.
  BOOL LoadString(HINSTANCE module, UINT id);

  // Index of the first occurrence at or after `start`; -1 when there is none.
  int Find(WCHAR ch, int start = 0) const;
  int Find(const WCHAR* text, int start = 0) const;
  // Index of the first unit that is in `set`; -1 when there is none.
  int FindOneOf(const WCHAR* set) const;
  // Index of the last occurrence of `ch`; -1 when there is none.
  int ReverseFind(WCHAR ch) const;

  // The first `count` units, clamped to the text.
  CString Left(int count) const;
  // The units from `start` on (`count` of them when given), clamped to the
  // text.
  CString Mid(int start) const;
  CString Mid(int start, int count) const;
  // The last `count` units, clamped to the text.
  CString Right(int count) const;

  // Replaces every occurrence; returns how many were replaced.
  int Replace(WCHAR from, WCHAR to);
  int Replace(const WCHAR* from, const WCHAR* to);
  // Removes every `ch`; returns how many were removed.
  int Remove(WCHAR ch);
  // Inserts at `index` (clamped to the text); returns the new length.
  int Insert(int index, WCHAR ch);
  int Insert(int index, const WCHAR* text);
  // Removes `count` units at `index`; returns the new length.
  int Delete(int index, int count = 1);

  // Removes white space (IsWhiteSpace's set) from both ends; returns *this.
  CString& Trim();
  CString& TrimLeft();           // removes leading white space; returns *this
  CString& TrimRight();          // removes trailing white space; returns *this
  CString& TrimRight(WCHAR ch);  // removes every trailing `ch`; returns *this
  CString& TrimLeft(WCHAR ch);   // removes every leading `ch`; returns *this

  CString& MakeLower();  // A-Z only, as the C library's default locale folds
  CString& MakeUpper();  // a-z only

  // Ordinal comparison by code unit: negative, zero or positive.
  int Compare(const WCHAR* text) const;
  // Compares after folding A-Z to a-z (only those fold, so "_" sorts before
  // letters), as the C library's case-insensitive wide comparison does in the
  // default locale.
  int CompareNoCase(const WCHAR* text) const;

  // Direct buffer access: the units, with room for at least `minLength` of
  // them (the text grows with zero units to that length; ReleaseBuffer cuts
  // it again). Valid until the text next changes.
  WCHAR* GetBuffer(int minLength = 0);
  // Direct buffer access: room for `length` units (plus the terminator), and
  // the length set to `length`.
  WCHAR* GetBufferSetLength(int length);
  // Ends direct access: -1 takes the length up to the first zero unit, n
  // sets it to n.
  void ReleaseBuffer(int newLength = -1);

  // Ordinal equality and order by code unit.
  friend bool operator==(const CString& a, const CString& b) { return a.data_ == b.data_; }
  friend bool operator==(const CString& a, const WCHAR* b) { return a.Compare(b) == 0; }
  friend bool operator<(const CString& a, const CString& b) { return a.data_ < b.data_; }  // ordinal order

 private:
  zorvplatform::WString data_;
};

// Concatenation of texts and characters (a null text counts as empty).
PLATFORM_API CString operator+(const CString& a, const CString& b);
PLATFORM_API CString operator+(const CString& a, const WCHAR* b);
PLATFORM_API CString operator+(const WCHAR* a, const CString& b);
PLATFORM_API CString operator+(const CString& a, WCHAR b);
PLATFORM_API CString operator+(WCHAR a, const CString& b);

// ---------------------------------------------------------------------------
// CFileException: the file object's exception, thrown as a pointer to a heap
// object (`throw new CFileException(...)`) and released with Delete().
class PLATFORM_API CFileException {
 public:
  enum {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };

  // An exception with a cause (the enum above), the system error code and
  // the file's name.
  explicit CFileException(int cause = none, LONG osError = -1, const WCHAR* fileName = nullptr);
  virtual ~CFileException() = default;

  // Releases an exception raised as a heap object.
  void Delete() { delete this; }

  // The cause code for a system error code (an errno value on Linux).
  static int OsErrorToException(LONG osError);
  // Throws a new CFileException with that cause, the code and the name.
  [[noreturn]] static void ThrowOsError(LONG osError, const WCHAR* fileName = nullptr);

  int m_cause;            // the cause: one of the enum above
  LONG m_lOsError;        // the system error code (an errno value on Linux), -1 when none
  CString m_strFileName;  // the file's name, as the caller gave it
};

// ---------------------------------------------------------------------------
// CFile: a binary file over a file of the operating system.
//
// Linux: share modes are emulated among the library's users with flock: a
// reader that denies writing takes a shared lock; an exclusive open, or any
// open for writing, takes an exclusive lock; a lock that cannot be had at
// once fails the open with cause sharingViolation. Descriptors are
// close-on-exec.
// Read/Write/Seek/GetLength/SetLength are virtual so that derived objects (an
// in-memory file, for instance) can stand in wherever a CFile is taken.
class PLATFORM_API CFile {
 public:
  // Open flags: one mode, one share mode, and any of the others.
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  // Where Seek counts from.
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
  // m_hFile of a file that is not open.
  static constexpr zorvplatform::FileHandle hFileNull = zorvplatform::kNoFile;

  CFile() = default;
  // Opens `path`; throws CFileException* when it cannot.
  CFile(const WCHAR* path, UINT flags);
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  virtual ~CFile();

  // Returns FALSE on failure and, when `error` is given, fills its cause,
  // system error code and file name.
  virtual BOOL Open(const WCHAR* path, UINT flags, CFileException* error = nullptr);
  // Reads up to `count` bytes; fewer only at the end of the file.
  virtual UINT Read(void* buffer, UINT count);
  // Writes all `count` bytes or throws CFileException*.
  virtual void Write(const void* buffer, UINT count);
  // Moves the position `offset` bytes from `from` (a SeekPosition) and
  // returns it; throws CFileException* when it cannot.
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  // The position in bytes; throws CFileException* on a system error.
  virtual ULONGLONG GetPosition() const;
  // The file's length in bytes; throws CFileException* on a system error.
  virtual ULONGLONG GetLength() const;
  // Truncates or extends the file and moves the position to the new end.
  virtual void SetLength(ULONGLONG length);
  // Writes the file's data through to the disk (nothing when it is not
  // open); throws CFileException* when that fails.
  virtual void Flush();
  // Closes the file (nothing when it is not open); throws CFileException*
  // when closing reports an error.
  virtual void Close();
  // Closes without throwing.
  virtual void Abort();

  // Seek(0, begin).
  void SeekToBegin() { Seek(0, begin); }
  // Seek(0, end), returning the length.
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  // The path the file was opened with.
  const CString& GetFilePath() const { return m_strFileName; }

  // Deletes a file; throws CFileException* when it cannot.
  static void Remove(const WCHAR* path);
  // Renames a file; throws CFileException* when it cannot.
  static void Rename(const WCHAR* oldPath, const WCHAR* newPath);

  // The open file, or hFileNull.
  zorvplatform::FileHandle m_hFile = hFileNull;

 protected:
  CString m_strFileName;  // the path the file was opened with
};

// ---------------------------------------------------------------------------
// 16-bit text helpers (the library's own character classes, identical on
// every platform).
namespace zorvplatform {

// Length of a zero-terminated 16-bit text; 0 for null.
PLATFORM_API std::size_t TextLength(const WCHAR* text);
// White space as the Windows C runtime classes it: U+0009-U+000D, U+0020,
// U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
PLATFORM_API bool IsWhiteSpace(WCHAR ch);
// 0 to 9 only.
constexpr bool IsDigit(WCHAR ch) { return ch >= _T('0') && ch <= _T('9'); }
// A-Z fold to a-z; nothing else changes.
constexpr WCHAR FoldAscii(WCHAR ch) { return (ch >= _T('A') && ch <= _T('Z')) ? WCHAR(ch + 32) : ch; }

// Bounded formatting into a caller's buffer of `count` units. A null buffer,
// a zero count or a result that does not fit (terminator included) is
// reported through the library's invalid-parameter handler, which throws
// CException(-4); the buffer then holds empty text when it has room for it.
// Returns the number of units written without the terminator.
PLATFORM_API int swprintf_s(WCHAR* buffer, std::size_t count, const WCHAR* format, ...);
// As swprintf_s, with the arguments in a va_list.
PLATFORM_API int vswprintf_s(WCHAR* buffer, std::size_t count, const WCHAR* format, va_list args);

// UTF-8 to UTF-16 for names that cross the system boundary, losslessly: a
// byte that is not part of valid UTF-8 becomes U+DC80 + (byte - 0x80).
PLATFORM_API CString NameFromUtf8(std::string_view bytes);
// UTF-16 to UTF-8 for names that cross the system boundary: the inverse of
// NameFromUtf8, so U+DC80 ... U+DCFF turn back into the bytes they stand for.
PLATFORM_API std::string NameToUtf8(zorvplatform::WStringView text);

}  // namespace zorvplatform
