#pragma once
// Runs the built vestrel-cli with arguments and captures its exit code, stdout and stderr.
#include <string>
#include <vector>

namespace vestrel::test {

struct CliResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

CliResult run_cli(const std::vector<std::string>& args);
// The same as an ordinary user: as the user nobody when the tests run as root.
CliResult run_cli_unprivileged(const std::vector<std::string>& args);

// A file's whole content as text; empty when it cannot be read.
std::string read_text(const std::string& path);

// RFC 4180 records: fields unquoted, "" inside quotes taken as one quote, CRLF or LF between records.
std::vector<std::vector<std::string>> parse_csv(const std::string& text);

}  // namespace vestrel::test
