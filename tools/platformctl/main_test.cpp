// platformctl's own options: --help for every command, --version, usage
// errors, and the manual page and completion built from the same table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libplatform/version.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::RunChild;

// The command names of the overall usage: each line "  NAME ARGS...  summary".
std::vector<std::string> CommandNames() {
  const auto help = RunChild({PLATFORMCTL_PATH, "--help"});
  EXPECT_EQ(help.exit_code, 0);
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < help.out.size()) {
    std::size_t end = help.out.find('\n', pos);
    const std::string line = help.out.substr(pos, end - pos);
    pos = end + 1;
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
    std::string name, word;
    for (std::size_t i = 2; i <= line.size(); ++i) {
      if (i < line.size() && line[i] != ' ') {
        word += line[i];
        continue;
      }
      if (word.empty() || !std::islower(static_cast<unsigned char>(word[0]))) break;
      name += (name.empty() ? "" : " ") + word;
      word.clear();
      if (i + 1 < line.size() && line[i + 1] == ' ') break;  // the gap before the summary
    }
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> Split(const std::string& words) {
  std::vector<std::string> out;
  std::size_t pos = 0, space;
  while ((space = words.find(' ', pos)) != std::string::npos) {
    out.push_back(words.substr(pos, space - pos));
    pos = space + 1;
  }
  out.push_back(words.substr(pos));
  return out;
}

TEST(PlatformctlMain, EveryCommandAnswersHelpAndHasAManualSection) {
  const auto names = CommandNames();
  ASSERT_GE(names.size(), 20u);
  const auto manual = RunChild({PLATFORMCTL_PATH, "--manpage"});
  ASSERT_EQ(manual.exit_code, 0);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // "timeout": a command that took --help for an argument (watch) would run
    // on. Windows has no such tool; the test run's own time limit stands in.
    std::vector<std::string> argv = {PLATFORMCTL_PATH};
    if (!testsupport::kWindows) argv.insert(argv.begin(), {"timeout", "10"});
    for (const auto& word : Split(name)) argv.push_back(word);
    argv.push_back("--help");
    const auto help = RunChild(argv);
    EXPECT_EQ(help.exit_code, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: platformctl " + name, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    std::string heading = ".SS\n";  // "fs walk" as \fBfs\fR \fBwalk\fR
    for (const auto& word : Split(name)) heading += "\\fB" + word + "\\fR ";
    heading.pop_back();
    EXPECT_TRUE(manual.out.find(heading + " ") != std::string::npos ||
                manual.out.find(heading + "\n") != std::string::npos);
  }
  // "help NAME" and a family's --help.
  EXPECT_EQ(RunChild({PLATFORMCTL_PATH, "help", "fs", "walk"}).out,
            RunChild({PLATFORMCTL_PATH, "fs", "walk", "--help"}).out);
  const auto family = RunChild({PLATFORMCTL_PATH, "fs", "--help"});
  EXPECT_EQ(family.exit_code, 0);
  EXPECT_NE(family.out.find("  fs walk "), std::string::npos) << family.out;
  EXPECT_EQ(family.out.find("  ini "), std::string::npos) << family.out;
}

TEST(PlatformctlMain, HelpAfterDoubleDashBelongsToTheCommandRun) {
  testsupport::TempDir dir;
  // The command run is platformctl itself: "hash --help" answers with the
  // usage of hash, where fs lock taking the option would show its own.
  const auto r =
      RunChild({PLATFORMCTL_PATH, "fs", "lock", dir.Path("x"), "--", PLATFORMCTL_PATH, "hash", "--help"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("usage: platformctl hash", 0), 0u) << r.out;
}

TEST(PlatformctlMain, VersionIsTheLibrarysRecord) {
  CVersionInfo info(CString(testsupport::W(PLATFORM_SHARED_LIBRARY)).GetString());
  CString format;
  info.Format(format);
  ASSERT_NE(info.GetMajorVersion() + info.GetMinorVersion(), 0);
  const auto r = RunChild({PLATFORMCTL_PATH, "--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "platformctl " + testsupport::U8(format));
  EXPECT_NE(r.out.find(testsupport::U8(info.GetProductName())), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nTime-zone data: "), std::string::npos) << r.out;
}

TEST(PlatformctlMain, BadOrMissingArgumentsGiveUsageOnStandardError) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"fs"}, {"fs", "nonsense"}, {"--bogus"}, {"help", "nonsense"}, {"--version", "x"}}) {
    std::vector<std::string> argv = {PLATFORMCTL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    SCOPED_TRACE(args.empty() ? "(none)" : args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const auto r = RunChild(argv);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: platformctl"), std::string::npos) << r.err;
  }
}

TEST(PlatformctlMain, CompletionScriptCompletesCommandsAndOptions) {
  SKIP_ON_WINDOWS("runs bash with the completion script, which is for Linux shells");
  testsupport::TempDir dir;
  dir.WriteFile("completion.bash", RunChild({PLATFORMCTL_PATH, "--bash-completion"}).out);
  const auto r =
      RunChild({"bash", "-c",
                "source '" + dir.Path("completion.bash") +
                    "'; ask() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); "
                    "_platformctl; echo \"${COMPREPLY[*]}\"; }; "
                    "ask platformctl fs va; ask platformctl fs validate x --al; ask platformctl wat; "
                    "ask platformctl fs walk d -; "
                    // Zone names come from the tool named first on the line.
                    "ask '" PLATFORMCTL_PATH "' tz show Europe/Ber; "
                    "ask '" PLATFORMCTL_PATH "' tz convert Europe/Berlin Europe/Ber; "
                    "ask '" PLATFORMCTL_PATH "' time regional 2026-07-01 --zone Europe/Ber; "
                    "ask '" PLATFORMCTL_PATH "' fs lock x --w"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "validate\n--allow\nwatch\n--help -0 -r\nEurope/Berlin\n\nEurope/Berlin\n--wait\n");
}

TEST(PlatformctlMain, ManualPageTellsTheEnvironment) {
  const auto manual = RunChild({PLATFORMCTL_PATH, "--manpage"});
  ASSERT_EQ(manual.exit_code, 0);
  for (const std::string part : {".SH ENVIRONMENT", ".B TZ\n", ".B TZDIR\n", "LC_TIME",
                                 ".B PLATFORM_INTL_PROFILE\n", ".SH SEE ALSO", "xargs", "75"})
    EXPECT_NE(manual.out.find(part), std::string::npos) << part;
  // The zone names for the completion: the keys, one a line.
  const auto keys = RunChild({PLATFORMCTL_PATH, "--zone-keys"});
  EXPECT_EQ(keys.exit_code, 0);
  EXPECT_NE(keys.out.find(testsupport::kWindows ? "W. Europe Standard Time\n" : "\nEurope/Berlin\n"),
            std::string::npos);
}

}  // namespace
