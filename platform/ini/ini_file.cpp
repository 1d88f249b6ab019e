// CIniFile: the model, its text form and the value operations.
#include <string>

#include "platform/ini/ini_model.h"

using zorvplatform::ini_detail::KeyMap;
using zorvplatform::ini_detail::SectionMap;
using zorvplatform::ini_detail::ViewOf;

// The section map is owned through a raw pointer: allocated here, copied in full by the copy
// constructor and freed by the destructor.
CIniFile::CIniFile() : m_modified(false), m_sections(new SectionMap) {}

CIniFile::CIniFile(const CIniFile& other)
    : m_modified(other.m_modified), m_sections(new SectionMap(*other.m_sections)) {}

CIniFile::~CIniFile() { delete m_sections; }

// Assignment copies the other model's sections into this object's own map, so m_sections keeps its
// allocation; the guard skips the copy when an object is assigned to itself.
CIniFile& CIniFile::operator=(const CIniFile& other) {
  if (this != &other) {
    m_sections->sections = other.m_sections->sections;
    m_modified = other.m_modified;
  }
  return *this;
}

// Empties the model and clears the modified flag.
void CIniFile::Reset() {
  m_sections->sections.clear();
  m_modified = false;
}

// The model is emptied first, so on a parse failure it keeps whatever ParseText stored before it
// stopped, and the modified flag stays as ParseText left it; only a full parse clears the flag.
bool CIniFile::FromText(const WCHAR* text) {
  Reset();
  auto view = ViewOf(text);
  if (!zorvplatform::ini_detail::ParseText(*m_sections, m_modified, view.data(), view.data() + view.size()))
    return false;
  m_modified = false;
  return true;
}

// Appends to what text already holds rather than replacing it: the old content is copied into out,
// AppendText adds the model after it, and the result is assigned back.
void CIniFile::ToText(CString& text) const {
  zorvplatform::WString out(text.View());
  zorvplatform::ini_detail::AppendText(*m_sections, out);
  text = CString(zorvplatform::WStringView(out));
}

bool CIniFile::HasTextForm() const { return zorvplatform::ini_detail::HasTextForm(*m_sections); }

// Returns true without touching the model or the flag when nothing would change: the key already
// holds an equal value, or value is null and the section or key is absent. Otherwise FindOrInsert
// creates the section if needed, StoreValue stores the value and the model is marked modified; any
// exception gives false and leaves the flag unchanged.
bool CIniFile::WriteValue(const WCHAR* section, const WCHAR* key, const WCHAR* value) {
  try {
    auto& sections = m_sections->sections;
    auto sectionName = ViewOf(section);
    auto keyName = ViewOf(key);
    auto found = sections.find(sectionName);
    if (found != sections.end()) {
      auto k = found->second.find(keyName);
      if (k != found->second.end() && k->second.View() == ViewOf(value)) return true;
      if (value == nullptr && k == found->second.end()) return true;
    } else if (value == nullptr) {
      return true;
    }
    bool inserted;
    auto it = zorvplatform::ini_detail::FindOrInsert(sections, sectionName, inserted);
    zorvplatform::ini_detail::StoreValue(it->second, keyName, ViewOf(value));
    m_modified = true;
    return true;
  } catch (...) {
    return false;
  }
}

// Walks the sections in the map's order, calling sectionCallback for each section before
// valueCallback for each of its keys.
void CIniFile::Iterate(std::function<void(const CString&)> sectionCallback,
                       std::function<void(const CString&, const CString&)> valueCallback) const {
  for (const auto& [name, keys] : m_sections->sections) {
    sectionCallback(name);
    for (const auto& [key, value] : keys) valueCallback(key, value);
  }
}

// On a missing section or key, value is left as it was and false is returned.
bool CIniFile::ReadValue(const WCHAR* section, const WCHAR* key, CString& value) const {
  try {
    auto found = m_sections->sections.find(ViewOf(section));
    if (found == m_sections->sections.end()) return false;
    auto k = found->second.find(ViewOf(key));
    if (k == found->second.end()) return false;
    value = k->second;
    return true;
  } catch (...) {
    return false;
  }
}

// A null section clears the whole model and a null key removes the whole section; a key that is
// not there still returns true and marks the model modified. Only a missing section gives false.
bool CIniFile::RemoveValue(const WCHAR* section, const WCHAR* key) {
  try {
    auto& sections = m_sections->sections;
    if (section == nullptr) {
      sections.clear();
      m_modified = true;
      return true;
    }
    auto found = sections.find(ViewOf(section));
    if (found == sections.end()) return false;
    if (key == nullptr) {
      sections.erase(found);
    } else {
      auto k = found->second.find(ViewOf(key));
      if (k != found->second.end()) found->second.erase(k);
    }
    m_modified = true;
    return true;
  } catch (...) {
    return false;
  }
}

// The list holds pointers to the names stored in the map, not copies, in the map's order.
void CIniFile::QuerySections(std::vector<const WCHAR*>& sections) const {
  sections.clear();
  for (const auto& entry : m_sections->sections) sections.push_back(entry.first.GetString());
}

// An unknown section leaves keys empty.
void CIniFile::QueryKeys(const WCHAR* section, std::vector<const WCHAR*>& keys) const {
  keys.clear();
  auto found = m_sections->sections.find(ViewOf(section));
  if (found == m_sections->sections.end()) return;
  for (const auto& entry : found->second) keys.push_back(entry.first.GetString());
}

bool CIniFile::HasSection(const WCHAR* section) const {
  return m_sections->sections.find(ViewOf(section)) != m_sections->sections.end();
}

unsigned int CIniFile::_GetSectionCount() const {
  return static_cast<unsigned int>(m_sections->sections.size());
}

// Zero covers a missing section, a section with no keys and an exception alike.
unsigned int CIniFile::_GetSectionSize(const WCHAR* section) const {
  try {
    auto found = m_sections->sections.find(ViewOf(section));
    return found == m_sections->sections.end() ? 0 : static_cast<unsigned int>(found->second.size());
  } catch (...) {
    return 0;
  }
}
