#pragma once
// What the tool needs of the console it runs in that differs between Linux and Windows.
#include <string>
#include <vector>

namespace vestrel::cli {

// The program's arguments as UTF-8. Windows hands main() its arguments in the ANSI code page, where a
// name with characters outside it is lost, so there they are read again from the wide command line.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Windows: UTF-8 console output, escape sequences for the progress bar, and stdout and stderr in binary
// mode so that no LF becomes CR LF (a CSV's CR LF would end CR CR LF). Nothing to do elsewhere.
void prepare_console();

}  // namespace vestrel::cli
