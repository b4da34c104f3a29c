#pragma once
// What the core asks of the program that hosts it: the window, the command-line tool or a test.
#include <cstdint>
#include <string>
#include <vector>

namespace vestrel {

enum class MessageKind { Error, Information, Custom };

class Host {
 public:
  virtual ~Host() = default;
  // Appends one line to the log.
  virtual void append_log(const std::string& line) = 0;
  // Appends a line that reports a failure; a host that shows few lines still shows these.
  virtual void append_problem(const std::string& line) { append_log(line); }
  // Shows a modal message box with an OK button; returns when it is closed.
  virtual void show_message(MessageKind kind, const std::string& text) = 0;
  virtual bool ask_yes_no(const std::string& question) = 0;
  // A save-file dialog offering suggested_name; the chosen path, or empty when cancelled.
  virtual std::string ask_save_path(const std::string& suggested_name) = 0;
  // The "Files: N" text of the status bar.
  virtual void set_file_count_text(const std::string& text) = 0;
  virtual void set_progress_max(int64_t max) = 0;
  virtual void set_progress_position(int64_t position) = 0;
  // Lets the host handle pending user input (a Stop click, Ctrl+C, a repaint).
  virtual void pump_messages() = 0;
};

// A host that shows nothing and declines every question, for work that no user watches.
class QuietHost : public Host {
 public:
  void append_log(const std::string&) override {}
  void show_message(MessageKind, const std::string&) override {}
  bool ask_yes_no(const std::string&) override { return false; }
  std::string ask_save_path(const std::string&) override { return {}; }
  void set_file_count_text(const std::string&) override {}
  void set_progress_max(int64_t) override {}
  void set_progress_position(int64_t) override {}
  void pump_messages() override {}
};

// A host for work on a thread of its own: keeps the lines and boxes it is given, for the real host to show in
// the same order once the work has ended (hosts are not shared between threads). Questions are declined.
class DeferredHost : public QuietHost {
 public:
  void append_log(const std::string& line) override { kept_.push_back({Report::Log, {}, line}); }
  void append_problem(const std::string& line) override { kept_.push_back({Report::Problem, {}, line}); }
  void show_message(MessageKind kind, const std::string& text) override { kept_.push_back({Report::Box, kind, text}); }
  void replay(Host& host) const;

 private:
  struct Kept {
    enum class Report { Log, Problem, Box } How;
    MessageKind Kind;
    std::string Text;
  };
  using Report = Kept::Report;
  std::vector<Kept> kept_;
};

// Logs a line, first showing it in a box of the given kind when asked; an error line is logged as a problem.
void out_text(Host& host, const std::string& text, MessageKind kind = MessageKind::Custom, bool show_box = false);

}  // namespace vestrel
