// The window on the offscreen platform: start-up and settings, a scan-to-undelete flow on fixture images,
// busy states, filter dialog, languages, administrator mode, preview pane, help and layout.
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <stdexcept>

#include "base/text_table.h"
#include "app/version_info.h"
#include "app/window/main_window.h"
#include "app/window/settings.h"
#include "tests/window/window_fixture.h"

using namespace vestrel;
using namespace vestrel::test;

namespace {

// The expected texts come from the program's own table, so the tests check which text is shown
// where and do not pin its wording.
QString txt(int base, int n) { return QString::fromStdString(get_text(base, n)); }

// Half of a 1366 x 768 laptop screen, as a window beside another.
constexpr QSize kHalfScreen(683, 740);

// A new QSettings object is opened per call and finds the temporary place that init() has set. A
// key that is not stored gives an invalid QVariant, which the tests use to tell "removed" from
// "stored as empty".
QVariant stored(const char* name) { return QSettings(QStringLiteral("Corvane"), QStringLiteral("Vestrel")).value(name); }

// SHA-256 of every deleted file of a fixture by "folder/name" as the truth file lists it.
std::map<QString, QString> truth_sha(const QString& name) {
  // When the truth file cannot be opened the map stays empty, and the at() calls of the tests then
  // throw instead of comparing with an empty hash.
  std::map<QString, QString> sha;
  QFile f(QStringLiteral(VESTREL_FIXTURES_DIR "/") + name + QStringLiteral(".truth.tsv"));
  if (!f.open(QIODevice::ReadOnly)) return sha;
  for (const QByteArray& line : f.readAll().split('\n')) {
    const QStringList cells = QString::fromUtf8(line).split('\t');
    // The size test guards cells[5] and also drops the empty piece after a final line break.
    // Folder and name are joined without a separator, so the folder cell has to end in a slash:
    // "/dir1/" and "level one.txt" give the key "/dir1/level one.txt".
    if (cells.size() > 5 && cells[0] == QStringLiteral("deleted") && cells[1] == QStringLiteral("file"))
      sha[cells[2] + cells[3]] = cells[5];
  }
  return sha;
}

// Finds a file's row in the current view, not its index in Files: Visible holds the indices into
// Files in view order. A row is therefore good only until the next sort, filter, tree choice or
// wipe. The drive letter is compared in lower case and is needed because both fixtures hold files
// of the same name. The first match wins, and -1 means that the view does not show the file.
int row_of(MainWindow& w, const std::string& name, char letter = 'c') {
  const AppState& st = w.state();
  for (size_t r = 0; r < st.Visible.size(); ++r) {
    const FileInfo& f = st.Files[static_cast<size_t>(st.Visible[r])];
    if (f.Name == name && f.DriveLetter == letter) return static_cast<int>(r);
  }
  return -1;
}

// Gives a reference into the live store, so a test can also change the record behind a row. The
// row is not checked: a -1 from row_of() must not be passed on, and the reference must not be kept
// across a scan or a wipe.
FileInfo& record_at(MainWindow& w, int row) { return w.state().Files[static_cast<size_t>(w.state().Visible[static_cast<size_t>(row)])]; }

// Scrolls first, because a click at the centre of a row outside the visible part would not reach
// it. The event goes to the viewport, which is the widget that takes the mouse input of an item
// view. In column 0 such a click changes the tick.
void click_cell(MainWindow& w, int row, int column, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  const QModelIndex index = w.model()->index(row, column);
  w.AdvListView->scrollTo(index);
  QTest::mouseClick(w.AdvListView->viewport(), Qt::LeftButton, mods, w.AdvListView->visualRect(index).center());
}

// Looks at direct children alone and returns the first match, or nullptr. A prefix is enough for
// captions that end in a count, such as "Text Documents (%1)".
QTreeWidgetItem* child_starting(QTreeWidgetItem* parent, const QString& prefix) {
  for (int i = 0; i < parent->childCount(); ++i)
    if (parent->child(i)->text(kTextLanguageName).startsWith(prefix)) return parent->child(i);
  return nullptr;
}

// Compares whole log lines, so a line that merely contains the text does not count. Tests that
// know just a part of a line search toPlainText() instead.
bool log_has(MainWindow& w, const QString& line) { return w.AdvMemo->toPlainText().split('\n').contains(line); }

// Takes the place of the desktop for the URLs that the window opens.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  // QDesktopServices calls the handler by its slot name, so "open" has to stay a slot that takes
  // one QUrl. The registration holds for the whole process, not for one window.
  UrlRecorder() {
    for (const char* scheme : {"http", "https", "mailto", "file"}) QDesktopServices::setUrlHandler(scheme, this, "open");
  }
  // Gives the schemes back, so that openFailureIsShown(), which runs later, meets the platform's
  // own behaviour.
  ~UrlRecorder() override {
    for (const char* scheme : {"http", "https", "mailto", "file"}) QDesktopServices::unsetUrlHandler(scheme);
  }
  // Kept in the order of the calls, because the test compares the whole sequence.
  std::vector<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened.push_back(url); }
};

