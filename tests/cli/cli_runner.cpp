/*
 * Runs the command-line program through the system shell and hands back what it left behind.
 * Output and errors go to separate files in a folder from temp_dir, which are read once the
 * command has ended. parse_csv turns captured text into rows that tests count and index.
 */
#include "tests/cli/cli_runner.h"

#ifdef _WIN32
#include "volume/wide_text.h"
#endif

#include <cstdlib>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <fstream>
#include <sstream>

#include "tests/support/test_support.h"

namespace vestrel::test {

namespace {

#ifdef _WIN32
// cmd.exe quoting; the tests pass no argument with a double quote in it.
std::string quote(const std::string& arg) { return "\"" + arg + "\""; }
#else
// Inside single quotes the shell takes everything literally, so only the quote itself is closed,
// escaped and reopened: it's becomes 'it'\''s'.
std::string quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
#endif

}  // namespace

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

// The prefix goes in unquoted, so the shell splits it into a command and its arguments; unless
// empty, it must end in a space.
CliResult run_cli_after(const std::string& prefix, const std::vector<std::string>& args) {
  std::string dir = temp_dir();
  std::string cmd = prefix + quote(VESTREL_CLI_PATH);
  for (const std::string& a : args) cmd += " " + quote(a);
  CliResult r;
#ifdef _WIN32
  cmd += " <NUL >" + quote(dir + "\\out") + " 2>" + quote(dir + "\\err");
  // cmd /c drops the first and last quote of the line; the wide call keeps non-ASCII arguments whole.
  r.ExitCode = ::_wsystem(wide_text("\"" + cmd + "\"").c_str());
#else
  // Input from /dev/null means a question meets end of file instead of waiting.
  cmd += " </dev/null >" + quote(dir + "/out") + " 2>" + quote(dir + "/err");
  r.ExitCode = system_exit_code(std::system(cmd.c_str()));
#endif
  r.Out = read_text(dir + "/out");
  r.Err = read_text(dir + "/err");
  return r;
}

}  // namespace

CliResult run_cli(const std::vector<std::string>& args) { return run_cli_after("", args); }

#ifndef _WIN32
CliResult run_cli_unprivileged(const std::vector<std::string>& args) {
  // Switching to another user id takes root's rights, so other users run the program as they are.
  return run_cli_after(::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "", args);
}
#endif

std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false, in_record = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
      continue;
    }
    in_record = true;
    if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(field);
      field.clear();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      record.push_back(field);
      records.push_back(record);
      record.clear();
      field.clear();
      in_record = false;
    } else {
      field += c;
    }
  }
  // Text whose last line has no line end still yields that record, while a final line end adds no
  // empty one: a,b gives one row either way.
  if (in_record) {
    record.push_back(field);
    records.push_back(record);
  }
  return records;
}

}  // namespace vestrel::test
