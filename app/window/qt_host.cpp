/*
 * Carries out the core's requests on Qt widgets, converting between std::string and QString.
 * Questions and messages block until answered, while the progress calls fit 64-bit counts into the
 * bar's int range.
 */
#include "app/window/qt_host.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <algorithm>
#include <climits>

namespace vestrel {

void QtHost::append_log(const std::string& line) {
  QString shown = QString::fromStdString(line);
  // Laid out from the right, a word of left-to-right script with its marks ("C:\", "/media/card.img") is held
  // together between two left-to-right marks, so that "C:\" does not show as "\:C".
  if (log_->layoutDirection() == Qt::RightToLeft) {
    // Matches a run without spaces or characters from U+0590 to U+08FF that holds at least one
    // ASCII letter or digit; punctuation alone gets no marks.
    static const QRegularExpression latin(QStringLiteral("([^\\s\\x{0590}-\\x{08FF}]*[A-Za-z0-9][^\\s\\x{0590}-\\x{08FF}]*)"));
    shown.replace(latin, QStringLiteral("\u200E\\1\u200E"));
  }
  log_->appendPlainText(shown);
}

void QtHost::show_message(MessageKind kind, const std::string& text) {
  QMessageBox box(kind == MessageKind::Error         ? QMessageBox::Critical
                  : kind == MessageKind::Information ? QMessageBox::Information
                                                     : QMessageBox::NoIcon,
                  QStringLiteral("Vestrel"), QString::fromStdString(text), QMessageBox::Ok, parent_);
  box.exec();
}

bool QtHost::ask_yes_no(const std::string& question) {
  // No is the default button, so pressing Enter straight away returns false.
  return QMessageBox::question(parent_, QStringLiteral("Vestrel"), QString::fromStdString(question),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

std::string QtHost::ask_save_path(const std::string& suggested_name) {
  // A cancelled dialog gives an empty string.
  return QFileDialog::getSaveFileName(parent_, QString(), QString::fromStdString(suggested_name)).toStdString();
}

void QtHost::set_file_count_text(const std::string& text) { file_count_->setText(QString::fromStdString(text)); }

// The bar counts in int; larger totals are shown in proportion.
void QtHost::set_progress_max(int64_t max) {
  // At least 1, because a bar with both minimum and maximum at 0 turns into a busy indicator, and
  // the division below needs a nonzero total.
  progress_max_ = std::max<int64_t>(max, 1);
  progress_->setMaximum(static_cast<int>(std::min<int64_t>(progress_max_, INT_MAX)));
}

void QtHost::set_progress_position(int64_t position) {
  // Clamped to the last maximum set, so the maximum has to be set before the positions.
  position = std::clamp<int64_t>(position, 0, progress_max_);
  // With a total of 4294967294, position 2147483647 is half, so the bar gets 1073741823 of
  // INT_MAX.
  progress_->setValue(progress_max_ <= INT_MAX
                         ? static_cast<int>(position)
                         : static_cast<int>(static_cast<double>(position) / static_cast<double>(progress_max_) * INT_MAX));
}

void QtHost::pump_messages() {
  if (BeforePump) BeforePump();
  // Event handlers run inside this call, so a user's click can be handled while the caller's
  // action is still in progress.
  QApplication::processEvents();
}

}  // namespace vestrel
