// CIniFile: an in-memory model of an INI file, its text form, and loading and
// saving files.
//
// Sections and the keys of each section are held sorted and matched without
// regard to case (CString::CompareNoCase: only A-Z fold). A name keeps the
// spelling it was first stored with. A section read from a header line holds
// a key with the empty name (and an empty value) that marks it as declared;
// listings report it, the text writer leaves it out. Comments, blank lines and
// line order are not kept.
//
// Threading: no member takes a lock; use one object from one thread at a
// time (the const members Save and ClearModified write the modified flag).
#pragma once

#include <functional>
#include <vector>

#include "libplatform/core.h"

namespace zorvplatform::ini_detail {
struct SectionMap;
}

// The model of one INI file: sorted sections of keys matched without regard
// to case; the rules of names, threading and the text are in the description
// of ini.h.
class PLATFORM_API CIniFile {
 public:
  CIniFile();
  // A deep copy, as operator= makes.
  CIniFile(const CIniFile& other);
  ~CIniFile();
  // Discards this model and takes independent copies of other's sections,
  // keys, values, spellings and modified flag.
  CIniFile& operator=(const CIniFile& other);

  // Removes every section; the modified flag becomes false.
  void Reset();

  // ---- model and text

  // Parses zero-terminated INI text (which must not be null). Lines end at
  // LF; every CR is dropped. "[name]" declares a section, "key = value"
  // stores a value (both trimmed), lines starting with ";" or "#" and blank
  // lines are skipped, value lines before the first header are ignored. A
  // malformed line (a header without "]", with text after "]" or with an
  // empty name, or a value line without "=") ends the parse with false,
  // leaving what the lines before it stored. On success the modified flag
  // is cleared.
  bool FromText(const WCHAR* text);
  // Appends the model's text to `text`: per section a line end first when
  // `text` is not empty, then "[name]" and one "key = value" line per key
  // (the empty-named key is left out); a final line end when `text` is not
  // empty. Lines end in CR LF.
  void ToText(CString& text) const;
  // True when the text of this model reads back as the same names and
  // values. False when a section name is empty or holds "]", a key has
  // leading or trailing white space, holds "=", or starts with ";", "#" or
  // "[", a value has leading or trailing white space, any name or value holds
  // a line break (CR or LF), or a section's empty-named key holds a value.
  // The Save members refuse such a model.
  bool HasTextForm() const;

  // Stores `value` under section/key, creating either with the spelling
  // given when missing; an existing name keeps its first spelling. Storing
  // the value already held changes nothing; a null value never creates
  // anything and empties an existing key. Null names are the empty name.
  // Sets the modified flag when something changed. False only when memory
  // runs out.
  bool WriteValue(const WCHAR* section, const WCHAR* key, const WCHAR* value);
  // Calls sectionCallback(name) for each section in order, then
  // valueCallback(key, value) for each of its keys, the empty-named key
  // included. An empty callback throws std::bad_function_call when it is
  // due; exceptions of the callbacks reach the caller. The callbacks must
  // not change the model.
  void Iterate(std::function<void(const CString&)> sectionCallback,
               std::function<void(const CString&, const CString&)> valueCallback) const;

  // Whether a change was made since the model was read, saved by path or
  // cleared.
  bool IsModified() const { return m_modified; }
  // Clears the modified flag; the model itself is unchanged.
  void ClearModified() const { m_modified = false; }

  // ---- value operations

  // Copies the value of section/key into `value` and returns true; false
  // (and `value` untouched) when either is missing. Null names are the
  // empty name, so a null key finds a declared section's marker.
  bool ReadValue(const WCHAR* section, const WCHAR* key, CString& value) const;
  // A null section removes every section; a null key removes the section;
  // otherwise the key is removed (the section stays, even when empty). True
  // and the modified flag set in each case, also when the key was missing;
  // false when the named section does not exist.
  bool RemoveValue(const WCHAR* section, const WCHAR* key);
  // Replaces the vector's content with pointers to the section names, in
  // order. The pointers are the model's own storage: valid until that name is
  // removed, or the model is reset, refilled, assigned to or destroyed.
  // WriteValue never invalidates them.
  void QuerySections(std::vector<const WCHAR*>& sections) const;
  // Replaces the vector's content with pointers to the key names of one
  // section, in order, the empty-named key included; nothing for a missing
  // section. The pointers live as those of QuerySections do.
  void QueryKeys(const WCHAR* section, std::vector<const WCHAR*>& keys) const;
  // True when the model holds the section (matched without regard to A-Z
  // case; null is the empty name).
  bool HasSection(const WCHAR* section) const;

  // ---- files
  //
  // Files are read as UTF-8 (with or without EF BB BF; text that is not
  // well-formed UTF-8 keeps its ASCII bytes and turns every other byte into
  // "?") or UTF-16LE (with FF FE, or without when the second byte is zero),
  // up to the first zero character. Big-endian UTF-16 (FE FF) is refused.
  // Files are written as FF FE and UTF-16LE text.
  //
  // Opening by path retries every 10 ms while another user of the library
  // holds the file with conflicting sharing (Load reads with others reading;
  // Save is exclusive) and throws CException(11) after 10 seconds.

  // Loads an open file's whole content and seeks it back to its start.
  // False, with the model untouched, for big-endian UTF-16, a file of 4 GiB
  // or more, or a read that delivers less than the file's length; false
  // with the partial model of FromText for text that does not parse. Other
  // CFileException* of the file pass through.
  bool Load(CFile& file);
  // False, with the model untouched, when the file cannot be opened or read.
  bool Load(const WCHAR* path);
  // Replaces an open file's content with this model's text. False, writing
  // nothing, when !HasTextForm(). A write failure throws CException(-3). The
  // modified flag is not changed.
  bool Save(CFile& file) const;
  // Brings the file at `path` to this model's content and clears the
  // modified flag. A file that already holds the same names and values is
  // not written (its bytes and time stamps stay); when only the spelling of
  // names differs the file keeps its own. A new content goes to a temporary
  // file in the same folder, which is flushed and renamed over the file
  // (keeping its owner, group and permission bits; where it cannot, the
  // file is rewritten in place, room reserved first), so the file always
  // holds the old or the new content; a new file appears complete. False,
  // with nothing changed, when the file cannot be opened, created or read,
  // does not load, or when it would have to write a model without a text
  // form (!HasTextForm(); a file that already holds the model is left alone
  // and reports success); CException(-3) when writing
  // fails: the old content stays, unless the folder could not be flushed
  // after the new file took its place (the new content is visible then).
  bool Save(const WCHAR* path) const;

 private:
  unsigned int _GetSectionCount() const;
  unsigned int _GetSectionSize(const WCHAR* section) const;
  // Which content Save(path) writes over a file holding `current` (which it
  // may change); null when the file already holds this model.
  const zorvplatform::ini_detail::SectionMap* ChooseContent(CIniFile& current) const;

  mutable bool m_modified;
  zorvplatform::ini_detail::SectionMap* m_sections;
};
