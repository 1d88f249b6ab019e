// platform_agreement: shows that builds for different systems agree on the
// library's own formats. Each build writes its files and text results into
// a folder; each build then checks a folder written by another build (or by
// itself) against what it computes.
//
//   platform_agreement write DIR
//   platform_agreement check DIR
//   platform_agreement roundtrip DIR   (write, then check)
//
// Checked: an INI file saved by Save(path), saved time stamps and a saved
// growable buffer (each loaded and compared with the values written), and
// the text results both builds must give alike (time stamp and buffer text,
// GUID text, string hashes, the version record of one PE file). `check` prints one line per item and "N
// passed, N failed"; it exits with 1 when an item differs.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "libplatform/platform.h"
#include "tests/support/pe_writer.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::U8;
using testsupport::W;
using zorvplatform::CTimeStamp;

// The model every build writes and expects: case, sorting, non-ASCII text,
// characters above U+FFFF and an empty value.
CIniFile Model() {
  CIniFile ini;
  ini.WriteValue(_T("General"), _T("Name"), _T("Stra\u00DFe \u20AC"));
  ini.WriteValue(_T("General"), _T("empty"), _T(""));
  ini.WriteValue(_T("general"), _T("Path"), _T("C:\\data\\x.txt"));
  ini.WriteValue(_T("\u00C4pfel"), _T("emoji"), _T("\xD83D\xDE00"));
  ini.WriteValue(_T("b"), _T("k"), _T("a = b; c"));
  return ini;
}

std::vector<CTimeStamp> Stamps() {
  return {CTimeStamp(static_cast<DWORD>(0)), CTimeStamp(_T("2024-02-29T23:59:59.9999999")),
          CTimeStamp(_T("1601-01-01T00:00:00")), CTimeStamp(_T("30827-12-31T23:59:59.999"))};
}

CGrowableBuffer Buffer() {
  CGrowableBuffer buffer;
  const unsigned char bytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF, 'a', 'b'};
  buffer.Assign(bytes, sizeof bytes);
  return buffer;
}

std::string VersionPe() {
  testsupport::VersionFixture f;
  f.file[0] = 4, f.file[1] = 2, f.file[2] = 117, f.file[3] = 9;
  f.product[0] = 4, f.product[1] = 2;
  f.tables = {{_T("040904b0"),
               {{_T("FileDescription"), _T("Agreement \u00E9")}, {_T("BuildDate"), _T("1700000000")}}}};
  f.translation = std::make_pair(std::uint16_t{0x0409}, std::uint16_t{0x04B0});
  return testsupport::WritePe({{16, 1, 0x0409, testsupport::EncodeVersionNode(testsupport::VersionTree(f))}});
}

// The text results, one "name=value" line each, in UTF-8.
std::map<std::string, std::string> Facts(const std::string& dir) {
  std::map<std::string, std::string> facts;
  int i = 0;
  for (const CTimeStamp& stamp : Stamps()) facts["stamp." + std::to_string(i++)] = U8(stamp.ToStringHr());
  CString hex;
  Buffer().ToString(hex);
  facts["buffer.hex"] = U8(hex);
  GUID value{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  facts["guid"] = U8(zorvplatform::guid_t(value).ToString());
  for (const char* text : {"", "a",
                           "Stra\xC3\x9F"
                           "e",
                           "\xF0\x9F\x98\x80"})
    facts["hash." + std::string(text)] = std::to_string(zorvplatform::HashCString(W(text)));
  CVersionInfo version(W(dir + "/version.exe"));
  CString text;
  version.Format(text);
  facts["version.text"] = U8(text);
  facts["version.description"] = U8(CString(version.GetDescription()));
  facts["version.builddate"] = std::to_string(version.GetBuildDate());
  return facts;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int Write(const std::string& dir) {
  if (!WriteBytes(dir + "/version.exe", VersionPe())) return 1;
  if (!Model().Save(W(dir + "/model.ini"))) return 1;
  CFile stamps(W(dir + "/stamps.bin"), CFile::modeCreate | CFile::modeWrite);
  for (const CTimeStamp& stamp : Stamps()) stamp.Save(&stamps);
  stamps.Close();
  CFile buffer(W(dir + "/buffer.bin"), CFile::modeCreate | CFile::modeWrite);
  Buffer().Save(&buffer);
  buffer.Close();
  std::string facts;
  for (const auto& [name, value] : Facts(dir)) facts += name + "=" + value + "\n";
  return WriteBytes(dir + "/facts.txt", facts) ? 0 : 1;
}

int Check(const std::string& dir) {
  int passed = 0, failed = 0;
  auto report = [&](const std::string& item, bool same, const std::string& detail = {}) {
    std::printf("%s %s%s%s\n", same ? "same" : "DIFFERS", item.c_str(), detail.empty() ? "" : ": ",
                detail.c_str());
    (same ? passed : failed) += 1;
  };

  CIniFile loaded;
  CString expected, got;
  Model().ToText(expected);
  bool ok = loaded.Load(W(dir + "/model.ini"));
  loaded.ToText(got);
  report("ini", ok && got == expected);

  CFile stamps(W(dir + "/stamps.bin"), CFile::modeRead);
  for (const CTimeStamp& stamp : Stamps()) {
    CTimeStamp read;
    read.Load(&stamps);
    report("stamp " + U8(stamp.ToStringHr()), read == stamp, U8(read.ToStringHr()));
  }
  CFile bufferFile(W(dir + "/buffer.bin"), CFile::modeRead);
  CGrowableBuffer buffer;
  buffer.Load(&bufferFile);
  report("buffer", buffer == Buffer());

  std::istringstream theirs(ReadBytes(dir + "/facts.txt"));
  std::map<std::string, std::string> written;
  for (std::string line; std::getline(theirs, line);) {
    auto eq = line.find('=');
    if (eq != std::string::npos) written[line.substr(0, eq)] = line.substr(eq + 1);
  }
  for (const auto& [name, value] : Facts(dir)) {
    auto it = written.find(name);
    report(name, it != written.end() && it->second == value,
           it == written.end() ? "missing" : it->second + " / " + value);
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: platform_agreement write|check|roundtrip DIR\n");
    return 2;
  }
  try {
    std::string mode = argv[1], dir = argv[2];
    if (mode == "write") return Write(dir);
    if (mode == "check") return Check(dir);
    if (mode == "roundtrip") return Write(dir) != 0 ? 1 : Check(dir);
  } catch (CFileException* e) {
    std::fprintf(stderr, "platform_agreement: file error %d\n", e->m_cause);
    e->Delete();
    return 1;
  } catch (...) {
    std::fprintf(stderr, "platform_agreement: failed\n");
    return 1;
  }
  return 2;
}
