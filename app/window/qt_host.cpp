#include "app/window/qt_host.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace vestrel {

void QtHost::append_log(const std::string& line) { log_->appendPlainText(QString::fromStdString(line)); }

void QtHost::show_message(MessageKind kind, const std::string& text) {
  QMessageBox box(kind == MessageKind::Error         ? QMessageBox::Critical
                  : kind == MessageKind::Information ? QMessageBox::Information
                                                     : QMessageBox::NoIcon,
                  QStringLiteral("Vestrel"), QString::fromStdString(text), QMessageBox::Ok, parent_);
  box.exec();
}

bool QtHost::ask_yes_no(const std::string& question) {
  return QMessageBox::question(parent_, QStringLiteral("Vestrel"), QString::fromStdString(question)) ==
         QMessageBox::Yes;
}

std::string QtHost::ask_save_path(const std::string& suggested_name) {
  return QFileDialog::getSaveFileName(parent_, QString(), QString::fromStdString(suggested_name)).toStdString();
}

void QtHost::pump_messages() { QApplication::processEvents(); }

}  // namespace vestrel
