#pragma once
// The window's side of the host interface.
#include <QPlainTextEdit>
#include <QWidget>

#include "app/host.h"

namespace vestrel {

class QtHost : public Host {
 public:
  QtHost(QWidget* parent, QPlainTextEdit* log) : parent_(parent), log_(log) {}
  void append_log(const std::string& line) override;
  void show_message(MessageKind kind, const std::string& text) override;
  bool ask_yes_no(const std::string& question) override;
  std::string ask_save_path(const std::string& suggested_name) override;
  void set_file_count_text(const std::string&) override {}
  void set_progress_max(int64_t) override {}
  void set_progress_position(int64_t) override {}
  void pump_messages() override;

 private:
  QWidget* parent_;
  QPlainTextEdit* log_;
};

}  // namespace vestrel
