/*
 * Unpacks and hashes files for the window tests and answers modal dialogs from a polling timer.
 * The dialog helpers return at once, so call them before the action that opens the dialog, because
 * its exec() blocks the caller until it closes.
 */
#include "tests/window/window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTimer>
#include <zlib.h>

namespace vestrel::test {

QString unpack_fixture(const QString& name, const QTemporaryDir& dir) {
  const QString gz = QStringLiteral(VESTREL_FIXTURES_DIR "/") + name + QStringLiteral(".img.gz");
  const QString out_path = dir.filePath(name + QStringLiteral(".img"));
  gzFile in = gzopen(gz.toLocal8Bit().constData(), "rb");
  if (!in) return {};
  QFile out(out_path);
  if (!out.open(QIODevice::WriteOnly)) {
    gzclose(in);
    return {};
  }
  char buffer[1 << 16];
  int n = 0;
  while ((n = gzread(in, buffer, sizeof buffer)) > 0) out.write(buffer, n);
  gzclose(in);
  // gzread() gives 0 at the end and a negative value on a damaged stream, which is reported as an
  // empty path.
  return n < 0 ? QString() : out_path;
}

QString file_sha256(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

void on_next_modal(std::function<void(QWidget*)> action) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    // Stop before acting: the action may run an event loop of its own, where another tick would
    // call it twice.
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start(10);
}

void answer_next_box(QMessageBox::StandardButton button) {
  on_next_modal([button](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) box->button(button)->click();
  });
}

}  // namespace vestrel::test
