// The preview pane on the offscreen platform, over an image made with mkfs.fat and mtools that holds
// a deleted real JPEG, a text, a binary file and a JPEG whose clusters another file took.
#include <QCryptographicHash>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "base/text_table.h"
#include "app/window/main_window.h"
#include "tests/window/window_fixture.h"

using namespace vestrel;
using namespace vestrel::test;

namespace {

QString txt(int n) { return QString::fromStdString(get_text(kEnglishBase, n)); }

// The truth's SHA-256 of a deleted file of the preview image.
QString truth_sha(const QString& name) {
  // A missing file or row yields an empty string, which can't equal a 64-digit digest, so the
  // comparison that uses it fails instead of passing unnoticed.
  QFile f(QStringLiteral(VESTREL_FIXTURES_DIR "/preview-fat16.truth.tsv"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : f.readAll().split('\n')) {
    const QStringList cells = QString::fromUtf8(line).split('\t');
    // The name is the fourth column and the digest the sixth, so a line with fewer than six cells,
    // such as the empty one after a final newline, is passed over.
    if (cells.size() > 5 && cells[3] == name) return cells[5];
  }
  return {};
}

}  // namespace

class PreviewTest : public QObject {
  Q_OBJECT

  QTemporaryDir images_;
  QString image_;
  // Held by pointer so that init() can swap in a fresh directory; the replaced QTemporaryDir
  // deletes its folder.
  std::unique_ptr<QTemporaryDir> settings_dir_;

  // The callers select rows as soon as this returns, so the scan must have filled the list by the
  // time click() comes back.
  std::unique_ptr<MainWindow> scanned() {
    auto w = std::make_unique<MainWindow>(std::vector<std::string>{image_.toStdString()}, false);
    w->show();
    w->StartAdvToolButton->click();
    w->AdvListView->setFocus();
    return w;
  }

  // A row number is a position in Visible, whose values index Files; the first row with the name
  // wins.
  static void select(MainWindow& w, const std::string& name) {
    const AppState& st = w.state();
    for (size_t r = 0; r < st.Visible.size(); ++r)
      if (st.Files[size_t(st.Visible[r])].Name == name) {
        w.AdvListView->selectRow(int(r));
        return;
      }
    QFAIL(("no row " + name).c_str());
  }

  // True once any of the three views is shown. isHidden() asks about the widget's own flag, so a
  // parent that isn't on screen doesn't affect the answer.
  static bool settled(MainWindow& w) { return !w.PreviewPanel->Note->isHidden() || !w.PreviewPanel->Image->isHidden() ||
                                              !w.PreviewPanel->Content->isHidden(); }

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    image_ = unpack_fixture(QStringLiteral("preview-fat16"), images_);
    QVERIFY2(!image_.isEmpty(), "fixture image missing (tools/make_fixtures.sh)");
  }

  void init() {
    settings_dir_ = std::make_unique<QTemporaryDir>();
    // setPath() affects only QSettings objects created afterwards, so this has to run before a
    // test builds its window.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_->path());
  }

  void eachKindOfContent() {
    auto w = scanned();
    PreviewPane* pane = w->PreviewPanel;

    select(*w, "holiday photo.jpg");
    // The preview arrives through the event loop, so each first check after a selection polls
    // instead of testing once.
    QTRY_VERIFY(!pane->Image->isHidden());
    QCOMPARE(pane->Image->image().size(), QSize(480, 320));
    QCOMPARE(pane->PixelSize->text(), txt(kTextPreviewPixels).arg(480).arg(320));
    QVERIFY(pane->Note->isHidden() && pane->Content->isHidden());

    select(*w, "meeting notes.txt");
    QTRY_VERIFY(!pane->Content->isHidden());
    const QByteArray shown = pane->Content->toPlainText().toUtf8();
    QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(shown, QCryptographicHash::Sha256).toHex()),
             truth_sha(QStringLiteral("meeting notes.txt")));
    QVERIFY(pane->Image->isHidden() && pane->Note->isHidden());

    select(*w, "sensor data.bin");
    QTRY_VERIFY(pane->Content->toPlainText().startsWith(QStringLiteral("00000000  ")));
    QVERIFY(pane->Note->isHidden());

    // Its clusters hold the text that took them: the pane says what that means and shows the bytes.
    select(*w, "overwritten.jpg");
    // Wait for the note, not the dump: the previous selection left a dump with the same first
    // offset on screen, so a check of Content could pass before this file is loaded.
    QTRY_VERIFY(!pane->Note->isHidden());
    QVERIFY(pane->Note->text().contains(txt(kTextPreviewNotLikeImage).arg(QStringLiteral("JPEG"))));
    QVERIFY(pane->Content->toPlainText().startsWith(QStringLiteral("00000000  ")));
    QVERIFY(pane->Image->isHidden());
  }

  void aNewSelectionDropsTheOneLoading() {
    auto w = scanned();
    QSignalSpy delivered(w->findChild<PreviewLoader*>(), &PreviewLoader::ready);
    select(*w, "holiday photo.jpg");
    // No event loop runs between the two selections, so the first result can't be delivered before
    // the second request replaces it.
    select(*w, "meeting notes.txt");
    QTRY_VERIFY(settled(*w));
    QTest::qWait(200);  // a late image would arrive by now
    QCOMPARE(delivered.size(), 1);
    QVERIFY(w->PreviewPanel->Image->isHidden());
    QVERIFY(!w->PreviewPanel->Content->isHidden());
  }

  void leavingTheListOrAScanDropsThePreview() {
    auto w = scanned();
    QSignalSpy delivered(w->findChild<PreviewLoader*>(), &PreviewLoader::ready);
    select(*w, "holiday photo.jpg");
    w->StartAdvToolButton->click();  // a new scan takes the list away
    QTest::qWait(200);
    QCOMPARE(delivered.size(), 0);
    QVERIFY(w->AdvMemo->isVisible());
    QVERIFY(w->PreviewPanel->isHidden());
    QVERIFY(w->PreviewPanel->Image->isHidden());
  }

  void thePaneGrowsByDragging() {
    auto w = scanned();
    w->resize(1000, 700);
    QTest::qWait(50);
    const int before = w->PanelBottom->height();
    QVERIFY(before > 80);  // it starts above the log's least height
    const QList<int> sizes = w->PreviewSplitter->sizes();
    // The 200 pixels move from one pane to the other, so 400 and 250 would become 200 and 450. The
    // sum stays the same, which keeps QSplitter from rescaling the sizes.
    w->PreviewSplitter->setSizes({sizes[0] - 200, sizes[1] + 200});
    QCOMPARE(w->PanelBottom->height(), before + 200);
  }
};

QTEST_MAIN(PreviewTest)
#include "preview_test.moc"