// Reads the ticks in tree order, so entry i belongs to child i of the root item, which holds the
// drives as its children.
std::vector<Qt::CheckState> drive_ticks(MainWindow& w) {
  std::vector<Qt::CheckState> ticks;
  QTreeWidgetItem* root = w.DriveHTMLTreeview->topLevelItem(0);
  for (int i = 0; i < root->childCount(); ++i) ticks.push_back(root->child(i)->checkState(0));
  return ticks;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared: initTestCase() once, then init()
// before each of the tests. A test opens its own window, so what the tests share is the unpacked
// images; settings do not pass from one test to the next. Operations such as a scan or an undelete
// run inside click() and process events meanwhile, so a test reads results right after the click
// and looks into the running operation through a timer set before it.
class WindowTest : public QObject {
  Q_OBJECT

 private:
  // Shared by the tests, so nothing may write to the images in it. Tests that wipe a file unpack a
  // copy into a directory of their own.
  QTemporaryDir images_;
  QString fat16_, fat32_;
  // Held by pointer so that init() can replace the directory; destroying the old one removes the
  // settings that the previous test stored.
  std::unique_ptr<QTemporaryDir> settings_dir_;

  // Lists the images as drives in the order given, beginning with C:. Settings that the window is
  // to start with must be stored before this call, and init() must have run, or the window would
  // read the settings of another place.
  std::unique_ptr<MainWindow> open_window(std::vector<QString> images) {
    std::vector<std::string> paths;
    for (const QString& p : images) paths.push_back(p.toStdString());
    auto w = std::make_unique<MainWindow>(std::move(paths), false);
    w->show();
    return w;
  }

  // A window on both images with both drives scanned.
  std::unique_ptr<MainWindow> scanned_window() {
    // The order fixes the letters: the fat16 image is C: and the fat32 image is D:, which row_of()
    // and the truth files of the tests rely on.
    auto w = open_window({fat16_, fat32_});
    w->MenuItem3->trigger();
    // Returns when the scan is over, so callers can use the results at once.
    w->StartAdvToolButton->click();
    return w;
  }

 private slots:
  void initTestCase() {
    // Moves the standard locations to test ones, so the Documents folder that the window offers as
    // target is not the user's own. It has to come before the first window asks for it.
    QStandardPaths::setTestModeEnabled(true);
    fat16_ = unpack_fixture(QStringLiteral("fat16"), images_);
    fat32_ = unpack_fixture(QStringLiteral("fat32"), images_);
    // A failure in this function makes Qt Test skip the tests, which could do nothing useful
    // without the images.
    QVERIFY2(!fat16_.isEmpty() && !fat32_.isEmpty(), "fixture images missing (tools/make_fixtures.sh)");
  }

  void init() {
    settings_dir_ = std::make_unique<QTemporaryDir>();
    // setPath() affects QSettings objects made after it, so this has to run before a window opens
    // or stored() is called. Both formats are set, because the QSettings objects of the tests name
    // none and so use the default one.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_->path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_->path());
  }

  // Keys are found without regard to case, as "companyname" shows. An empty value and a missing
  // key differ: the first gives an empty string, the second throws.
  void versionResource() {
    const auto bytes = program_version_resource();
    TVersionInfo info(bytes);
    QVERIFY(info.Parse());
    QCOMPARE(info.GetValue("ProductName"), std::string("Vestrel"));
    QCOMPARE(info.GetValue("companyname"), std::string("Corvane"));
    QCOMPARE(info.GetValue("FileVersion"), std::string("2.5.5.0"));
    QCOMPARE(info.GetValue("ProductVersion"), std::string("2.55"));
    QCOMPARE(info.GetValue("LegalCopyright"), std::string());
    QCOMPARE(info.Translations(), std::vector<uint32_t>{0x04E40C09});
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, info.GetValue("Missing"));

    // A wrong signature of the fixed part, and a resource cut short: every value is "Key not found".
    std::vector<uint8_t> bad_signature(bytes.begin(), bytes.end());
    // XOR with 0xFF flips all bits of the byte, so it differs from the right one whatever that
    // was.
    bad_signature[40] ^= 0xFF;
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    for (const auto& broken : {bad_signature, cut}) {
      TVersionInfo bad(broken);
      QVERIFY(!bad.Parse());
      QVERIFY_THROWS_EXCEPTION(std::runtime_error, bad.GetValue("ProductName"));
    }
    // Empty input is refused by the constructor itself, while broken data can be held and is
    // reported by Parse() returning false.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TVersionInfo(std::span<const uint8_t>()));
  }

  // Pins the defaults of a window that finds no stored settings.
  void firstStartWithoutSettings() {
    auto w = open_window({fat16_, fat32_});
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QCOMPARE(w->windowTitle(), QStringLiteral("Vestrel -  Main"));
    QCOMPARE(w->StatusPanels[0]->text(), QStringLiteral("Version: 2.5.5.0"));
    QCOMPARE(w->StatusPanels[1]->text(), QStringLiteral("Filter OFF"));
    QCOMPARE(w->DrivesSectionLabel->text(), QStringLiteral("Fast Search (2)"));
    QCOMPARE(w->SaveAdvDirectoryEdit->text(), documents);
    QVERIFY(!w->KeepFolderHTMLCheckBox->isChecked());
    // Panels 0 and 1 show the folders and types of a scan's result, so they stay hidden until
    // there is one; fullFlowOnFixtures() checks that a scan brings them up.
    QVERIFY(!w->AdvNavBarLeft->isPanelVisible(0) && !w->AdvNavBarLeft->isPanelVisible(1));
    QVERIFY(!w->UndeleteAdvToolButton->isEnabled() && !w->SortByALComboBox->isEnabled());
    // Counting instead of searching makes the test fail when the start-up writes the text twice.
    QCOMPARE(w->AdvMemo->toPlainText().count(txt(kEnglishBase, 42)), 1);
    // The handlers of the edit field and the check boxes store a change at once. Filling these
    // widgets at start-up must therefore not end up in the store, or a mere start would fix
    // today's defaults as the user's choice.
    QVERIFY2(!settings_exist(), "the start-up itself stores nothing");
    // The drive tree: every image named at start is ticked.
    QTreeWidgetItem* root = w->DriveHTMLTreeview->topLevelItem(0);
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(0)->checkState(0), Qt::Checked);
    QCOMPARE(root->child(1)->checkState(0), Qt::Checked);
  }

  void startWithStoredSettings() {
    {
      // The block ends the life of this object, and its destructor writes the values out before
      // the window reads them.
      QSettings s(QStringLiteral("Corvane"), QStringLiteral("Vestrel"));
      s.setValue("language", "30000");
      s.setValue("path", "/srv/recovered");
      s.setValue("kfs", "1");
      s.setValue("deep", "1");
      s.setValue("carve", "1");
    }
    auto w = open_window({fat16_});
    QCOMPARE(w->windowTitle(), QStringLiteral("Vestrel") + txt(30000, 5));
    QCOMPARE(w->StartAdvToolButton->text(), txt(30000, 12));
    QCOMPARE(w->SaveAdvDirectoryEdit->text(), QStringLiteral("/srv/recovered"));
    QVERIFY(w->KeepFolderHTMLCheckBox->isChecked());
    QVERIFY(w->state().KeepFolders);
    // The deep scan has a menu action, a check box and a flag in the state. The three have to
    // agree after the start and after a change from either control.
    QVERIFY(w->DeepScanAction->isChecked() && w->DeepScanCheckBox->isChecked());
    QVERIFY(w->state().DeepScan);
    QCOMPARE(w->DeepScanAction->text(), txt(30000, kTextDeepScan));
    QCOMPARE(w->DeepScanCheckBox->text(), txt(30000, kTextDeepScan));
    QVERIFY(w->CarveAction->isChecked() && w->CarveCheckBox->isChecked() && w->state().Carve);
    QCOMPARE(w->CarveCheckBox->text(), txt(30000, kTextCarve));
    QCOMPARE(stored("language").toString(), QStringLiteral("30000"));

    // Every change is stored at once; choosing Documents again removes the stored path.
    w->KeepFolderHTMLCheckBox->click();
    QCOMPARE(stored("kfs").toString(), QStringLiteral("0"));
    w->KeepFolderHTMLCheckBox->click();
    QCOMPARE(stored("kfs").toString(), QStringLiteral("1"));
    // Goes from "1" to "0" through the action and back to "1" through the check box, so both
    // directions of the link between the two controls are covered.
    w->DeepScanAction->trigger();
    QCOMPARE(stored("deep").toString(), QStringLiteral("0"));
    QVERIFY(!w->state().DeepScan && !w->DeepScanCheckBox->isChecked());
    w->DeepScanCheckBox->click();
    QCOMPARE(stored("deep").toString(), QStringLiteral("1"));
    QVERIFY(w->state().DeepScan && w->DeepScanAction->isChecked());
    // The same round for carving, starting with the check box and ending with the action.
    w->CarveCheckBox->click();
    QCOMPARE(stored("carve").toString(), QStringLiteral("0"));
    QVERIFY(!w->state().Carve && !w->CarveAction->isChecked());
    w->CarveAction->trigger();
    QCOMPARE(stored("carve").toString(), QStringLiteral("1"));
    QVERIFY(w->state().Carve && w->CarveCheckBox->isChecked());
    // setText() alone is enough to store the path; the field does not wait for Enter or a loss of
    // focus.
    w->SaveAdvDirectoryEdit->setText(QStringLiteral("/srv/other"));
    QCOMPARE(stored("path").toString(), QStringLiteral("/srv/other"));
    // Documents is the default, so its key is removed, not stored, and stored() gives an invalid
    // value.
    w->SaveAdvDirectoryEdit->setText(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QVERIFY(!stored("path").isValid());
    // A value that is not a number reads as its default.
    QSettings(QStringLiteral("Corvane"), QStringLiteral("Vestrel")).setValue("language", "german");
    // The unreadable value is tried with a second window, because the stored language is taken up
    // when a window starts. The expected title is the English one.
    auto w2 = open_window({fat16_});
    QCOMPARE(w2->windowTitle(), QStringLiteral("Vestrel -  Main"));
  }

  void languageSwitchIsStored() {
    auto w = open_window({fat16_});
    const auto& langs = languages();
    QCOMPARE(w->LanguageButtons.size(), langs.size());
    // The order matters too: 22 and 23 follow each other from right to left, and 5 comes last so
    // that the layout has to turn back for a language other than English.
    for (int pick : {1, 17, 19, 22, 23, 5}) {  // German, Chinese, Japanese, Hebrew, Arabic, Greek
      const int base = langs[static_cast<size_t>(pick)].Base;
      // The button at an index belongs to the entry of languages() at the same index.
      w->LanguageButtons[static_cast<size_t>(pick)]->click();
      QCOMPARE(stored("language").toString(), QString::number(base));
      QCOMPARE(w->windowTitle(), QStringLiteral("Vestrel") + txt(base, 5));
      QCOMPARE(w->filterForm()->windowTitle(), QStringLiteral("Vestrel") + txt(base, 62));
      QCOMPARE(w->filterForm()->SetAdvToolButton->text(), txt(base, 86));
      QCOMPARE(w->HelpAdvToolButton->text(), txt(base, 88));  // English for the languages without it
      QCOMPARE(w->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), txt(base, 27));
      // No sort was chosen, so giving the entries new texts must leave entry 0 the current one.
      QCOMPARE(w->SortByALComboBox->currentIndex(), 0);
      QCOMPARE(w->SortByALComboBox->itemText(6), txt(base, 32));
      // A tooltip names the button's own language in that language, so it stays the same whichever
      // language is chosen.
      for (size_t i = 0; i < langs.size(); ++i) QCOMPARE(w->LanguageButtons[i]->toolTip(), txt(langs[i].Base, 0));
      // The File menu speaks the language too.
      QCOMPARE(w->FileMenu->title(), QStringLiteral("&") + txt(base, kTextFileMenu));
      QCOMPARE(w->OpenImage->text(), txt(base, kTextOpenImage));
      QCOMPARE(w->DeepScanAction->text(), txt(base, kTextDeepScan));
      QCOMPARE(w->CarveAction->text(), txt(base, kTextCarve));
      QCOMPARE(w->QuitAction->text(), txt(base, kTextQuit));
      QCOMPARE(w->AddImage->text(), txt(base, kTextOpenImage));
      // Hebrew and Arabic lay the window out from the right: the language column and the drives stand right
      // of the list, Start Scan right of Help, the sort choice at the left.
      const bool rtl = pick == 22 || pick == 23;
      // The change of direction is laid out through events. Without this call the positions below
      // would still be those of the previous language.
      QCoreApplication::processEvents();
      QCOMPARE(w->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
      QCOMPARE(w->filterForm()->layoutDirection(), w->layoutDirection());
      // The widgets compared have different parents, so both origins are mapped to window
      // coordinates first; a bare x() would be relative to each one's own parent.
      auto left_of = [&w](QWidget* a, QWidget* b) { return a->mapTo(w.get(), QPoint()).x() < b->mapTo(w.get(), QPoint()).x(); };
      // Comparing with rtl checks both directions in one line. For pick 17 the list stands right
      // of the language column, so left_of gives false and rtl is false; for pick 22 both are
      // true.
      QCOMPARE(left_of(w->AdvListView, w->PanelCenterLang), rtl);
      QCOMPARE(left_of(w->PanelCenterLang, w->AdvNavBarLeft), rtl);
      QCOMPARE(left_of(w->HelpAdvToolButton, w->StartAdvToolButton), rtl);
      QCOMPARE(left_of(w->SortByALComboBox, w->StartAdvToolButton), rtl);
      QCOMPARE(left_of(w->SaveAdvDirectoryEdit, w->UndelHTMLStaticText), rtl);
      QCOMPARE(left_of(w->StatusPanels[3], w->StatusPanels[0]), rtl);
    }
    // Button 0 is English, the default, so its choice removes the key as choosing Documents does
    // for the path.
    w->LanguageButtons[0]->click();
    QVERIFY(!stored("language").isValid());
    QCOMPARE(w->StartAdvToolButton->text(), QStringLiteral("Start Scan"));
    QCOMPARE(w->layoutDirection(), Qt::LeftToRight);
  }

  // Runs one window through the whole job. The parts build on each other: ticks left by one part
  // would be undeleted by the next, and the sorting at the end needs the view of all files.
  void fullFlowOnFixtures() {
    auto w = open_window({fat16_, fat32_});
    // A click on D:'s node unticks it and a second ticks it again; a click on the root changes nothing.
    QTreeWidgetItem* root = w->DriveHTMLTreeview->topLevelItem(0);
    w->DriveHTMLTreeviewClick(root);
    // The handler is called directly, so the test first sets the current item as a real click
    // would do.
    w->DriveHTMLTreeview->setCurrentItem(root->child(1));
    w->DriveHTMLTreeviewClick(root->child(1));
    QCOMPARE(root->child(1)->checkState(0), Qt::Unchecked);
    QCOMPARE(w->state().Drives[1].Selected, uint8_t{0});
    w->DriveHTMLTreeviewClick(root->child(1));
    QCOMPARE(root->child(1)->checkState(0), Qt::Checked);
    QCOMPARE(w->state().Drives[1].Selected, uint8_t{1});

    w->StartAdvToolButton->click();
    AppState& st = w->state();
    // Copied, because st refers to the live state, while the later checks need the count of this
    // scan.
    const int found = static_cast<int>(st.Files.size());
    // A lower bound lets the fixtures grow. It also makes sure that rows 0 to 5, used for the
    // ticks below, exist.
    QVERIFY(found > 20);
    QCOMPARE(w->model()->rowCount(), found);
    QCOMPARE(w->StatusPanels[2]->text(), QStringLiteral("Files: %1").arg(found));
    QVERIFY(log_has(*w, txt(kEnglishBase, 35) + QString::number(found)));
    QVERIFY(w->UndeleteAdvToolButton->isEnabled() && w->SortByALComboBox->isEnabled());
    QVERIFY(w->AdvNavBarLeft->isPanelVisible(0) && w->AdvNavBarLeft->isPanelVisible(1));
    QCOMPARE(w->StartAdvToolButton->text(), QStringLiteral("Start Scan"));

    // Folder tree: a node per drive; a drive node lists the files of its root folder only.
    QTreeWidgetItem* folders = w->FolderHTMLTreeView->topLevelItem(0);
    QCOMPARE(folders->childCount(), 2);
    QTreeWidgetItem* d_drive = child_starting(folders, QStringLiteral("D:"));
    QVERIFY(d_drive);
    w->FolderHTMLTreeView->setCurrentItem(d_drive);
    // Fewer rows than were found shows that the choice narrowed the view, and more than zero keeps
    // the loop below from passing over an empty list.
    QVERIFY(w->model()->rowCount() > 0 && w->model()->rowCount() < found);
    for (int r = 0; r < w->model()->rowCount(); ++r) QCOMPARE(record_at(*w, r).Path, std::string("D:\\"));
    // A folder two levels down lists its own files.
    QTreeWidgetItem* c_drive = child_starting(folders, QStringLiteral("C:"));
    // FAT marks a deleted entry by overwriting the first byte of its short name. The folder dir1
    // is therefore found as "_ir1", while the truth file still lists it as "/dir1/".
    QTreeWidgetItem* level1 = c_drive ? child_starting(c_drive, QStringLiteral("_ir1")) : nullptr;
    QVERIFY(level1 && level1->childCount() == 1);
    w->FolderHTMLTreeView->setCurrentItem(level1->child(0));
    QCOMPARE(w->model()->rowCount(), 1);
    QCOMPARE(record_at(*w, 0).Path, std::string("C:\\_ir1\\_ir2\\"));

    // Type tree: the text documents of both drives.
    QTreeWidgetItem* types = w->TypesTreeView->topLevelItem(0);
    QTreeWidgetItem* text_docs = child_starting(types, QStringLiteral("Text Documents ("));
    QVERIFY(text_docs);
    w->TypesTreeView->setCurrentItem(text_docs);
    // The number in the caption is compared with the rows that the choice really shows, so the
    // tree and the view cannot drift apart.
    const int text_rows = w->model()->rowCount();
    QCOMPARE(text_docs->text(kTextLanguageName), QStringLiteral("Text Documents (%1)").arg(text_rows));
    for (int r = 0; r < text_rows; ++r) QVERIFY(QString::fromStdString(record_at(*w, r).Name).endsWith(".txt", Qt::CaseInsensitive));

    // Ticks in the view of all files: click, Shift-click down to the anchor, space, and a click elsewhere.
    w->FolderHTMLTreeView->setCurrentItem(folders);
    // The root of the folder tree replaces the type choice made before, so the row numbers below
    // count in the list of all files.
    QCOMPARE(w->model()->rowCount(), found);
    click_cell(*w, 1, 0);
    QCOMPARE(record_at(*w, 1).Checked, uint8_t{1});
    // The anchor is row 1 from the click before, so rows 1 to 4 get ticked. The loop runs from 0
    // to 5 to include both neighbours: rows 0 and 5 must stay 0.
    click_cell(*w, 4, 0, Qt::ShiftModifier);
    for (int r = 0; r < 6; ++r) QCOMPARE(record_at(*w, r).Checked, uint8_t(r >= 1 && r <= 4));
    QCOMPARE(w->model()->data(w->model()->index(3, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    w->AdvListView->setFocus();
    QTest::keyClick(w->AdvListView, Qt::Key_Space);  // row 4 is the selected one
    QCOMPARE(record_at(*w, 4).Checked, uint8_t{0});
    click_cell(*w, 2, 1);  // not the tick column
    // Row 2 keeps the tick it got from the range, so a click in another column selects without
    // changing the tick.
    QCOMPARE(record_at(*w, 2).Checked, uint8_t{1});
    // Rows 1 to 3 are still ticked here. Cleared, they cannot get into the undelete below.
    w->UnselectAll1->trigger();
    for (int r = 0; r < found; ++r) QCOMPARE(record_at(*w, r).Checked, uint8_t{0});

    // Undelete flat: two files of C: into the target folder, contents as the volume held them.
    const auto truth = truth_sha(QStringLiteral("fat16"));
    QTemporaryDir out;
    w->SaveAdvDirectoryEdit->setText(out.path());
    // The row is looked up for one name at a time with the default letter C:, since the truth file
    // read above belongs to the fat16 image.
    for (const char* name : {"A long file name with spaces.txt", "many-clusters.txt"}) click_cell(*w, row_of(*w, name), 0);
    w->UndeleteAdvToolButton->click();
    QVERIFY(log_has(*w, txt(kEnglishBase, 54)));
    QCOMPARE(file_sha256(out.filePath("A long file name with spaces.txt")), truth.at("/A long file name with spaces.txt"));
    QCOMPARE(file_sha256(out.filePath("many-clusters.txt")), truth.at("/many-clusters.txt"));
    // A file that was written loses its tick. The check for "nothing ticked" further down depends
    // on this.
    QCOMPARE(record_at(*w, row_of(*w, "many-clusters.txt")).Checked, uint8_t{0});
    QCOMPARE(w->UndeleteAdvToolButton->text(), QStringLiteral("Start Undelete"));

    // Keeping folders: the file goes below its former folder path.
    QTemporaryDir kept;
    w->SaveAdvDirectoryEdit->setText(kept.path());
    // Nothing was stored, so the box starts unticked and this click turns folder keeping on.
    w->KeepFolderHTMLCheckBox->click();
    click_cell(*w, row_of(*w, "level one.txt"), 0);
    w->UndeleteAdvToolButton->click();
    // Takes the drive off the path and turns the separators: "C:\_ir1\" becomes "_ir1\" after
    // mid(3) and then "_ir1/".
    const QString folder = QString::fromStdString(record_at(*w, row_of(*w, "level one.txt")).Path).mid(3).replace('\\', '/');
    QCOMPARE(folder, QStringLiteral("_ir1/"));
    // The target has the folder name as the scan shows it, while the truth key has the name before
    // deletion.
    QCOMPARE(file_sha256(kept.filePath(folder + "level one.txt")), truth.at("/dir1/level one.txt"));
    QVERIFY(!QFile::exists(kept.filePath("level one.txt")));

    // Nothing ticked: the error box, then its log line.
    answer_next_box(QMessageBox::Ok);
    // The answer is arranged before this click, because the box runs its own loop inside click()
    // and the lines after it wait until the box is closed.
    w->UndeleteAdvToolButton->click();
    QVERIFY(log_has(*w, txt(kEnglishBase, 55)));

    // Sorting by a column header reorders the store; "None" gives back the scan order.
    w->AdvListView->horizontalHeader()->sectionClicked(3);
    // Entry 0 of the choice is "None", so column c stands at entry c + 1: the size column 3 gives
    // 4. The first click on it sorts the largest files to the top.
    QCOMPARE(w->SortByALComboBox->currentIndex(), 4);
    for (int r = 1; r < found; ++r) QVERIFY(record_at(*w, r - 1).Size >= record_at(*w, r).Size);
    w->SortByALComboBoxChange(0);
    // Record numbers start anew on another drive, so a pair of neighbours from two drives is left
    // out of the comparison.
    for (int r = 1; r < found; ++r)
      if (record_at(*w, r - 1).DriveIndex == record_at(*w, r).DriveIndex)
        QVERIFY(record_at(*w, r - 1).RecordNo < record_at(*w, r).RecordNo);
  }

  void stopEndsScan() {
    auto w = open_window({fat16_, fat32_});
    w->MenuItem3->trigger();
    // A timer of 0 ms fires when the scan first processes events, so Stop is pressed while the
    // first drive is being read.
    QTimer::singleShot(0, w.get(), [&w] { w->StopButton->click(); });
    w->StartAdvToolButton->click();
    QVERIFY(log_has(*w, txt(kEnglishBase, 39)));
    // The stop ends the whole scan, not just the current drive: D: is never begun, while C: still
    // gets its node in the folder tree.
    QVERIFY(!w->AdvMemo->toPlainText().contains(QStringLiteral("Scan D:\\")));
    QCOMPARE(w->FolderHTMLTreeView->topLevelItem(0)->childCount(), 1);
    QVERIFY(!w->StopButton->isEnabled());
    QCOMPARE(w->StartAdvToolButton->text(), QStringLiteral("Start Scan"));
  }

  void busyStates() {
    QTemporaryDir own;
    const QString image = unpack_fixture(QStringLiteral("fat16"), own);  // the wipe writes to it
    auto w = open_window({image});
    // The snapshot is taken inside the running operation and checked after it. A failing QVERIFY
    // in the timer's lambda would leave the lambda, not the test.
    struct Seen {
      // look() fills these fields by position, so their order and that of its list must be changed
      // together.
      bool language, drives, list, stop, start, undelete, sort, target, header, keep;
      QString start_caption, undelete_caption;
    };
    auto look = [&w] {
      return Seen{w->PanelCenterLang->isEnabled(), w->AdvNavBarPanelDrives->isEnabled(), w->AdvListView->isEnabled(),
                  w->StopButton->isEnabled(), w->StartAdvToolButton->isEnabled(), w->UndeleteAdvToolButton->isEnabled(),
                  w->SortByALComboBox->isEnabled(), w->SaveAdvDirectoryEdit->isEnabled(), w->HTMLabelStatus->isEnabled(),
                  w->KeepFolderHTMLCheckBox->isEnabled(), w->StartAdvToolButton->text(), w->UndeleteAdvToolButton->text()};
    };
    // Empty until the timer has fired, so checking it first proves that the operation processed
    // events at all.
    std::optional<Seen> during;
    // Must be called right before the operation starts. If events were processed in between, the
    // timer would record the idle window.
    auto watch = [&] { QTimer::singleShot(0, w.get(), [&] { during = look(); }); };

    watch();
    w->StartAdvToolButton->click();
    QVERIFY(during);
    // The start button is not judged here by its enabled state but by its caption, which turns to
    // "Stop Scan" during the run.
    QVERIFY(!during->language && !during->drives && !during->list && during->stop && !during->undelete &&
            !during->sort && !during->target && !during->header);
    QCOMPARE(during->start_caption, QStringLiteral("Stop Scan"));
    Seen after = look();
    QVERIFY(after.language && after.drives && after.list && !after.stop && after.undelete && after.sort && after.target);

    QTemporaryDir out;
    w->SaveAdvDirectoryEdit->setText(out.path());
    click_cell(*w, row_of(*w, "many-clusters.txt"), 0);
    // Without the reset, the snapshot of the scan would pass for one of the undelete.
    during.reset();
    // Lets events still waiting from the click on the cell run before the snapshot is armed.
    QTest::qWait(20);
    watch();
    w->UndeleteAdvToolButton->click();
    QVERIFY(during);
    // Unlike a scan, an undelete leaves the language buttons enabled and turns the undelete button
    // into the one that stops it; the scan button is disabled instead.
    QVERIFY(during->language && during->keep && !during->drives && !during->list && during->stop && !during->start &&
            during->undelete && !during->sort && !during->target);
    QCOMPARE(during->undelete_caption, QStringLiteral("Stop Undelete"));
    QCOMPARE(w->UndeleteSelected1->text(), txt(kEnglishBase, 36));

    // The wipe: administrator mode, one ticked file, a confirmation answered Yes.
    QTest::keyClick(w->AdvListView, Qt::Key_A, Qt::ControlModifier);
    const int rows = w->model()->rowCount();
    click_cell(*w, row_of(*w, "one-cluster.bin"), 0);
    during.reset();
    // The snapshot is armed inside the confirmation box and just before Yes. Armed any earlier,
    // the timer would fire in the box's own loop and show the state before the wipe.
    on_next_modal([&](QWidget* box) {
      watch();
      qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
    });
    w->WipeAdvToolButtonClick();
    QVERIFY(during);
    // Here both the scan and the undelete button are disabled, which leaves the Stop button to end
    // a wipe.
    QVERIFY(!during->language && !during->drives && !during->list && during->stop && !during->start &&
            !during->undelete && !during->sort && !during->target);
    after = look();
    QVERIFY(after.language && after.drives && after.list && !after.stop && after.start && after.undelete);
    // The wiped file leaves the list, so the row count and the number in the status bar both go
    // down by one.
    QCOMPARE(w->model()->rowCount(), rows - 1);
    QCOMPARE(row_of(*w, "one-cluster.bin"), -1);
    QCOMPARE(w->StatusPanels[2]->text(), QStringLiteral("Files: %1").arg(rows - 1));
    QCOMPARE(w->WipeSelected1->text(), txt(kEnglishBase, 37));
  }

  void filterDialogSetAndCancel() {
    auto w = scanned_window();
    const int all = w->model()->rowCount();
    // Has to be set before the click, which does not return until the dialog closes.
    on_next_modal([](QWidget* modal) {
      auto* dialog = qobject_cast<FilterDialog*>(modal);
      QVERIFY(dialog && !dialog->SizeDBAdvSpinEdit->isEnabled());
      dialog->SizeHTMLCheckBox->click();
      QVERIFY(dialog->SizeDBAdvSpinEdit->isEnabled());
      dialog->SizeDBAdvSpinEdit->setValue(2);
      dialog->SetAdvToolButton->click();
    });
    w->FilterAdvToolButton->click();
    QCOMPARE(w->StatusPanels[1]->text(), QStringLiteral("Filter ON"));
    // The 2 entered in the dialog becomes 2 * 1024 = 2048 bytes with the unit that is preset
    // there.
    QCOMPARE(w->state().Filter.SizeLimit, int64_t{2048});
    const int filtered = w->model()->rowCount();
    QVERIFY(filtered > 0 && filtered < all);
    // The limit itself is excluded: a file of exactly 2048 bytes is not shown.
    for (int r = 0; r < filtered; ++r) QVERIFY(record_at(*w, r).Size > 2048);

    // Cancel keeps the filter and the view; the dialog keeps what was changed.
    on_next_modal([](QWidget* modal) {
      auto* dialog = qobject_cast<FilterDialog*>(modal);
      dialog->SizeHTMLCheckBox->click();
      dialog->NameHTMLCheckBox->click();
      dialog->NameAdvEdit->setText(QStringLiteral("level"));
      dialog->CancelAdvToolButton->click();
    });
    w->FilterAdvToolButton->click();
    QCOMPARE(w->StatusPanels[1]->text(), QStringLiteral("Filter ON"));
    // The filter in force lives in the state and the entries live in the dialog's widgets. Cancel
    // leaves the state alone, so the size test is still on here although its box is already
    // unticked.
    QCOMPARE(w->state().Filter.SizeOn, uint8_t{1});
    QCOMPARE(w->state().Filter.NameOn, uint8_t{0});
    QCOMPARE(w->model()->rowCount(), filtered);
    QVERIFY(!w->filterForm()->SizeHTMLCheckBox->isChecked());
    QCOMPARE(w->filterForm()->NameAdvEdit->text(), QStringLiteral("level"));

    // Set with what the dialog now holds: the name test alone.
    on_next_modal([](QWidget* modal) { qobject_cast<FilterDialog*>(modal)->SetAdvToolButton->click(); });
    // The dialog still holds the cancelled changes, size off and the name "level", and Set has to
    // apply both.
    w->FilterAdvToolButton->click();
    for (int r = 0; r < w->model()->rowCount(); ++r)
      QVERIFY(QString::fromStdString(record_at(*w, r).Name).contains(QStringLiteral("level"), Qt::CaseInsensitive));
    QCOMPARE(w->model()->rowCount(), 4);  // level one.txt and "level three – deep.txt" on each drive
  }

  void ctrlATwiceRestores() {
    auto w = scanned_window();
    // Entering the mode appends a text to the title, so the title before is kept for the check
    // that leaving takes it off again.
    const QString title = w->windowTitle();
    QCOMPARE(w->WipeSelected1->isVisible(), false);
    w->activateWindow();
    w->AdvListView->setFocus();
    QTest::keyClick(w->AdvListView, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w->windowTitle(), title + txt(kEnglishBase, 61));
    QVERIFY(w->adminMode() && w->state().AdminMode);
    QCOMPARE(w->StatusPanels[5]->text(), QStringLiteral("ADMIN MODE"));
    // The panel has to widen for its text, which is empty outside the mode.
    QVERIFY(w->StatusPanels[5]->width() >= w->StatusPanels[5]->sizeHint().width());
    // The separators are switched with their entries, or the menus would show stray lines outside
    // the mode.
    for (QAction* a : {w->WipeSelected1, w->N2, w->AdminSeparator, w->ReadMFT, w->AdminSeparator2, w->Read1stSector})
      QVERIFY(a->isVisible());
    // Ctrl+A usually selects all rows of a list. At most one selected row shows that the window
    // took the key before the list did.
    QVERIFY2(w->AdvListView->selectionModel()->selectedRows().size() <= 1, "Ctrl+A selects no rows in the list");
    // From a text field too, and with Shift held.
    QTest::keyClick(w->SaveAdvDirectoryEdit, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w->windowTitle(), title);
    QVERIFY(!w->adminMode() && !w->state().AdminMode);
    QCOMPARE(w->StatusPanels[5]->text(), QString());
    for (QAction* a : {w->WipeSelected1, w->N2, w->AdminSeparator, w->ReadMFT, w->AdminSeparator2, w->Read1stSector})
      QVERIFY(!a->isVisible());
    // The letter without Ctrl must not switch the mode.
    QTest::keyClick(w->AdvListView, Qt::Key_A);
    QCOMPARE(w->windowTitle(), title);
  }

  void previewPaneSwitching() {
    auto w = scanned_window();
    w->activateWindow();
    // Selecting a file shows the preview and leaving the list ends it. Such focus changes work in
    // the active window, so the test waits for that first.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // A file whose first cluster lies outside the data area cannot be read at all; a "photo" holding
    // random bytes no longer looks like one.
    const int unreadable_row = row_of(*w, "many-clusters.txt");
    // Both rows are looked up before the record is renamed, as row_of() would not find the old
    // name afterwards.
    const int jpg_row = row_of(*w, "one-cluster.bin");
    // Data clusters of a FAT volume are numbered from 2, so 1 points at no data.
    record_at(*w, unreadable_row).FirstCluster = 1;
    // The capitals show that the picture type is told from the ending without regard to case,
    // while the content stays that of the .bin file.
    record_at(*w, jpg_row).Name = "photo.JPEG";
    w->AdvListView->setFocus();
    w->AdvListView->selectRow(unreadable_row);
    QVERIFY(w->AdvMemo->isHidden());
    // The log gives way at once, but the preview's result comes later through the event loop, so
    // the check is repeated until it holds.
    QTRY_VERIFY(w->PreviewStatusHTMLabel->isVisible());
    QVERIFY(w->PreviewStatusHTMLabel->text().contains(txt(kEnglishBase, 76)));
    // The header sets the active tab in bold: text 22 is the preview tab, text 21 the status tab.
    QVERIFY(w->HTMLabelStatus->fragment().contains("<B>" + txt(kEnglishBase, 22) + "</B>"));
    w->AdvListView->selectRow(jpg_row);
    QVERIFY(w->AdvMemo->isHidden());
    QTRY_VERIFY(w->PreviewStatusHTMLabel->text().contains(txt(kEnglishBase, 91).arg(QStringLiteral("JPEG"))));

    // The two clicks test the border between the tabs: x = 79 is the last pixel of the status tab
    // and x = 80 the first of the preview tab.
    w->HTMLabelStatusMouseDown(79, 5);
    QVERIFY(w->AdvMemo->isVisible());
    QVERIFY(w->HTMLabelStatus->fragment().contains("<B>" + txt(kEnglishBase, 21) + "</B>"));
    w->HTMLabelStatusMouseDown(80, 5);
    QVERIFY(w->AdvMemo->isHidden());
    // Laid out from the right, the status tab is the header's right end.
    w->LanguageButtons[23]->click();
    const int right_end = w->HTMLabelStatus->width() - 1;
    // Mirrors the border. With a width of 500, right_end is 499, so x = 420 stands for 79 and
    // still hits the status tab, while x = 419 stands for 80 and hits the preview tab.
    w->HTMLabelStatusMouseDown(right_end - 79, 5);
    QVERIFY(w->AdvMemo->isVisible());
    QVERIFY(w->HTMLabelStatus->text().contains(QStringLiteral("dir=\"rtl\"")));
    w->HTMLabelStatusMouseDown(right_end - 80, 5);
    QVERIFY(w->AdvMemo->isHidden());
    // Back to English, because the log line checked below is the English one.
    w->LanguageButtons[0]->click();

    // Leaving the list brings the log back and drops the selection.
    w->SaveAdvDirectoryEdit->setFocus();
    QVERIFY(w->AdvMemo->isVisible());
    QCOMPARE(w->AdvListView->selectedRow(), -1);
    // The preview tab with no row selected: an information box, then its log line.
    answer_next_box(QMessageBox::Ok);
    // x = 120 lies in the preview tab. With nothing to preview, the log must stay in view.
    w->HTMLabelStatusMouseDown(120, 5);
    QVERIFY(w->AdvMemo->isVisible());
    QVERIFY(log_has(*w, txt(kEnglishBase, 56)));
  }

  void helpTarget() {
    // An installation keeps the help file in share/vestrel beside bin/; the build tree beside the program.
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin) && QDir().mkpath(dir.filePath(QStringLiteral("share/vestrel"))));
    // With neither file there, the help falls back to a web address.
    QVERIFY(help_target(bin).scheme().startsWith(QStringLiteral("http")));
    // The file from the first round still exists in the second, so the second round also proves
    // that a help file beside the program goes before the one in share/vestrel.
    for (const QString& file : {dir.filePath(QStringLiteral("share/vestrel/vestrel-help.html")),
                                bin + QStringLiteral("/vestrel-help.html")}) {
      QFile help(file);
      QVERIFY(help.open(QIODevice::WriteOnly));
      // The file stays empty, since its existence alone decides.
      help.close();
      QCOMPARE(help_target(bin), QUrl::fromLocalFile(file));
    }
  }

  void imagesNamedAtStartThatCannotBeListed() {
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("card.img"));
    QStringList boxes;
    std::function<void(QWidget*)> take_box = [&boxes](QWidget* modal) {
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        boxes << box->text();
        box->button(QMessageBox::Ok)->click();
      }
    };
    // A handler set with on_next_modal() serves one window. The first therefore answers its box
    // and sets the next one while still inside the loop, before the second box can open.
    on_next_modal([&take_box](QWidget* modal) {
      take_box(modal);
      on_next_modal(take_box);
    });
    // The window starts with the image that is there, and says in a box and the log, in the user's language,
    // why the others are missing.
    QSettings(QStringLiteral("Corvane"), QStringLiteral("Vestrel")).setValue("language", "30000");
    auto w = open_window({missing, fat16_, folder.path()});
    // The boxes may come after the window is shown, so the test lets the event loop run until both
    // have been answered.
    QTRY_COMPARE(boxes.size(), 2);
    QCOMPARE(w->DriveHTMLTreeview->topLevelItem(0)->childCount(), 1);
    // The image named second becomes the first drive, because the one before it is dropped and
    // leaves no gap.
    QCOMPARE(w->state().Drives.at(0).Source.Path, fat16_.toStdString());
    const QString gone = txt(30000, kTextImageNotListed).arg(missing, txt(30000, kTextNoSuchFile));
    const QString dir = txt(30000, kTextImageNotListed).arg(folder.path(), txt(30000, kTextIsFolder));
    // The boxes come in the order of the arguments, the missing file before the folder.
    QCOMPARE(boxes, (QStringList{gone, dir}));
    QVERIFY(log_has(*w, gone) && log_has(*w, dir));
  }

  void scanThatFindsNothingPointsToTheDeepScan() {
    const QString formatted = unpack_fixture(QStringLiteral("fat16-formatted"), images_);
    QVERIFY(!formatted.isEmpty());
    // The order makes the formatted image C: and the one with deleted files D:, as the hints below
    // expect.
    auto w = open_window({formatted, fat16_});
    w->StartAdvToolButton->click();
    // Only the formatted drive, where a quick format left no deleted entry, gets the hint.
    const QString hint = txt(kEnglishBase, kTextDeepScanHint);
    QVERIFY(log_has(*w, hint.arg(QStringLiteral("C:\\"))));
    QVERIFY(!log_has(*w, hint.arg(QStringLiteral("D:\\"))));
    const size_t plain = w->state().Files.size();

    // Ticked beside Start Scan, the deep scan searches the free space and finds the formatted card's files.
    w->DeepScanCheckBox->click();
    // The hint of the first scan is still in the log and would make the last check fail.
    w->AdvMemo->clear();
    w->StartAdvToolButton->click();
    QVERIFY(w->state().Files.size() > plain);
    QVERIFY(!log_has(*w, hint.arg(QStringLiteral("C:\\"))));
  }

  void resizeShrinksOnlyProgress() {
    auto w = open_window({fat16_});
    w->resize(1029, 570);
    // Lets the layout settle before the positions are read.
    QCoreApplication::processEvents();
    const int progress = w->StatusPanels[3]->width();
    const int stop = w->StopButton->x();
    const int edit = w->SaveAdvDirectoryEdit->width();
    // The window gets 100 pixels narrower at the same height. The panels around the progress panel
    // keep their widths, so it has to give up the full 100, and the Stop button moves left by as
    // much.
    w->resize(929, 570);
    QCoreApplication::processEvents();
    QCOMPARE(w->StatusPanels[0]->width(), 100);
    QCOMPARE(w->StatusPanels[2]->width(), 95);
    QCOMPARE(w->StatusPanels[3]->width(), progress - 100);
    QCOMPARE(w->StopButton->x(), stop - 100);
    QCOMPARE(w->SaveAdvDirectoryEdit->width(), edit - 100);
    // right() is the last pixel inside the widget, so width() - 6 leaves 5 free pixels at the
    // edge.
    QCOMPARE(w->SortByALComboBox->geometry().right(), w->PanelTop->width() - 6);
  }

  void listFollowsTheWindowAndShowsCutNamesWhole() {
    auto w = scanned_window();
    QHeaderView* header = w->AdvListView->horizontalHeader();
    auto columns = [header] {
      std::vector<int> widths;
      for (int c = 0; c < header->count(); ++c) widths.push_back(header->sectionSize(c));
      return widths;
    };
    w->resize(1200, 700);
    QCoreApplication::processEvents();
    const std::vector<int> before = columns();
    w->resize(1500, 700);
    QCoreApplication::processEvents();
    const std::vector<int> after = columns();
    // Names and paths take the new width; the other columns keep theirs; nothing is left over.
    QVERIFY(after[0] > before[0] && after[1] > before[1]);
    // Compares the columns from 2 on, that is without names and paths.
    QCOMPARE(std::vector<int>(after.begin() + 2, after.end()), std::vector<int>(before.begin() + 2, before.end()));
    // Equal lengths mean neither an empty strip beside the last column nor a need to scroll
    // sideways.
    QCOMPARE(header->length(), w->AdvListView->viewport()->width());

    const int row = row_of(*w, "level three – deep.txt");
    QVERIFY(row >= 0);
    w->AdvListView->scrollTo(w->model()->index(row, 0));
    const QPoint cell = w->AdvListView->visualRect(w->model()->index(row, 0)).center();
    QVERIFY2(w->AdvListView->cutTextAt(cell).isEmpty(), "a name the column shows whole gets no tooltip");
    // Room for the text alone is not enough beside the tick box.
    w->AdvListView->setColumnWidth(0, w->AdvListView->fontMetrics().horizontalAdvance(QStringLiteral("level three – deep.txt")) + 8);
    // The cell's place is worked out again, as the new width has moved its centre. The 8 pixels
    // added are less than the tick box takes, so the name is cut and returned in full.
    QCOMPARE(w->AdvListView->cutTextAt(w->AdvListView->visualRect(w->model()->index(row, 0)).center()),
             QStringLiteral("level three – deep.txt"));
  }

  void previewPaneStartsAtAUsefulHeight() {
    auto w = open_window({fat16_});
    QCoreApplication::processEvents();
    QVERIFY2(w->PanelBottom->height() >= w->PreviewSplitter->height() / 3,
             qPrintable(QStringLiteral("%1 of %2").arg(w->PanelBottom->height()).arg(w->PreviewSplitter->height())));
  }

  void captionsFitInEveryLanguage() {
    auto w = scanned_window();
    const QSize designed = w->size();
    FilterDialog* filter = w->filterForm();
    // Faults are collected and reported together at the end, so that one run lists them for the
    // whole set of languages.
    QStringList problems;
    for (size_t i = 0; i < languages().size(); ++i) {
      w->LanguageButtons[i]->click();
      QStringList cut;
      // A caption counts as cut when its widget is narrower than its size hint.
      auto check = [&cut](QWidget* c, const QString& caption) {
        if (c->width() < c->sizeHint().width()) cut << QStringLiteral("%1 (%2 < %3)").arg(caption).arg(c->width()).arg(c->sizeHint().width());
      };
      // At the designed size, at half a laptop screen and at the minimum size nothing is cut or overlaps; a row
      // that wraps makes the window taller.
      for (const QSize size : {designed, kHalfScreen, w->minimumSize()}) {
        w->resize(size);
        QCoreApplication::processEvents();
        // The width has to be taken exactly, while the height may be more than was asked for,
        // because of wrapped rows.
        if (w->width() != size.width() || w->height() < size.height())
          cut << QStringLiteral("size %1x%2 not taken").arg(size.width()).arg(size.height());
        // The longer caption is set without a new layout, so the width measured is the one laid
        // out for the idle caption. It must already have room for the text shown during a run; the
        // idle text is put back for the checks that follow.
        for (QPushButton* b : {w->StartAdvToolButton, w->UndeleteAdvToolButton}) {
          const QString idle = b->text();
          b->setText(txt(languages()[i].Base, b == w->StartAdvToolButton ? 13 : 15));  // the caption while it runs
          check(b, b->text());
          b->setText(idle);
        }
        // These widgets have no common base class with a text() method, so the caption is read as
        // a property by its name.
        for (QWidget* c : std::initializer_list<QWidget*>{
                 w->StartAdvToolButton, w->DeepScanCheckBox, w->CarveCheckBox, w->UndeleteAdvToolButton, w->FilterAdvToolButton,
                 w->UpdateAdvToolButton, w->HelpAdvToolButton, w->SortByHTMLabel, w->StatusPanels[0], w->StatusPanels[1], w->HTMLabelLangs,
                 w->KeepFolderHTMLCheckBox, w->UndelHTMLStaticText, w->OpenLabel, w->DrivesSectionLabel})
          check(c, c->property("text").toString());
        // A count of seven digits stands for a large scan, which the small fixtures cannot give.
        w->StatusPanels[2]->setText(txt(languages()[i].Base, 9) + QStringLiteral("1234567"));
        check(w->StatusPanels[2], w->StatusPanels[2]->text());
        for (int c = 0; c < 6; ++c)
          if (w->AdvListView->columnWidth(c) < w->AdvListView->horizontalHeader()->sectionSizeHint(c))
            cut << w->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // QTableView makes sizeHintForColumn() protected, but it is public in QAbstractItemView,
        // so it is called through a pointer to that base class.
        const QAbstractItemView* cells = w->AdvListView;
        for (int c : {2, 4, 5})  // status names and dates; names and paths may be longer than any column
          if (w->AdvListView->columnWidth(c) < cells->sizeHintForColumn(c))
            cut << QStringLiteral("cells of column %1 (%2 < %3)").arg(c).arg(w->AdvListView->columnWidth(c)).arg(cells->sizeHintForColumn(c));
        // Nothing overlaps or leaves its panel: the toolbar, the target folder row and the status bar.
        for (QWidget* panel : {w->PanelTop, w->SelectFolderPanel, w->MainStatusBar}) {
          // Direct children share the panel's coordinates, so their geometries can be compared
          // with it and with each other. Deeper ones could not.
          const QList<QWidget*> parts = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
          for (qsizetype a = 0; a < parts.size(); ++a) {
            if (!parts[a]->isVisible()) continue;
            if (!panel->rect().contains(parts[a]->geometry()))
              cut << QStringLiteral("%1 leaves its panel").arg(parts[a]->metaObject()->className());
            // Starting at a + 1 takes each pair once and never a widget with itself. The Stop
            // button may overlap others but still has to stay inside its panel.
            for (qsizetype b = a + 1; b < parts.size(); ++b)
              if (parts[b]->isVisible() && parts[a]->geometry().intersects(parts[b]->geometry()) &&
                  parts[b] != w->StopButton && parts[a] != w->StopButton)
                cut << QStringLiteral("%1 overlaps %2").arg(parts[a]->property("text").toString(), parts[b]->property("text").toString());
          }
        }
        // The field and the progress panel have no fixed caption to measure, so a least width in
        // pixels is asked of them.
        if (w->SaveAdvDirectoryEdit->width() < 160) cut << QStringLiteral("target folder field");
        if (w->StatusPanels[3]->width() < 80) cut << QStringLiteral("progress panel");
      }
      // Half a laptop screen is room enough in every language.
      if (w->minimumWidth() > kHalfScreen.width() || w->minimumHeight() > kHalfScreen.height())
        cut << QStringLiteral("minimum size %1x%2").arg(w->minimumWidth()).arg(w->minimumHeight());
      // Gives the next language the same starting size.
      w->resize(designed);

      // The dialog has to be shown for its layout to give the widgets their real sizes.
      filter->show();
      QCoreApplication::processEvents();
      // A widget that lacks one of the two properties gives an empty string for it, so the sum is
      // the text of a check box or the current entry of a choice.
      for (QWidget* c : std::initializer_list<QWidget*>{filter->NameHTMLCheckBox, filter->DateHTMLCheckBox, filter->DateALComboBox,
                                                        filter->FromHTMLStaticText, filter->ToHTMLStaticText, filter->SizeHTMLCheckBox,
                                                        filter->SizeALComboBox, filter->SetAdvToolButton, filter->CancelAdvToolButton})
        check(c, c->property("text").toString() + c->property("currentText").toString());
      filter->hide();
      if (!cut.isEmpty()) problems << QString::fromUtf8(languages()[i].Name) + QStringLiteral(": ") + cut.join(QStringLiteral("; "));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
  }

  void linksOpenOncePerClickAndNotWhileBusy() {
    UrlRecorder desktop;
    auto w = open_window({fat16_, fat32_});
    QTemporaryDir target;
    w->SaveAdvDirectoryEdit->setText(target.path());
    // The clicks follow the order of the expected list below.
    for (QLabel* link : {static_cast<QLabel*>(w->SiteLabel), static_cast<QLabel*>(w->Label3), static_cast<QLabel*>(w->OpenLabel)})
      QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
    // The two addresses are the links' captions.
    const std::vector<QUrl> expected = {QUrl(w->SiteLabel->text()), QUrl(w->Label3->text()), QUrl::fromLocalFile(target.path())};
    // Equal lists mean one opened address per click and no extra one.
    QCOMPARE(desktop.opened, expected);

    // During a scan the drives panel and its links are disabled: a click opens nothing.
    bool links_enabled = true;
    // The flag starts as true, so the test also fails when the timer does not fire during the
    // scan.
    QTimer::singleShot(0, w.get(), [&] {
      links_enabled = w->SiteLabel->isEnabled() || w->Label3->isEnabled();
      for (QLabel* link : {static_cast<QLabel*>(w->SiteLabel), static_cast<QLabel*>(w->Label3)})
        QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
    });
    w->StartAdvToolButton->click();
    QVERIFY(!links_enabled);
    QCOMPARE(desktop.opened.size(), expected.size());
  }

  void openFailureIsShown() {
    // The offscreen platform has no desktop to open anything with.
    auto w = open_window({fat16_});
    answer_next_box(QMessageBox::Ok);
    w->UpdateAdvToolButton->click();
    // Checks the start of the line, as the address goes on after "http".
    QVERIFY(w->AdvMemo->toPlainText().contains(QStringLiteral("No web browser could open http")));
  }

  void wipeFromPreviewBringsBackLogAtItsEnd() {
    QTemporaryDir own;
    const QString image = unpack_fixture(QStringLiteral("fat16"), own);  // the wipe writes to it
    auto w = open_window({image});
    w->StartAdvToolButton->click();
    // Makes the log longer than its view. Without a scroll range, a log at its top and one at its
    // end could not be told apart.
    for (int i = 0; i < 30; ++i) w->AdvMemo->appendPlainText(QStringLiteral("filler %1").arg(i));
    // The wipe entry of the menu is visible in administrator mode alone.
    QTest::keyClick(w->AdvListView, Qt::Key_A, Qt::ControlModifier);
    const int row = row_of(*w, "one-cluster.bin");
    click_cell(*w, row, 0);
    // Another window has the focus, as the confirmation box takes it: the list sees no focus loss of its own.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    w->AdvListView->selectRow(row);
    QVERIFY(w->AdvMemo->isHidden());

    // Wipe Selected from the list's context menu, confirmed.
    QTimer::singleShot(50, w.get(), [&w] {
      // The menu opened by the signal below runs a loop of its own, so the click on its entry has
      // to come from a timer set beforehand.
      QTest::mouseClick(w->AdvPopupMenu, Qt::LeftButton, Qt::NoModifier, w->AdvPopupMenu->actionGeometry(w->WipeSelected1).center());
    });
    answer_next_box(QMessageBox::Yes);
    emit w->AdvListView->customContextMenuRequested(w->AdvListView->visualRect(w->model()->index(row, 1)).center());
    QCOMPARE(row_of(*w, "one-cluster.bin"), -1);
    QVERIFY(w->AdvMemo->isVisible() && w->PreviewStatusHTMLabel->isHidden());
    QVERIFY(w->HTMLabelStatus->fragment().contains("<B>" + txt(kEnglishBase, 21) + "</B>"));
    const QScrollBar* bar = w->AdvMemo->verticalScrollBar();
    // Makes sure that the next check means something: with a maximum of 0 it would hold for a log
    // that never scrolled.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(w->AdvMemo->toPlainText().endsWith(txt(kEnglishBase, 59)));
  }

  void undeleteChecksTheTargetFolderFirst() {
    auto w = scanned_window();
    QTemporaryDir out;
    const int row = row_of(*w, "many-clusters.txt");
    click_cell(*w, row, 0);
    // Two levels are missing, so accepting the question has to create both of them.
    const QString missing = out.filePath(QStringLiteral("not/yet"));
    w->SaveAdvDirectoryEdit->setText(missing);

    // Declined: nothing starts, nothing is made, the tick stays.
    answer_next_box(QMessageBox::No);
    w->UndeleteAdvToolButton->click();
    QVERIFY(!QFileInfo::exists(missing));
    QCOMPARE(record_at(*w, row).Checked, uint8_t{1});
    // Text 52 is the log line of a started undelete, so its absence shows that the refusal came
    // before the start.
    QVERIFY(!log_has(*w, txt(kEnglishBase, 52)));

    // A file where the folder should be: said so, the tick stays.
    QFile blocker(out.filePath(QStringLiteral("file")));
    // Opening for writing is what creates the file.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    w->SaveAdvDirectoryEdit->setText(blocker.fileName());
    answer_next_box(QMessageBox::Ok);
    w->UndeleteAdvToolButton->click();
    QVERIFY(w->AdvMemo->toPlainText().contains(QStringLiteral("is a file")));
    QCOMPARE(record_at(*w, row).Checked, uint8_t{1});

    // Accepted: the folder is made and the file written into it.
    w->SaveAdvDirectoryEdit->setText(missing);
    answer_next_box(QMessageBox::Yes);
    w->UndeleteAdvToolButton->click();
    // The tick left by the two refused attempts is what gets undeleted here, without another click
    // on the file.
    QCOMPARE(file_sha256(missing + QStringLiteral("/many-clusters.txt")), truth_sha(QStringLiteral("fat16")).at("/many-clusters.txt"));
    QCOMPARE(record_at(*w, row).Checked, uint8_t{0});
  }

  void drivesKeepTheirTicksBySource() {
    const QString fat12 = unpack_fixture(QStringLiteral("fat12"), images_);
    const QString ntfs = unpack_fixture(QStringLiteral("ntfs"), images_);
    auto w = open_window({fat16_, fat32_});
    using V = std::vector<Qt::CheckState>;
    QCOMPARE(drive_ticks(*w), (V{Qt::Checked, Qt::Checked}));
    w->DriveHTMLTreeviewClick(w->DriveHTMLTreeview->topLevelItem(0)->child(0));
    // The refresh builds the list of drives anew, so the ticks have to be carried over.
    w->RefreshAdvRepeatButton->click();
    QCOMPARE(drive_ticks(*w), (V{Qt::Unchecked, Qt::Checked}));

    // A source listed first moves the others down a letter; their ticks go with them.
    w->state().ImagePaths.insert(w->state().ImagePaths.begin(), fat12.toStdString());
    w->RefreshAdvRepeatButton->click();
    // The fat12 image takes C: and starts unticked; fat16, unticked before, is now D:, and fat32,
    // still ticked, is E:. Had the ticks stayed with the letters, D: would be ticked.
    QCOMPARE(drive_ticks(*w), (V{Qt::Unchecked, Qt::Unchecked, Qt::Checked}));

    // An added image is ticked; one already listed, by whatever path, is not listed twice.
    w->add_images({ntfs, QDir::current().relativeFilePath(fat32_)});
    // Four drives, not five: the relative path leads to the fat32 image that is already listed.
    // The ntfs image is added at the end.
    QCOMPARE(drive_ticks(*w), (V{Qt::Unchecked, Qt::Unchecked, Qt::Checked, Qt::Checked}));
    QCOMPARE(w->state().Drives[3].Source.Path, ntfs.toStdString());
    QCOMPARE(w->DrivesSectionLabel->text(), QStringLiteral("Fast Search (4)"));
  }

  void droppedImageBecomesATickedDrive() {
    const QString fat12 = unpack_fixture(QStringLiteral("fat12"), images_);
    auto w = open_window({fat16_});
    // Unticked, so that the scan at the end covers the dropped image alone.
    w->DriveHTMLTreeviewClick(w->DriveHTMLTreeview->topLevelItem(0)->child(0));
    auto drag = [&w](const QList<QUrl>& urls) {
      QMimeData data;
      data.setUrls(urls);
      QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(w.get(), &enter);
      // A real drag delivers no drop after a refused enter event, so the helper stops here and
      // reports the refusal.
      if (!enter.isAccepted()) return false;
      QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(w.get(), &drop);
      return true;
    };
    QVERIFY2(!drag({QUrl::fromLocalFile(images_.path())}), "a folder is no image");
    QVERIFY2(!drag({QUrl(QStringLiteral("https://example.org/disk.img"))}), "nor is a web address");
    QVERIFY(drag({QUrl::fromLocalFile(fat12)}));
    QCOMPARE(drive_ticks(*w), (std::vector<Qt::CheckState>{Qt::Unchecked, Qt::Checked}));
    w->StartAdvToolButton->click();
    // The log names the drives that were scanned: the new one, D:, and not C:.
    QVERIFY(w->AdvMemo->toPlainText().contains(QStringLiteral("Scan D:")));
    QVERIFY(!w->AdvMemo->toPlainText().contains(QStringLiteral("Scan C:")));
  }

  void f5ScansAndEscStops() {
    auto w = open_window({fat16_, fat32_});
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w->AdvListView, Qt::Key_F5);
    // The count of a full scan, as the measure for the stopped one below.
    const size_t found = w->state().Files.size();
    QVERIFY(found > 0);
    QVERIFY(log_has(*w, txt(kEnglishBase, 35) + QString::number(found)));

    // The timer presses Esc from inside the scan that the next line starts.
    QTimer::singleShot(0, w.get(), [&w] { QTest::keyClick(w.get(), Qt::Key_Escape); });
    QTest::keyClick(w->AdvListView, Qt::Key_F5);
    QVERIFY(log_has(*w, txt(kEnglishBase, 39)));
    // A new scan replaces the earlier results, so a stopped one leaves fewer files than the full
    // one did.
    QVERIFY(w->state().Files.size() < found);
  }
};

// The .moc file is included after it because the two Q_OBJECT classes are defined in this source
// file, not in a header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
