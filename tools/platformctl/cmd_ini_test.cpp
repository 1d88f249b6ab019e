// platformctl ini: results and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

TEST(IniCtl, CommandsAndExitCodes) {
  testsupport::TempDir dir;
  std::string file = dir.Path("a.ini");
  // The steps share one file and run in order, each relying on what the earlier ones left: the
  // first get exits 1 because the file does not exist yet, and the first set creates it.
  const struct {
    std::vector<std::string> args;
    int exit;
    std::string out;
  } steps[] = {
      {{"get", file, "S", "k"}, 1, ""},  // no file: cannot read
      {{"set", file, "Net", "Port", "80"}, 0, ""},
      {{"set", file, "net", "HOST", "a = b"}, 0, ""},
      {{"get", file, "NET", "port"}, 0, "80\n"},
      {{"get", file, "net", "missing"}, 3, ""},
      {{"get", file, "missing", "k"}, 3, ""},
      {{"list", file}, 0, "Net\n"},
      {{"list", file, "NET"}, 0, "HOST\nPort\n"},
      {{"list", file, "other"}, 3, ""},
      {{"dump", file}, 0, "[Net]\r\nHOST = a = b\r\nPort = 80\r\n\r\n"},
      {{"set", file, "Net", "k", "trailing "}, 2, ""},
      {{"remove", file, "net", "port"}, 0, ""},
      {{"remove", file, "net", "port"}, 3, ""},
      {{"remove", file, "NET"}, 0, ""},
      {{"remove", file, "NET"}, 3, ""},
      {{"list", file}, 0, ""},
      {{"get", file}, 2, ""},
  };
  for (const auto& s : steps) {
    std::vector<std::string> argv = {PLATFORMCTL_PATH, "ini"};
    argv.insert(argv.end(), s.args.begin(), s.args.end());
    SCOPED_TRACE(s.args[0] + " " + (s.args.size() > 2 ? s.args[2] : ""));
    auto r = testsupport::RunChild(argv);
    EXPECT_EQ(r.exit_code, s.exit) << r.err;
    // stdout is compared only on success; for failing steps only the exit code is checked.
    if (s.exit == 0) {
      EXPECT_EQ(r.out, s.out);
    }
  }
  // Every failure names its cause.
  dir.WriteFile("big-endian.ini", std::string("\xFE\xFF\0[\0S\0]", 8));
  // A line without "=" makes Load fail although the file opens, so CannotRead falls to its general
  // message.
  dir.WriteFile("bad.ini", "[S]\nno equals sign\n");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } failures[] = {
      {{"get", dir.Path("missing.ini"), "S", "k"}, testsupport::kWindows ? "" : "No such file or directory"},
      {{"list", dir.Path("no/such/folder/a.ini")}, "does not exist"},
      {{"set", dir.Path("no/such/folder/a.ini"), "S", "k", "v"}, "cannot write it: the folder"},
      {{"dump", dir.Path("big-endian.ini")}, "UTF-16 big-endian"},
      {{"get", dir.Path("bad.ini"), "S", "k"}, "cannot read it as an INI file"},
  };
  for (const auto& f : failures) {
    std::vector<std::string> argv = {PLATFORMCTL_PATH, "ini"};
    argv.insert(argv.end(), f.args.begin(), f.args.end());
    SCOPED_TRACE(f.args[0] + " " + f.args[1]);
    auto r = testsupport::RunChild(argv);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(f.err), std::string::npos) << r.err;
    // Only bad.ini may get the general "cannot read it as an INI file" message; every other
    // failure must report a more specific cause.
    EXPECT_EQ(r.err.find("cannot read it as an INI file") != std::string::npos,
              f.args[1].find("bad") != std::string::npos)
        << r.err;
  }
  // A set on a file that does not load exits 1 and leaves it byte for byte, because Change returns
  // before calling Save.
  auto r = testsupport::RunChild({PLATFORMCTL_PATH, "ini", "set", dir.Path("bad.ini"), "S", "k", "v"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(dir.ReadFile("bad.ini"), "[S]\nno equals sign\n");
}

}  // namespace
