#pragma once
// The host of the command-line tool: log lines and messages go to stderr.
#include <iostream>

#include "app/host.h"

namespace vestrel {

class TerminalHost : public Host {
 public:
  void append_log(const std::string& line) override { std::cerr << line << "\n"; }
  void show_message(MessageKind, const std::string&) override {}  // the log line follows anyway
  bool ask_yes_no(const std::string&) override { return false; }
  void set_file_count_text(const std::string&) override {}
  void set_progress_max(int64_t) override {}
  void set_progress_position(int64_t) override {}
  void pump_messages() override {}
};

}  // namespace vestrel
