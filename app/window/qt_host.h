#pragma once
// The window's side of the host interface: log, message boxes, dialogs, status bar and the message pump.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QWidget>
#include <functional>

#include "base/host.h"

namespace vestrel {

class QtHost : public Host {
 public:
  QtHost(QWidget* parent, QPlainTextEdit* log, QLabel* file_count, QProgressBar* progress)
      : parent_(parent), log_(log), file_count_(file_count), progress_(progress) {}
  void append_log(const std::string& line) override;
  void show_message(MessageKind kind, const std::string& text) override;
  bool ask_yes_no(const std::string& question) override;
  std::string ask_save_path(const std::string& suggested_name) override;
  void set_file_count_text(const std::string& text) override;
  void set_progress_max(int64_t max) override;
  void set_progress_position(int64_t position) override;
  void pump_messages() override;

  // Runs before each pump, so the controls show the core's busy state while an action runs.
  std::function<void()> BeforePump;

 private:
  QWidget* parent_;
  QPlainTextEdit* log_;
  QLabel* file_count_;
  QProgressBar* progress_;
  int64_t progress_max_ = 100;
};

}  // namespace vestrel
