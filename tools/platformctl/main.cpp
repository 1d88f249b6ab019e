// platformctl: the library's services from the command line.
//
// Everything the tool says about its commands (the overall usage, each
// command's --help, the manual page and the bash completion) is printed from
// the one table that the cmd_<family>.cpp files fill. The build asks the tool
// itself for the manual page (--manpage) and the completion script
// (--bash-completion), so the installed files always match the binary.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "command.h"

namespace platformctl {

namespace {

// Closes every overall and family usage listing.
constexpr const char* kExitCodes = "Exit codes: 0 success, 1 failure, 2 bad arguments.";

// A function-local static, so that the Registration objects in other files can append to it during
// static initialization, whatever order those files initialize in.
std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

// Sorts a copy by strcmp. Commands() itself keeps registration order, which Find and FamilyOf
// iterate.
std::vector<Command> SortedCommands() {
  auto commands = Commands();
  std::sort(commands.begin(), commands.end(),
            [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
  return commands;
}

// Exact match on the whole name, so "fs walk" needs both words joined by one space. With duplicate
// names, the first registered wins.
const Command* Find(const std::string& name) {
  for (const auto& c : Commands())
    if (name == c.name) return &c;
  return nullptr;
}

// The family of a two-word command ("fs" of "fs walk"); empty for one word.
std::string FamilyOf(const Command& c) {
  // "fs walk" gives "fs"; a name with no space gives an empty family.
  const char* space = std::strchr(c.name, ' ');
  return space == nullptr ? std::string() : std::string(c.name, space);
}

bool IsFamily(const std::string& word) {
  for (const auto& c : Commands())
    if (FamilyOf(c) == word) return true;
  return false;
}

std::string Synopsis(const Command& c) {
  // An empty usage string gives the bare name, with no trailing space.
  return *c.usage != 0 ? std::string(c.name) + " " + c.usage : std::string(c.name);
}

// The overall usage; with a family, only that family's commands.
void PrintUsage(std::FILE* out, const std::string& family = {}) {
  if (family.empty()) {
    std::fprintf(out,
                 "usage: platformctl COMMAND [ARGS...]\n"
                 "       platformctl COMMAND --help\n"
                 "       platformctl --version\n\ncommands:\n");
  } else {
    std::fprintf(out, "usage: platformctl %s COMMAND [ARGS...]\n\ncommands:\n", family.c_str());
  }
  for (const auto& c : SortedCommands()) {
    if (!family.empty() && FamilyOf(c) != family) continue;
    const std::string synopsis = Synopsis(c);
    // A synopsis longer than 40 characters gets a line of its own. The summary then goes on the
    // next line, indented to the same column as the summaries of shorter synopses.
    if (synopsis.size() > 40)
      std::fprintf(out, "  %s\n  %-40s %s\n", synopsis.c_str(), "", c.summary);
    else
      std::fprintf(out, "  %-40s %s\n", synopsis.c_str(), c.summary);
  }
  std::fprintf(out, "\n%s\n", kExitCodes);
}

// The lines of a command's details.
std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> lines;
  // Empty details give no lines at all, so PrintCommandHelp stops after the summary.
  if (*text == 0) return lines;
  const std::string all = text;
  // The loop runs while pos <= size, so a trailing '\n' yields a final empty line. For "a\n" it
  // pushes "a", then pos becomes 2 and it pushes "". "a\n\nb" gives "a", "", "b".
  for (std::size_t pos = 0; pos <= all.size();) {
    std::size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    lines.push_back(all.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// A details line "  TERM  text" split into its term and text; false for
// running text and for continuation lines (indented, without a gap).
bool SplitTerm(const std::string& line, std::string& term, std::string& text) {
  // The line must start with exactly two spaces followed by a non-space character. Deeper-indented
  // lines are continuations, not terms.
  if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') return false;
  // The term ends at the first double space, so single spaces inside it are kept. For "  FILE  a
  // Windows executable", the term is "FILE" and the text is "a Windows executable".
  const std::size_t gap = line.find("  ", 2);
  if (gap == std::string::npos) return false;
  term = line.substr(2, gap - 2);
  const std::size_t start = line.find_first_not_of(' ', gap);
  // A term followed only by spaces gets empty text.
  text = start == std::string::npos ? std::string() : line.substr(start);
  return true;
}

void PrintCommandHelp(std::FILE* out, const Command& c) {
  std::fprintf(out, "usage: platformctl %s\n\n%s\n", Synopsis(c).c_str(), c.summary);
  const auto lines = Lines(c.details);
  if (lines.empty()) return;
  std::size_t width = 0;
  std::string term, text;
  for (const auto& line : lines)
    if (SplitTerm(line, term, text)) width = std::max(width, term.size());
  // The term column is as wide as the longest term, capped at 20. Longer terms print alone on
  // their line, with their text on the next line under the text column.
  width = std::min<std::size_t>(width, 20);
  std::fprintf(out, "\n");
  for (const auto& line : lines) {
    if (SplitTerm(line, term, text)) {
      if (term.size() > width)
        std::fprintf(out, "  %s\n  %*s  %s\n", term.c_str(), static_cast<int>(width), "", text.c_str());
      else
        std::fprintf(out, "  %-*s  %s\n", static_cast<int>(width), term.c_str(), text.c_str());
    } else if (!line.empty() && line[0] == ' ') {
      // Continuation lines are re-indented to the text column (2 + width + 2), so they line up
      // under the term's text whatever their indentation in details.
      std::fprintf(out, "  %*s  %s\n", static_cast<int>(width), "",
                   line.substr(line.find_first_not_of(' ')).c_str());
    } else {
      // Running text and empty lines print as they stand; an empty line gives a blank line between
      // paragraphs.
      std::fprintf(out, "%s\n", line.c_str());
    }
  }
}

// --help anywhere among a command's own arguments (a "--" ends them: what
// follows belongs to another program).
bool AsksForHelp(const Args& args) {
  // Only a word exactly equal to "--help" counts, so "--help=x" does not. Anything after "--" is
  // not examined.
  for (const auto& a : args) {
    if (a == "--") return false;
    if (a == "--help") return true;
  }
  return false;
}

int PrintVersion() {
  // The record read here is the one CVersionInfo gives for zorvplatform::GetInstance(), printed as
  // the tool's --version.
  CVersionInfo info(zorvplatform::GetInstance());
  CString format;
  info.Format(format);
  std::printf("platformctl %s\n", Utf8(format).c_str());
  const long date = info.GetBuildDate();
  // With no build date above 0, both the ", built " text and the date are empty strings, so the
  // line ends at the product version.
  std::printf("%s %u.%u.%u%s%s\n", Utf8(info.GetProductName()).c_str(), info.GetProductMajorVersion(),
              info.GetProductMinorVersion(), info.GetProductBuildNumber(), date > 0 ? ", built " : "",
              date > 0 ? UtcText(date).c_str() : "");
  if (*info.GetLegalCopyright() != 0) std::printf("%s\n", Utf8(info.GetLegalCopyright()).c_str());
  CString release;
  // When GetTimeZoneDataVersion returns false, "unknown" is printed instead of the release.
  std::printf("Time-zone data: %s\n",
              CTimeZone().GetTimeZoneDataVersion(release) ? Utf8(release).c_str() : "unknown");
  return kOk;
}

// ---------------------------------------------------------------------------
// The manual page, in man(7) format.

// Text as roff: backslashes and minus signs escaped, a control character at
// the start of a line defused.
std::string Roff(const std::string& text) {
  // Each backslash becomes \e and each '-' becomes \-. roff would otherwise read a backslash as an
  // escape and might print a minus as a hyphen.
  std::string out;
  for (char ch : text) {
    if (ch == '\\')
      out += "\\e";
    else if (ch == '-')
      out += "\\-";
    else
      out += ch;
  }
  // A line starting with '.' or '\'' would be read by roff as a request. The zero-width \& in
  // front makes it text.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// A synopsis with literal words in bold and placeholders (capitals) in
// italics: "fs walk DIR PATTERN [-r]" -> \fBfs walk\fR \fIDIR\fR ... [\fB\-r\fR].
std::string RoffSynopsis(const std::string& text) {
  // Scans runs. An uppercase start takes uppercase letters and '_' as one italic run. A lowercase
  // or '-' start takes letters, digits, '-', ',' and '_' as one bold run. Any other character,
  // such as a space, a bracket or a leading digit, is copied alone.
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char ch = text[i];
    std::size_t end = i;
    // The run stops at the first lowercase letter, so "FILEs" gives italic "FILE" followed by bold
    // "s".
    if (std::isupper(static_cast<unsigned char>(ch))) {
      while (end < text.size() && (std::isupper(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
      out += "\\fI" + Roff(text.substr(i, end - i)) + "\\fR";
    } else if (std::islower(static_cast<unsigned char>(ch)) || ch == '-') {
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' ||
                                   text[end] == ',' || text[end] == '_'))
        ++end;
      out += "\\fB" + Roff(text.substr(i, end - i)) + "\\fR";
    } else {
      end = i + 1;
      out += Roff(text.substr(i, 1));
    }
    i = end;
  }
  return out;
}

void PrintRoffDetails(std::FILE* out, const char* details) {
  // Starts true, so the first running text line opens a paragraph. It is set true again by each
  // empty line.
  bool paragraph = true;  // the next running text starts a paragraph
  for (const auto& line : Lines(details)) {
    std::string term, text;
    if (line.empty()) {
      paragraph = true;
    } else if (SplitTerm(line, term, text)) {
      std::fprintf(out, ".TP\n%s\n%s\n", RoffSynopsis(term).c_str(), Roff(text).c_str());
      paragraph = false;
    } else {
      const std::size_t start = line.find_first_not_of(' ');
      // Only running text at column 0, after an empty line or at the start, opens a .PP. Indented
      // lines never do.
      if (paragraph && start == 0) std::fprintf(out, ".PP\n");
      std::fprintf(out, "%s\n", Roff(line.substr(start)).c_str());
      paragraph = false;
    }
  }
}

int PrintManual() {
  CVersionInfo info(zorvplatform::GetInstance());
  std::FILE* out = stdout;
  // The .TH date field is left empty, and the footer shows the product version.
  std::fprintf(out, ".TH PLATFORMCTL 1 \"\" \"platformctl %u.%u.%u\" \"User Commands\"\n",
               info.GetProductMajorVersion(), info.GetProductMinorVersion(), info.GetProductBuildNumber());
  std::fprintf(out,
               ".SH NAME\nplatformctl \\- the platform library's services from the command line\n"
               ".SH SYNOPSIS\n.B platformctl\n.I COMMAND\n.RI [ ARGS ...]\n.br\n"
               ".B platformctl\n.I COMMAND\n.B \\-\\-help\n.br\n"
               ".B platformctl \\-\\-help\n.br\n.B platformctl \\-\\-version\n"
               ".SH DESCRIPTION\n"
               "Runs one service of the library: time stamps and time zones, UTF\\-8 text, paths, files, "
               "lock files and change monitors, INI files, version records, GUIDs, hashes and natural "
               "ordering. Results go to standard output, messages to standard error. Text arguments and "
               "names are UTF\\-8.\n"
               ".SH OPTIONS\n"
               ".TP\n.B \\-\\-help\nWith no command: the list of commands. After a command (or a family "
               "such as \\fBfs\\fR): its usage and description. Exits with 0.\n"
               ".TP\n.B \\-\\-version\nThe library's version record: file version, product name and "
               "version, build date and copyright; then the release of the time\\-zone data the library "
               "reads (\\(lqunknown\\(rq when the data does not say).\n"
               ".SH COMMANDS\n");
  for (const auto& c : SortedCommands()) {
    // Each command gets a .SS block with its synopsis and summary, followed by its details.
    std::fprintf(out, ".SS\n%s\n%s\n", RoffSynopsis(Synopsis(c)).c_str(), Roff(c.summary).c_str());
    PrintRoffDetails(out, c.details);
  }
  std::fprintf(out,
               ".SH EXIT STATUS\n0 on success, 1 when the operation failed (the message on standard error "
               "says why), 2 for bad or missing arguments (the command's usage follows on standard "
               "error). Commands that use other codes say so above: \\fBini\\fR exits with 3 when the "
               "section or key is not there, \\fBfs lock\\fR with the code of the command it ran, 75 "
               "when the lock is held by another and 73 when the lock file cannot be made.\n"
               ".SH ENVIRONMENT\n"
               ".TP\n.B TZ\nThe system time zone (an IANA name such as Europe/Berlin, a path, or a POSIX "
               "rule); without it, /etc/localtime.\n"
               ".TP\n.B TZDIR\nThe folder of the time-zone database; without it, /usr/share/zoneinfo.\n"
               ".TP\n.BR LC_ALL \", \" LC_TIME \", \" LANG\nThe locale whose date and time formats the "
               "regional text follows (the first that is set); LC_ALL and LANG also give the country of "
               "\\fBappinfo\\fR.\n"
               ".TP\n.B PLATFORM_INTL_PROFILE\nAn INI file whose [intl] section overrides the regional "
               "date and time settings key by key.\n"
               ".TP\n.B PATH\nWhere \\fBfs lock\\fR looks for the command it runs.\n"
               ".SH EXAMPLES\n"
               ".nf\nplatformctl tz convert Europe/Berlin 2026\\-07\\-01T12:00Z\n"
               "platformctl ini set settings.ini SERVER port 9090\n"
               "platformctl fs walk /var/log \"*.log\" \\-r \\-0 | xargs \\-0 ls \\-l\n"
               "platformctl fs lock /srv/data \\-\\-wait=30 \\-\\- backup.sh\n.fi\n"
               ".SH SEE ALSO\n"
               ".BR xargs (1),\n.BR find (1),\n.BR tzfile (5),\n.BR locale (7),\n.BR environ (7)\n");
  // A failed flush, for example when standard output is a full disk or a closed pipe, makes the
  // exit code 1.
  return std::fflush(out) == 0 ? kOk : kFailure;
}

// ---------------------------------------------------------------------------
// The bash completion script: command words, then each command's options;
// everything else completes as file names.

std::set<std::string> OptionsOf(const Command& c) {
  // "--help" is always offered, since main accepts it after every command.
  std::set<std::string> options = {"--help"};
  auto collect = [&](const std::string& text) {
    std::size_t i = 0;
    while ((i = text.find('-', i)) != std::string::npos) {
      // A dash counts only at the start of a word: at the beginning, or after a space, '[' or
      // '\n'. The hyphen in "time-zone" is therefore skipped.
      const bool starts = i == 0 || text[i - 1] == ' ' || text[i - 1] == '[' || text[i - 1] == '\n';
      std::size_t end = i;
      // The word ends at the first character that is neither alphanumeric nor '-', so
      // "--wait=SECONDS" yields "--wait".
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
        ++end;
      const std::string word = text.substr(i, end - i);
      // "-r", "-0", "--wait": a dash or two and at least one letter or digit.
      if (starts && word.find_first_not_of('-') != std::string::npos && word.compare(0, 3, "---") != 0)
        options.insert(word);
      // end is always past i, because text[i] is '-', so the scan always moves forward.
      i = end;
    }
  };
  collect(c.usage);
  for (const auto& line : Lines(c.details)) {
    std::string term, text;
    if (SplitTerm(line, term, text)) collect(term);
  }
  return options;
}

// Where a command takes a zone name: its first argument (usage "ZONE ...")
// and the options given as "--option ZONE".
bool TakesZoneFirst(const Command& c) { return std::strncmp(c.usage, "ZONE", 4) == 0; }

// Takes the word just before the first " ZONE" and returns it from its "--" on. "TIME [--zone
// ZONE]" gives "[--zone", then "--zone". If that word has no "--", or the usage starts with "
// ZONE", the result is empty.
std::string ZoneOption(const Command& c) {
  const std::string usage = c.usage;
  const std::size_t at = usage.find(" ZONE");
  if (at == std::string::npos || at == 0) return {};
  const std::size_t start = usage.rfind(' ', at - 1);
  const std::string word = usage.substr(start == std::string::npos ? 0 : start + 1, at - start - 1);
  const std::size_t dash = word.find("--");
  return dash == std::string::npos ? std::string() : word.substr(dash);
}

// Space-separated, in the set's sorted order, with no leading or trailing space.
std::string Join(const std::set<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

int PrintCompletion() {
  const auto commands = SortedCommands();
  // First-word candidates are these three, plus each one-word command and each family name. The
  // hidden options --manpage, --bash-completion and --zone-keys are not offered.
  std::set<std::string> first = {"--help", "--version", "help"};
  std::set<std::string> families;
  for (const auto& c : commands) {
    const std::string family = FamilyOf(c);
    first.insert(family.empty() ? c.name : family);
    if (!family.empty()) families.insert(family);
  }
  std::printf(
      "# bash completion for platformctl (generated by platformctl --bash-completion)\n"
      "_platformctl() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command=${COMP_WORDS[1]}\n"
      "  local options= zone_first= zone_option= start=2\n"
      "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
      "    COMPREPLY=($(compgen -W \"%s\" -- \"$cur\"))\n"
      "    return\n"
      "  fi\n"
      "  case $command in\n",
      Join(first).c_str());
  for (const auto& family : families) {
    std::set<std::string> words;
    for (const auto& c : commands)
      if (FamilyOf(c) == family) words.insert(c.name + family.size() + 1);
    // In the generated script, the word after a family completes from the family's own words plus
    // --help. command then becomes the two-word name, and positional counting starts at word 3.
    std::printf(
        "    %s)\n"
        "      if [ \"$COMP_CWORD\" -eq 2 ]; then\n"
        "        COMPREPLY=($(compgen -W \"%s --help\" -- \"$cur\"))\n"
        "        return\n"
        "      fi\n"
        "      command=\"%s ${COMP_WORDS[2]}\" start=3 ;;\n",
        family.c_str(), Join(words).c_str(), family.c_str());
  }
  std::printf("  esac\n  case $command in\n");
  for (const auto& c : commands) {
    // The second case statement sets, for each full command name, the options to complete and
    // whether zone names complete in first position or after an option.
    std::printf("    \"%s\") options=\"%s\"", c.name, Join(OptionsOf(c)).c_str());
    if (TakesZoneFirst(c)) std::printf(" zone_first=1");
    if (!ZoneOption(c).empty()) std::printf(" zone_option=%s", ZoneOption(c).c_str());
    std::printf(" ;;\n");
  }
  // The generated loop counts the non-option words before the cursor, from start on. A "--" before
  // the cursor ends completion, because another program's command line follows. Where no case
  // gives candidates, -o default falls back to file names.
  std::printf(
      "  esac\n"
      "  local i words=0\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    [ \"${COMP_WORDS[i]}\" = -- ] && return  # a command line of its own follows\n"
      "    ((i >= start)) && [[ ${COMP_WORDS[i]} != -* ]] && ((words++))\n"
      "  done\n"
      "  if [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      "  elif [[ -n $zone_option && $prev == \"$zone_option\" ]] || [[ -n $zone_first && $words -eq 0 ]]; "
      "then\n"
      "    local IFS=$'\\n'  # zone names, as the tool lists them\n"
      "    COMPREPLY=($(compgen -W \"$(\"${COMP_WORDS[0]}\" --zone-keys 2>/dev/null)\" -- \"$cur\"))\n"
      "  fi\n"
      "}\n"
      "complete -o bashdefault -o default -F _platformctl platformctl\n");
  return std::fflush(stdout) == 0 ? kOk : kFailure;
}

}  // namespace

// Runs from each command file's static Registration object before main, storing a copy of the
// Command.
Registration::Registration(Command command) { Commands().push_back(command); }

int UsageError(const char* name, const std::string& why) {
  // For a known command: the reason (when given), its synopsis and a --help hint. For an unknown
  // name: the overall usage. Both return kUsage.
  if (const Command* c = Find(name)) {
    if (!why.empty()) std::fprintf(stderr, "platformctl %s: %s\n", name, why.c_str());
    std::fprintf(stderr, "usage: platformctl %s\nTry 'platformctl %s --help' for more.\n",
                 Synopsis(*c).c_str(), name);
    return kUsage;
  }
  PrintUsage(stderr);
  return kUsage;
}

bool ParseOptions(const char* name, const Args& args, const std::set<std::string>& flags,
                  const std::set<std::string>& valued, Options& out, int& exitCode) {
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A word is an option if it is one of flags, starts with "--", or is '-' followed by a
    // non-digit. A lone "-" and words like "-5" are therefore positional, while "-0" is a flag
    // only when it is listed in flags.
    const bool option =
        options && (flags.count(a) != 0 || a.compare(0, 2, "--") == 0 ||
                    (a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1]))));
    if (!option) {
      out.positional.push_back(a);
      continue;
    }
    // After "--", every further word, even "--help" or "-r", is positional.
    if (a == "--") {
      options = false;
      continue;
    }
    if (flags.count(a) != 0) {
      out.flags.insert(a);
      continue;
    }
    // "--zone=KEY" is split at its first '='. A word without '=' is its own key.
    const std::size_t equals = a.find('=');
    const std::string key = a.substr(0, equals);
    if (valued.count(key) == 0) {
      exitCode = UsageError(name, "unknown option " + a);
      return false;
    }
    if (equals != std::string::npos) {
      out.values[key] = a.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next word is taken as the value even if it starts with '-'. A repeated valued option
      // keeps its last value.
      out.values[key] = args[++i];
    } else {
      exitCode = UsageError(name, "option " + a + " needs a value");
      return false;
    }
  }
  return true;
}

std::string WhyCannotOpen(const std::string& path, bool create) {
  // The folder is everything before the last separator. "/srv/data/x.lock" gives "/srv/data",
  // "x.lock" gives ".", and "/x" gives "/".
  const std::size_t slash = path.find_last_of(kWindowsFileNames ? "/\\" : "/");
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (!zorvplatform::DirectoryExists(Wide(folder))) return "the folder " + folder + " does not exist";
  if (zorvplatform::DirectoryExists(Wide(path))) return "it is a folder";
  // Existence is taken before the open because, with create, the open itself may make the file.
  const bool existed = zorvplatform::FileExists(Wide(path));
  CFile probe;
  CFileException error;
  const UINT mode =
      create ? CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate : CFile::modeRead;
  if (!probe.Open(Wide(path), mode | CFile::shareDenyNone, &error))
    return Utf8(zorvplatform::XlatErrorCode(static_cast<unsigned int>(error.m_lOsError)));
  probe.Close();
  // A file made only by this probe is removed, so the check leaves nothing behind. A file that
  // already existed is kept.
  if (create && !existed) zorvplatform::FileDelete(Wide(path));
  return {};
}

std::string UtcText(long seconds) {
  const SYSTEMTIME t = zorvplatform::CTimeStamp(static_cast<LONG>(seconds)).GetSystemTime();
  char text[64];
  // Fields are zero-padded into "YYYY-MM-DD hh:mm:ss UTC"; the 64-byte buffer holds it.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u UTC", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond);
  return text;
}

std::string Utf8(const CString& text) { return zorvplatform::NameToUtf8(text.View()); }

CString Wide(const std::string& text) { return zorvplatform::NameFromUtf8(text); }

namespace {

// Help on a topic: a command, a family, or nothing for the overview.
int Help(const Args& topic) {
  std::string name;
  // "help fs walk" joins its words into "fs walk", so a two-word command is looked up as one name.
  for (const auto& word : topic) name += (name.empty() ? "" : " ") + word;
  if (name.empty()) {
    PrintUsage(stdout);
    return kOk;
  }
  if (const Command* c = Find(name)) {
    PrintCommandHelp(stdout, *c);
    return kOk;
  }
  if (IsFamily(name)) {
    PrintUsage(stdout, name);
    return kOk;
  }
  // An unknown topic prints its message and the full usage to stderr and returns 2.
  std::fprintf(stderr, "platformctl help: unknown command '%s'\n", name.c_str());
  PrintUsage(stderr);
  return kUsage;
}

int Main(const Args& args) {
  if (args.empty()) {
    PrintUsage(stderr);
    return kUsage;
  }
  const std::string& first = args[0];
  const Args rest(args.begin() + 1, args.end());
  // The help forms take the rest as a topic, so "--help fs" shows the fs family's usage.
  if (first == "help" || first == "--help" || first == "-h") return Help(rest);
  // These special words run only alone. --zone-keys is what the completion script calls for zone
  // names.
  if (first == "--version" || first == "--manpage" || first == "--bash-completion" ||
      first == "--zone-keys") {
    if (!rest.empty()) {
      std::fprintf(stderr, "platformctl %s: takes no arguments\n", first.c_str());
      PrintUsage(stderr);
      return kUsage;
    }
    if (first == "--zone-keys") return PrintZoneKeys();
    return first == "--version" ? PrintVersion() : first == "--manpage" ? PrintManual() : PrintCompletion();
  }
  // A command's name is one word ("guid") or two ("fs walk").
  std::size_t used = 2;
  // The two-word name is tried first. "fs walk x" finds "fs walk", and "guid x" falls back to
  // "guid" with x as its argument.
  const Command* command = args.size() >= 2 ? Find(first + " " + args[1]) : nullptr;
  if (command == nullptr) {
    command = Find(first);
    used = 1;
  }
  if (command != nullptr) {
    // The command receives only the words after its name; the cast gives the iterator offset a
    // signed type.
    const Args own(args.begin() + static_cast<long>(used), args.end());
    // --help anywhere before "--" shows the command's help instead of running it, even after other
    // arguments.
    if (AsksForHelp(own)) {
      PrintCommandHelp(stdout, *command);
      return kOk;
    }
    return command->run(own);
  }
  // A family word with no valid second word prints help for "--help", otherwise an error and the
  // family's usage on stderr.
  if (IsFamily(first)) {
    if (AsksForHelp(rest)) {
      PrintUsage(stdout, first);
      return kOk;
    }
    if (rest.empty())
      std::fprintf(stderr, "platformctl: '%s' needs a command\n", first.c_str());
    else
      std::fprintf(stderr, "platformctl: unknown command '%s %s'\n", first.c_str(), rest[0].c_str());
    PrintUsage(stderr, first);
    return kUsage;
  }
  // An unrecognized first word is called an option when it starts with '-', otherwise a command.
  std::fprintf(stderr, "platformctl: unknown %s '%s'\n", first[0] == '-' ? "option" : "command",
               first.c_str());
  PrintUsage(stderr);
  return kUsage;
}

}  // namespace
}  // namespace platformctl

int main(int argc, char** argv) {
  platformctl::Args arguments = platformctl::ProcessArguments(argc, argv);
  // Drops the program name, so Main sees the command as args[0]. An empty argv stays empty and
  // Main reports usage.
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return platformctl::Main(arguments);
}
