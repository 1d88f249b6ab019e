// INI commands: ini get, set, remove, list, dump.
//
// Exit codes: 0 done, 1 the file cannot be read or written, 2 bad
// arguments, 3 the section or key is not there.
#include <cstdio>
#include <functional>

#include "command.h"

namespace platformctl {
namespace {

constexpr int kNotFound = 3;

// Runs `body`, turning the library's exceptions into a message and kFailure.
int Guarded(const char* name, const std::string& file, const std::function<int()>& body) {
  // body's own return value passes through; a library exception becomes a message on stderr and
  // kFailure (1).
  try {
    return body();
  } catch (const zorvplatform::CException& e) {
    if (e.GetErrorCode() == zorvplatform::CException::sharingViolation)
      std::fprintf(stderr, "platformctl %s: %s: in use by another program (waited 10 seconds)\n", name,
                   file.c_str());
    else if (e.GetErrorCode() == zorvplatform::CException::writeFailed)
      std::fprintf(stderr, "platformctl %s: %s: cannot write it: %s\n", name, file.c_str(),
                   LibraryCodeText(e.GetErrorCode()).c_str());
    else
      std::fprintf(stderr, "platformctl %s: %s: failed: %s\n", name, file.c_str(),
                   LibraryCodeText(e.GetErrorCode()).c_str());
  } catch (CFileException* e) {
    // CFileException arrives as a pointer; it is used for the message and then Delete is called on
    // it.
    std::fprintf(stderr, "platformctl %s: %s: %s\n", name, file.c_str(),
                 Utf8(zorvplatform::XlatErrorCode(e->m_lOsError)).c_str());
    e->Delete();
  }
  return kFailure;
}

// A file that did not load: why, in words.
int CannotRead(const char* name, const std::string& file) {
  // When WhyCannotOpen finds nothing wrong, the file could be opened, so the load must have failed
  // on its content; the first two bytes are then checked for FE FF.
  std::string why = WhyCannotOpen(file, false);
  if (why.empty()) {
    CFile probe;
    unsigned char start[2] = {};
    // A file shorter than two bytes, or one that fails to open here, gets the general message.
    if (probe.Open(Wide(file), CFile::modeRead | CFile::shareDenyNone) && probe.Read(start, 2) == 2 &&
        start[0] == 0xFE && start[1] == 0xFF)
      why = "it is UTF-16 big-endian; INI files are read as UTF-8 or UTF-16LE";
    else
      why = "cannot read it as an INI file (a line is neither [section], key = value nor a comment)";
  }
  std::fprintf(stderr, "platformctl %s: %s: %s\n", name, file.c_str(), why.c_str());
  return kFailure;
}

int NotFound(const char* name, const std::string& what) {
  std::fprintf(stderr, "platformctl %s: %s not found\n", name, what.c_str());
  return kNotFound;
}

int Get(const Args& args) {
  if (args.size() != 3) return UsageError("ini get", "expects FILE SECTION KEY");
  return Guarded("ini get", args[0], [&] {
    CIniFile ini;
    // A missing file also fails Load, so "ini get" on it exits 1, not 3.
    if (!ini.Load(Wide(args[0]))) return CannotRead("ini get", args[0]);
    CString value;
    if (!ini.ReadValue(Wide(args[1]), Wide(args[2]), value))
      return NotFound("ini get", "[" + args[1] + "] " + args[2]);
    std::printf("%s\n", Utf8(value).c_str());
    return kOk;
  });
}

// Loads FILE for a change, runs `change` on the model and saves it.
int Change(const char* name, const std::string& file, const std::function<int(CIniFile&)>& change) {
  return Guarded(name, file, [&] {
    CIniFile ini;
    CString path = Wide(file);
    // A missing file is no error: the change starts from an empty model and Save creates the file.
    // An existing file that does not load gives 1 and is never rewritten.
    bool exists = zorvplatform::FileExists(path);
    if (exists && !ini.Load(path)) return CannotRead(name, file);
    // A result other than kOk, such as NotFound's 3, returns before Save, so the file stays as it
    // was.
    int result = change(ini);
    if (result != kOk) return result;
    // This check comes before Save, so a name or value the text form cannot hold (e.g. a value
    // with a trailing space) gives 2 and leaves the file untouched.
    if (!ini.HasTextForm()) {
      std::fprintf(
          stderr,
          "platformctl %s: an INI file cannot hold that name or value (line break, leading or trailing "
          "white space, \"]\" in a section, \"=\" in a key, or a key starting with \";\", \"#\" or \"[\")\n",
          name);
      return kUsage;
    }
    if (!ini.Save(path)) {
      // WhyCannotOpen is asked only after Save has failed; when it finds no reason, the message
      // ends at "cannot write it".
      const std::string why = WhyCannotOpen(file, true);
      std::fprintf(stderr, "platformctl %s: %s: cannot write it%s%s\n", name, file.c_str(),
                   why.empty() ? "" : ": ", why.c_str());
      return kFailure;
    }
    return kOk;
  });
}

int Set(const Args& args) {
  if (args.size() != 4) return UsageError("ini set", "expects FILE SECTION KEY VALUE");
  // Only SECTION and KEY must be non-empty; an empty VALUE is stored.
  if (args[1].empty() || args[2].empty()) return UsageError("ini set", "SECTION and KEY must not be empty");
  return Change("ini set", args[0], [&](CIniFile& ini) {
    // A refused WriteValue exits 1 and does not save.
    return ini.WriteValue(Wide(args[1]), Wide(args[2]), Wide(args[3])) ? kOk : kFailure;
  });
}

int Remove(const Args& args) {
  if (args.size() != 2 && args.size() != 3) return UsageError("ini remove", "expects FILE SECTION [KEY]");
  return Change("ini remove", args[0], [&](CIniFile& ini) {
    CString section = Wide(args[1]), value;
    // The section is checked first, so a missing section is reported as "[S]" even when a KEY was
    // given.
    if (!ini.HasSection(section)) return NotFound("ini remove", "[" + args[1] + "]");
    if (args.size() == 3) {
      // ReadValue only tests whether the key exists; the value it reads is not used.
      if (!ini.ReadValue(section, Wide(args[2]), value))
        return NotFound("ini remove", "[" + args[1] + "] " + args[2]);
      ini.RemoveValue(section, Wide(args[2]));
    } else {
      // A null key removes the whole section, as the help text for KEY-less "ini remove"
      // describes.
      ini.RemoveValue(section, nullptr);
    }
    return kOk;
  });
}

int List(const Args& args) {
  if (args.size() != 1 && args.size() != 2) return UsageError("ini list", "expects FILE [SECTION]");
  return Guarded("ini list", args[0], [&] {
    CIniFile ini;
    if (!ini.Load(Wide(args[0]))) return CannotRead("ini list", args[0]);
    std::vector<const WCHAR*> names;
    if (args.size() == 1) {
      ini.QuerySections(names);
    } else {
      CString section = Wide(args[1]);
      if (!ini.HasSection(section)) return NotFound("ini list", "[" + args[1] + "]");
      ini.QueryKeys(section, names);
    }
    for (const WCHAR* n : names)
      if (*n != 0) std::printf("%s\n", Utf8(n).c_str());  // the declared-section marker is no key to show
    return kOk;
  });
}

int Dump(const Args& args) {
  if (args.size() != 1) return UsageError("ini dump", "expects FILE");
  return Guarded("ini dump", args[0], [&] {
    CIniFile ini;
    if (!ini.Load(Wide(args[0]))) return CannotRead("ini dump", args[0]);
    CString text;
    ini.ToText(text);
    // The text keeps ToText's CR LF line ends and is written with fwrite, adding nothing, so the
    // dump ends exactly as the model's text does.
    std::fwrite(Utf8(text).data(), 1, Utf8(text).size(), stdout);
    return kOk;
  });
}

const Registration kGet(
    {"ini get", "FILE SECTION KEY", "print a value (exit 3: not there, 1: unreadable file)", Get,
     "Sections and keys match without regard to case (A-Z). FILE may be UTF-8 or UTF-16LE."});
const Registration kSet(
    {"ini set", "FILE SECTION KEY VALUE", "store a value, creating the file when missing", Set,
     "Warning: the whole file is rewritten in the library's own format: UTF-16LE with a\n"
     "byte-order mark, CR LF lines, sections and keys sorted, and without the file's comments\n"
     "and blank lines. A hand-written UTF-8 file does not keep its encoding, order or\n"
     "comments. The new content replaces the old atomically; a file that already holds the\n"
     "value is left untouched.\n"
     "\n"
     "Exit 2 when an INI file cannot hold the name or value (a line break, leading or\n"
     "trailing white space, ...), 1 when the file cannot be read or written (the message\n"
     "says why)."});
const Registration kRemove({"ini remove", "FILE SECTION [KEY]",
                            "remove a key or a whole section (exit 3: not there)", Remove,
                            "Rewrites the file in the library's format, as ini set does."});
const Registration kList({"ini list", "FILE [SECTION]", "list the sections, or the keys of a section", List,
                          "Exit 3 when SECTION is not there, 1 when the file cannot be read."});
const Registration kDump({"ini dump", "FILE", "print the file's model as INI text (CR LF lines)", Dump});

}  // namespace
}  // namespace platformctl
