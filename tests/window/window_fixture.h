#pragma once
// Helpers of the window tests: fixture images, stored settings in a temporary place, modal answers.
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace vestrel::test {

// Unpacks tests/fixtures/<name>.img.gz into dir and returns the image's path (empty when missing).
QString unpack_fixture(const QString& name, const QTemporaryDir& dir);

// The SHA-256 of a file's bytes in hex.
QString file_sha256(const QString& path);

// Runs action on the next modal window that opens (a message box or a dialog), from inside its loop.
void on_next_modal(std::function<void(QWidget*)> action);

// Answers the next message box with button.
void answer_next_box(QMessageBox::StandardButton button);

}  // namespace vestrel::test
