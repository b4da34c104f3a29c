/*
 * Builds the main window in code and keeps it in step with the engine's AppState. The constructor
 * makes the widgets the host needs, then the host, the state, and the parts that read the state;
 * the first showEvent loads the settings. From then on control runs one way: actions change
 * state_, and apply_controls copies state_->Controls to the widgets. set_language fetches the
 * captions and ends in fit_captions, which measures them and lets FormResize place the toolbar,
 * status bar and target folder row by hand.
 */
#include "app/window/main_window.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyleOptionButton>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <utility>

#include "engine/busy_states.h"
#include "app/window/links.h"
#include "app/window/pictures.h"
#include "app/window/settings.h"
#include "results/results_list.h"

namespace vestrel {

namespace {

constexpr int kStatusWidths[6] = {100, 100, 95, 0, 40, 30};  // panel 3 takes the rest; panels grow to their text
constexpr int kMinProgressWidth = 80;
constexpr int kMinTargetEditWidth = 160;
constexpr int kButtonWidth = 120;
constexpr int kMinWindowWidth = 640;
// Height of one toolbar row; when the toolbar wraps, FormResize gives the panel two of them, 52
// pixels.
constexpr int kToolbarRow = 26;
constexpr int kFolderRow = 37;
constexpr int kLabelRow = 18;  // the target folder's label alone, above the field
constexpr int kNameColumnWidth = 135;
constexpr int kPathColumnWidth = 165;
const QString kDeepScanTip = QStringLiteral(
    "Also search the free space for files whose folders no longer lead to them, as after a quick format; "
    "takes as long as reading the free space");
const QString kCarveTip = QStringLiteral(
    "Also search the free space (a drive with no file system: all of it) for photos, videos and documents by "
    "their content, for files of which no entry is left; takes as long as reading it");
// HeaderLabel::setFragment searches for the exact text size="11" to put a real font size in its
// place, so a change here needs the same change there.
constexpr char kHeaderFont[] = "<FONT color=\"#FFFFFF\"  size=\"11\" face=\"Tahoma\">";

// Rich text folds ordinary spaces into one, so gaps in the headers are made of no-break spaces.
QString nbsp(int n) { return QStringLiteral("&nbsp;").repeated(n); }

QWidget* fixed_height(QWidget* w, int h) {
  w->setFixedHeight(h);
  return w;
}

// Sees every key press of the application, so that Ctrl+A reaches the window whatever control has the focus.
class WindowKeys : public QObject {
 public:
  explicit WindowKeys(MainWindow* window) : window_(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // False lets the event go on to its receiver.
    if (event->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Qt hands a key press to the QWindow first, which is no QWidget, so that pass is skipped.
    // Widgets in a dialog fail the second test, because their window() is the dialog; typing there
    // does not reach the main window.
    if (!w || w->window() != window_) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // When FormKeyDown returns true the key press ends here and the focused control does not see
    // it.
    return window_->FormKeyDown(key->key(), key->modifiers());
  }

 private:
  MainWindow* window_;
};

// The width a push button needs for the longest of its captions.
int button_width(const QPushButton* button, const QStringList& captions) {
  // Asks the style for the whole button around each caption, so frame and padding count as the
  // style draws them, and keeps the widest; an empty list gives 0. A button that switches between
  // two captions is measured with both, so it does not change width when an action starts.
  int width = 0;
  for (const QString& caption : captions) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = caption;
    // TextShowMnemonic keeps an ampersand that marks a shortcut letter from adding to the width.
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, caption);
    width = std::max(width, button->style()->sizeFromContents(QStyle::CT_PushButton, &option, text, button).width());
  }
  return width;
}

int text_width(const QWidget* w, const QString& text) { return w->fontMetrics().horizontalAdvance(text); }

// Places w where a left-to-right window has it; a right-to-left window mirrors it inside its parent.
void place(QWidget* w, const QRect& rect) {
  // The mirrored position depends on the parent's present width: in a parent 500 wide, a rect 100
  // wide at x = 5 lands at x = 395. That is why widgets placed this way have to be placed again
  // after each resize of the parent.
  w->setGeometry(QStyle::visualRect(w->layoutDirection(), w->parentWidget()->rect(), rect));
}

// The local files among dropped URLs that can be listed as drives: image files and block devices.
QStringList droppable_images(const QMimeData* data) {
  QStringList paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    const QString path = url.toLocalFile();
    // With an error_code is_block_file returns false instead of throwing, so a path that cannot be
    // examined is just left out, as are folders and URLs that are not local.
    std::error_code ec;
    if (url.isLocalFile() && (QFileInfo(path).isFile() || std::filesystem::is_block_file(path.toStdString(), ec)))
      paths << QFileInfo(path).absoluteFilePath();
  }
  return paths;
}

}  // namespace

// Tries the program's own folder, then the installed help folder relative to it, and takes the
// first that holds the file; with neither, the result is the web page. cleanPath resolves the ".."
// steps: /opt/v/bin with ../share/vestrel gives /opt/v/share/vestrel/vestrel-help.html.
QUrl help_target(const QString& program_folder) {
  const QDir dir(program_folder);
  for (const QString& folder : {dir.path(), dir.filePath(QString::fromUtf8(kInstalledHelpFolder))}) {
    const QString file = QDir::cleanPath(QDir(folder).filePath(QString::fromUtf8(kHelpFileName)));
    if (QFileInfo::exists(file)) return QUrl::fromLocalFile(file);
  }
  return QUrl(QString::fromUtf8(kHelpPageUrl));
}

MainWindow::MainWindow(std::vector<std::string> images, bool list_system_devices, QWidget* parent)
    : QMainWindow(parent) {
  // FormResize reads these widths and can run before fit_captions has measured any caption, so
  // they start at the designed values.
  std::copy(std::begin(kStatusWidths), std::end(kStatusWidths), status_widths_.begin());
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  PanelTop = fixed_height(new QWidget(central), kToolbarRow);
  column->addWidget(PanelTop);
  auto* middle = new QHBoxLayout;
  middle->setSpacing(0);
  column->addLayout(middle, 1);
  MainStatusBar = fixed_height(new QWidget(central), 19);
  column->addWidget(MainStatusBar);
  setCentralWidget(central);

  AdvNavBarLeft = new NavBar(central);
  AdvNavBarLeft->setFixedWidth(244);
  middle->addWidget(AdvNavBarLeft);
  PanelCenterLang = new QWidget(central);
  PanelCenterLang->setFixedWidth(33);
  PanelCenterLang->setAutoFillBackground(true);
  PanelCenterLang->setStyleSheet(QStringLiteral("background: #d9e1ec;"));
  middle->addWidget(PanelCenterLang);
  auto* right = new QWidget(central);
  middle->addWidget(right, 1);

  // These two come before the host, which takes the log, the file count panel and the progress bar
  // from them. AppState is then built on the host, and the results model and the filter dialog on
  // AppState, so the order of these steps cannot be changed freely.
  build_status_bar();
  build_right_side(right);
  host_ = std::make_unique<QtHost>(this, AdvMemo, StatusPanels[2], ProgressBar);
  // Gives the host a way to bring the widgets in line with state_->Controls without knowing the
  // window.
  host_->BeforePump = [this] { apply_controls(); };
  state_ = std::make_unique<AppState>(*host_);
  for (std::string& path : images) {
    // A path with a problem is set aside together with its reason, for FormActivate to report; the
    // others keep the order in which they were given.
    if (const ImageProblem problem = image_problem(path); problem.Text != kNoProblem)
      refused_images_.push_back({QString::fromStdString(path), problem});
    else
      state_->ImagePaths.push_back(std::move(path));
  }
  state_->ListSystemDevices = list_system_devices;
  state_->PausePerDrive = true;
  state_->LearnNamesAside = true;
  model_ = new ResultsModel(*state_, this);
  AdvListView->setModel(model_);
  connect(AdvListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MainWindow::AdvListViewSelectItem);
  // Starting widths only: fit_captions later raises the first six to fit their headers and cells.
  const int widths[] = {kNameColumnWidth, kPathColumnWidth, 70, AdvListView->horizontalHeader()->defaultSectionSize(), 100, 100, 17};
  for (int c = 0; c < 7; ++c) AdvListView->setColumnWidth(c, widths[c]);

  build_top_panel();
  build_nav_bar();
  build_language_column();
  build_menus();
  build_file_menu();
  filter_form_ = new FilterDialog(*state_, this);

  // These three hold children that FormResize places by hand, so their resizes are watched; the
  // two trees below are watched for focus.
  for (QWidget* w : {PanelTop, SelectFolderPanel, MainStatusBar}) w->installEventFilter(this);
  for (QWidget* w : {FolderHTMLTreeView, TypesTreeView}) w->installEventFilter(this);
  key_filter_ = std::make_unique<WindowKeys>(this);
  // The filter sits on the application and holds a pointer to this window, so the destructor has
  // to take it off again.
  qApp->installEventFilter(key_filter_.get());
  setAcceptDrops(true);

  // The menu bar comes on top of the designed 929 x 570.
  resize(929, 570 + menuBar()->sizeHint().height());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  FormCreate();
}

MainWindow::~MainWindow() {
  // Comes first, so that no key press reaches a window that is already being taken apart.
  qApp->removeEventFilter(key_filter_.get());
  // The controls outlive this object's members while QWidget deletes them; they must not call back.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  // Deletes the list, the trees and the log while state_ and host_ still exist. Left to QWidget's
  // destructor they would outlast both, and the list would still show a model whose AppState is
  // gone.
  delete centralWidget();
}

void MainWindow::build_top_panel() {
  // Takes the member by reference, so one call creates the button and stores its pointer. PanelTop
  // has no layout: the size given here holds only until FormResize places the button.
  auto button = [this](QPushButton*& b) {
    b = new QPushButton(PanelTop);
    b->resize(kButtonWidth, 22);
  };
  button(StartAdvToolButton);
  DeepScanCheckBox = new QCheckBox(PanelTop);
  DeepScanCheckBox->setToolTip(kDeepScanTip);
  CarveCheckBox = new QCheckBox(PanelTop);
  CarveCheckBox->setToolTip(kCarveTip);
  button(UndeleteAdvToolButton);
  button(FilterAdvToolButton);
  button(UpdateAdvToolButton);
  button(HelpAdvToolButton);
  UndeleteAdvToolButton->setEnabled(false);
  StartAdvToolButton->setToolTip(QStringLiteral("Search the ticked drives for deleted files (F5); Esc stops the search"));
  UndeleteAdvToolButton->setToolTip(QStringLiteral("Copy the ticked files into the target folder"));
  FilterAdvToolButton->setToolTip(QStringLiteral("List only the found files with a given name, date or size"));
  UpdateAdvToolButton->setToolTip(QStringLiteral("Open the download page in the browser"));
  HelpAdvToolButton->setToolTip(QStringLiteral("Open the help"));
  SortByHTMLabel = new QLabel(PanelTop);
  SortByALComboBox = new QComboBox(PanelTop);
  SortByALComboBox->setFixedSize(150, 22);
  // set_language renames items 0 to 6 by index and adds none, so all seven have to exist from the
  // start. The item's number is what apply_controls compares with Controls.SortChoice.
  SortByALComboBox->addItems({QStringLiteral("None"), QStringLiteral("Filename"), QStringLiteral("Path"),
                              QStringLiteral("Status"), QStringLiteral("FileSize"), QStringLiteral("Date Created"),
                              QStringLiteral("Date Modified")});
  SortByALComboBox->setEnabled(false);

  connect(StartAdvToolButton, &QPushButton::clicked, this, &MainWindow::StartAdvToolButtonClick);
  // The box first passes its state to the menu action and then runs the action's handler, so both
  // ways of switching share one path. clicked is not sent for setChecked in code, so FormActivate
  // can set the box without running the handler. The action is created later, in build_file_menu;
  // the lambda reads the member only when clicked.
  connect(DeepScanCheckBox, &QCheckBox::clicked, this, [this](bool on) {
    DeepScanAction->setChecked(on);
    DeepScanActionClick();
  });
  connect(CarveCheckBox, &QCheckBox::clicked, this, [this](bool on) {
    CarveAction->setChecked(on);
    CarveActionClick();
  });
  connect(UndeleteAdvToolButton, &QPushButton::clicked, this, &MainWindow::UndeleteAdvToolButtonClick);
  connect(FilterAdvToolButton, &QPushButton::clicked, this, &MainWindow::FilterAdvToolButtonClick);
  connect(UpdateAdvToolButton, &QPushButton::clicked, this, &MainWindow::UpdateAdvToolButtonClick);
  connect(HelpAdvToolButton, &QPushButton::clicked, this, &MainWindow::HelpAdvToolButtonClick);
  // activated reports a choice by the user and not a setCurrentIndex, so set_language can put the
  // selection back to item 0 without starting a sort.
  connect(SortByALComboBox, &QComboBox::activated, this, &MainWindow::SortByALComboBoxChange);
}

void MainWindow::build_nav_bar() {
  auto tree = [](QWidget* parent) {
    auto* t = new QTreeWidget(parent);
    t->setHeaderHidden(true);
    t->setRootIsDecorated(true);
    t->setUniformRowHeights(true);
    return t;
  };
  auto panel_layout = [](QWidget* panel) {
    auto* l = new QVBoxLayout(panel);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(2);
    return l;
  };

  AdvNavBarPanelFilesTree = new QWidget(AdvNavBarLeft);
  FolderHTMLTreeView = tree(AdvNavBarPanelFilesTree);
  panel_layout(AdvNavBarPanelFilesTree)->addWidget(FolderHTMLTreeView);

  AdvNavBarPanelFilesExt = new QWidget(AdvNavBarLeft);
  TypesTreeView = tree(AdvNavBarPanelFilesExt);
  AdvToolButton3 = new QToolButton(AdvNavBarPanelFilesExt);
  AdvToolButton3->setIcon(language_tile(QStringLiteral("en"), 0));
  AdvToolButton3->setAutoRaise(true);
  QVBoxLayout* types = panel_layout(AdvNavBarPanelFilesExt);
  types->addWidget(TypesTreeView, 1);
  types->addWidget(AdvToolButton3, 0, Qt::AlignRight);

  AdvNavBarPanelDrives = new QWidget(AdvNavBarLeft);
  DrivesSectionLabel = new QLabel(AdvNavBarPanelDrives);
  DrivesSectionLabel->setStyleSheet(QStringLiteral("font-weight: bold; padding: 2px;"));
  DriveHTMLTreeview = tree(AdvNavBarPanelDrives);
  DriveHTMLTreeview->setContextMenuPolicy(Qt::CustomContextMenu);
  RefreshAdvRepeatButton = new QToolButton(AdvNavBarPanelDrives);
  RefreshAdvRepeatButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  RefreshAdvRepeatButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  SiteLabel = new LinkLabel(QString::fromUtf8(kSiteUrl), AdvNavBarPanelDrives);
  Label3 = new LinkLabel(QStringLiteral("mailto:") + QString::fromUtf8(kSupportMail), AdvNavBarPanelDrives);
  QVBoxLayout* drives = panel_layout(AdvNavBarPanelDrives);
  drives->addWidget(DrivesSectionLabel);
  drives->addWidget(DriveHTMLTreeview, 1);
  drives->addWidget(RefreshAdvRepeatButton);
  drives->addWidget(SiteLabel);
  drives->addWidget(Label3);

  // The order of these calls fixes the panel numbers used in the rest of the window: 0 is folders,
  // 1 is types, 2 is drives.
  AdvNavBarLeft->addPanel(AdvNavBarPanelFilesTree, folder_picture(2));
  AdvNavBarLeft->addPanel(AdvNavBarPanelFilesExt, type_picture(1));
  AdvNavBarLeft->addPanel(AdvNavBarPanelDrives, folder_picture(1));

  // Qt also offers the previous item, which the lambda leaves out; node can be null when no item
  // is current.
  connect(FolderHTMLTreeView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node) { FolderHTMLTreeviewChange(node); });
  connect(TypesTreeView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node) { TypesTreeViewChange(node); });
  connect(AdvToolButton3, &QToolButton::clicked, this, [this] { set_language(kEnglishBase); });
  connect(DriveHTMLTreeview, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { DriveHTMLTreeviewClick(item); });
  // The position comes in viewport coordinates, hence the mapping through viewport(). The menu is
  // made later, in build_menus, so it is read through the member at the time of the click.
  connect(DriveHTMLTreeview, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    DrivesAdvPopupMenu->exec(DriveHTMLTreeview->viewport()->mapToGlobal(at));
  });
  connect(RefreshAdvRepeatButton, &QToolButton::clicked, this, &MainWindow::RefreshAdvRepeatButtonClick);
  connect(SiteLabel, &LinkLabel::clicked, this, &MainWindow::SiteLabelClick);
  connect(Label3, &LinkLabel::clicked, this, &MainWindow::Label3Click);
  connect(AdvNavBarLeft, &NavBar::panelActivated, this, [this] { AdvNavBarLeftPanelActivate(); });
}

void MainWindow::build_language_column() {
  auto* layout = new QVBoxLayout(PanelCenterLang);
  layout->setContentsMargins(1, 0, 1, 0);
  layout->setSpacing(0);
  HTMLabelLangs = new HeaderLabel(PanelCenterLang);
  HTMLabelLangs->setFixedHeight(20);
  layout->addWidget(HTMLabelLangs);
  int hue = 0;
  // One button for each language, in the order of languages(): set_language hands out the tooltips
  // by index, so a language skipped here would shift them and run past the end of LanguageButtons.
  for (const Language& lang : languages()) {
    auto* b = new QToolButton(PanelCenterLang);
    b->setObjectName(QString::fromUtf8(lang.ButtonName));
    QString code = QString::fromUtf8(lang.Code);
    // The two Chinese scripts get tiles of their own: zh_CN becomes zhs, and any other code that
    // starts with zh becomes zht.
    if (code.startsWith(QStringLiteral("zh"))) code = code == QStringLiteral("zh_CN") ? QStringLiteral("zhs") : QStringLiteral("zht");
    b->setIcon(language_tile(code, hue));
    hue += 151;  // steps round the colour wheel so that neighbours differ
    b->setIconSize(QSize(26, 16));
    b->setAutoRaise(true);
    b->setFixedSize(31, 20);
    // The lambda keeps the number and not the loop's reference, because it runs long after the
    // loop has ended.
    const int base = lang.Base;
    connect(b, &QToolButton::clicked, this, [this, base] { set_language(base); });
    layout->addWidget(b, 0, Qt::AlignHCenter);
    LanguageButtons.push_back(b);
  }
  layout->addStretch(1);
}

void MainWindow::build_right_side(QWidget* right) {
  auto* layout = new QVBoxLayout(right);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  HTMLabelFiles = new HeaderLabel(right);
  HTMLabelFiles->setFixedHeight(22);
  AdvListView = new ResultsView(right);
  SelectFolderPanel = fixed_height(new QWidget(right), kFolderRow);
  KeepFolderHTMLCheckBox = new QCheckBox(SelectFolderPanel);
  KeepFolderHTMLCheckBox->setToolTip(QStringLiteral("Recreate each file's former folders below the target folder"));
  UndelHTMLStaticText = new QLabel(SelectFolderPanel);
  SaveAdvDirectoryEdit = new QLineEdit(SelectFolderPanel);
  SaveAdvDirectoryEdit->setReadOnly(true);
  SaveAdvDirectoryBrowse = SaveAdvDirectoryEdit->addAction(folder_picture(2), QLineEdit::TrailingPosition);
  OpenLabel = new LinkLabel(QString(), SelectFolderPanel);
  // The log keeps at least its designed 80 pixels; the splitter gives the preview more.
  auto* split = new QSplitter(Qt::Vertical, right);
  auto* upper = new QWidget(split);
  auto* lower = new QWidget(split);
  HTMLabelStatus = new HeaderLabel(lower);
  HTMLabelStatus->setFixedHeight(25);
  PanelBottom = new QWidget(lower);
  PanelBottom->setMinimumHeight(80);
  auto* bottom = new QGridLayout(PanelBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  AdvMemo = new QPlainTextEdit(PanelBottom);
  AdvMemo->setReadOnly(true);
  AdvMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont memo_font = AdvMemo->font();
  memo_font.setPointSize(8);
  AdvMemo->setFont(memo_font);
  PreviewPanel = new PreviewPane(PanelBottom);
  PreviewPanel->hide();
  PreviewStatusHTMLabel = PreviewPanel->Note;
  // Preview and log share one grid cell and would cover each other, so one of them has to be
  // hidden whenever the other shows; at the start that is the preview.
  bottom->addWidget(PreviewPanel, 0, 0);
  bottom->addWidget(AdvMemo, 0, 0);
  layout->addWidget(HTMLabelFiles);
  layout->addWidget(split, 1);
  auto* upper_layout = new QVBoxLayout(upper);
  upper_layout->setContentsMargins(0, 0, 0, 0);
  upper_layout->setSpacing(0);
  upper_layout->addWidget(AdvListView, 1);
  upper_layout->addWidget(SelectFolderPanel);
  auto* lower_layout = new QVBoxLayout(lower);
  lower_layout->setContentsMargins(0, 0, 0, 0);
  lower_layout->setSpacing(0);
  lower_layout->addWidget(HTMLabelStatus);
  lower_layout->addWidget(PanelBottom, 1);
  // Neither part can be dragged shut. When the window grows, the list with stretch 1 takes the
  // extra height and the log with stretch 0 keeps its own.
  split->setChildrenCollapsible(false);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  PreviewSplitter = split;
  preview_loader_ = new PreviewLoader(this);
  connect(preview_loader_, &PreviewLoader::ready, this, &MainWindow::show_preview_content);

  connect(AdvListView, &ResultsView::leftClickCell, this, &MainWindow::AdvListViewLeftClickCell);
  connect(AdvListView, &ResultsView::keyDown, this, &MainWindow::AdvListViewKeyDown);
  connect(AdvListView, &ResultsView::exited, this, &MainWindow::AdvListViewExit);
  connect(AdvListView->horizontalHeader(), &QHeaderView::sectionClicked, this, &MainWindow::AdvListViewColumnClick);
  connect(AdvListView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { AdvPopupMenu->exec(AdvListView->viewport()->mapToGlobal(at)); });
  connect(KeepFolderHTMLCheckBox, &QCheckBox::clicked, this, &MainWindow::KeepFolderHTMLCheckBoxClick);
  // The field is read-only for typing, but textChanged also fires for setText, so the handler runs
  // when FormActivate fills in the folder.
  connect(SaveAdvDirectoryEdit, &QLineEdit::textChanged, this, &MainWindow::SaveAdvDirectoryEditChange);
  connect(SaveAdvDirectoryBrowse, &QAction::triggered, this, &MainWindow::SaveAdvDirectoryBrowseClick);
  connect(HTMLabelStatus, &HeaderLabel::pressed, this, &MainWindow::HTMLabelStatusMouseDown);
  connect(OpenLabel, &LinkLabel::clicked, this, &MainWindow::OpenLabelClick);
}

void MainWindow::build_status_bar() {
  MainStatusBar->setAutoFillBackground(true);
  // The state does not exist yet, so there is no language to take captions from; set_language
  // later replaces the first three.
  const char* initial[6] = {"Version", "Filter OFF", "Files: 0", "", "  ", ""};
  for (int i = 0; i < 6; ++i) {
    StatusPanels[static_cast<size_t>(i)] = new QLabel(QString::fromUtf8(initial[i]), MainStatusBar);
    StatusPanels[static_cast<size_t>(i)]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanels[static_cast<size_t>(i)]->setIndent(3);
  }
  // A child of panel 3, so it moves with that panel; FormResize fits it inside the panel's frame.
  ProgressBar = new QProgressBar(StatusPanels[3]);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setAlignment(Qt::AlignCenter);
  ProgressBar->setToolTip(QStringLiteral("Progress bar"));
  ProgressBar->setStyleSheet(QStringLiteral("QProgressBar { color: red; border: none; background: transparent; }"
                                            "QProgressBar::chunk { background: #8fb3e0; }"));
  StatusPanels[4]->setToolTip(QStringLiteral("Stop"));
  // Lies over panel 4 but is a child of the status bar, which is why FormResize adds up the widths
  // of panels 0 to 3 to find its place.
  StopButton = new QPushButton(MainStatusBar);
  StopButton->setFixedSize(20, 17);
  StopButton->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
  StopButton->setEnabled(false);
  connect(StopButton, &QPushButton::clicked, this, &MainWindow::StopButtonClick);
}

void MainWindow::build_menus() {
  AdvPopupMenu = new QMenu(this);
  UndeleteSelected1 = AdvPopupMenu->addAction(text(kTextUndeleteSelectedMenu), this, &MainWindow::UndeleteAdvToolButtonClick);
  N1 = AdvPopupMenu->addSeparator();
  WipeSelected1 = AdvPopupMenu->addAction(text(kTextWipeSelectedMenu), this, &MainWindow::WipeAdvToolButtonClick);
  N2 = AdvPopupMenu->addSeparator();
  SelectAll1 = AdvPopupMenu->addAction(text(kTextSelectAllFiles), this, &MainWindow::SelectAll1Click);
  UnselectAll1 = AdvPopupMenu->addAction(text(kTextUnselectAllFiles), this, &MainWindow::UnselectAll1Click);
  ReverseSelection1 = AdvPopupMenu->addAction(text(kTextReverseFileSelection), this, &MainWindow::ReverseSelection1Click);
  AdminSeparator = AdvPopupMenu->addSeparator();
  ReadMFT = AdvPopupMenu->addAction(QStringLiteral("Read selected MFT"), this, &MainWindow::ReadMFTClick);
  UndeleteSelected1->setEnabled(false);
  WipeSelected1->setEnabled(false);

  DrivesAdvPopupMenu = new QMenu(this);
  MenuItem3 = DrivesAdvPopupMenu->addAction(text(kTextSelectAllDrives), this, &MainWindow::MenuItem3Click);
  MenuItem4 = DrivesAdvPopupMenu->addAction(text(kTextUnselectAllDrives), this, &MainWindow::MenuItem4Click);
  MenuItem5 = DrivesAdvPopupMenu->addAction(text(kTextReverseDriveSelection), this, &MainWindow::MenuItem5Click);
  DrivesAdvPopupMenu->addSeparator();
  AddImage = DrivesAdvPopupMenu->addAction(text(kTextOpenImage), this, &MainWindow::AddImageClick);
  AdminSeparator2 = DrivesAdvPopupMenu->addSeparator();
  Read1stSector = DrivesAdvPopupMenu->addAction(QStringLiteral("Read 1st Sector"), this, &MainWindow::Read1stSectorClick);
  // Hidden and not removed, so the pointers stay valid: apply_controls still sets the caption and
  // state of the wipe entry. The separators are hidden with their entries, so that no empty group
  // shows.
  for (QAction* a : {WipeSelected1, N2, AdminSeparator, ReadMFT, AdminSeparator2, Read1stSector}) a->setVisible(false);
}

void MainWindow::build_file_menu() {
  FileMenu = menuBar()->addMenu(QStringLiteral("&") + text(kTextFileMenu));
  OpenImage = FileMenu->addAction(text(kTextOpenImage), QKeySequence::Open, this, &MainWindow::AddImageClick);
  FileMenu->addSeparator();
  // F5 only starts a scan, while the toolbar button with the same handler also carries a stop
  // caption. The state is asked directly, because the action's enabled flag is only as fresh as
  // the last apply_controls.
  ScanAction = FileMenu->addAction(text(kTextStartScan), QKeySequence(Qt::Key_F5), this, [this] {
    if (state_->Controls.Running == BusyAction::None) StartAdvToolButtonClick();
  });
  DeepScanAction = FileMenu->addAction(text(kTextDeepScan), this, &MainWindow::DeepScanActionClick);
  DeepScanAction->setCheckable(true);
  DeepScanAction->setToolTip(kDeepScanTip);
  CarveAction = FileMenu->addAction(text(kTextCarve), this, &MainWindow::CarveActionClick);
  CarveAction->setCheckable(true);
  CarveAction->setToolTip(kCarveTip);
  // Checked at the key press for the same reason as F5 above: Esc does nothing unless there is
  // something to stop.
  StopAction = FileMenu->addAction(text(kTextStop), QKeySequence(Qt::Key_Escape), this, [this] {
    if (state_->Controls.StopEnabled) StopButtonClick();
  });
  FileMenu->addSeparator();
  QuitAction = FileMenu->addAction(text(kTextQuit), QKeySequence::Quit, this, &QWidget::close);
}

void MainWindow::FormCreate() {
  state_->SmallBufferSectors = 2;
  state_->BufferSectors = 64;
  AdvNavBarLeft->setPanelVisible(0, false);
  AdvNavBarLeft->setPanelVisible(1, false);
  relist_drives(state_->ImagePaths);
  // Has to exist before the first set_language, which takes the product name and the version from
  // it.
  version_info_ = std::make_unique<TVersionInfo>(program_version_resource());
  AdvMemo->clear();
  // apply_controls below copies the command captions out of the state, so they are set first.
  set_command_captions(*state_);
  show_status_pane();
  apply_controls();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Qt sends a show event each time the window is shown again; the flag keeps the settings from
  // being loaded twice and the splitter from losing the user's position. The constructor would be
  // too early, as the splitter has no real height before the layout has run.
  if (!activated_) {
    activated_ = true;
    // The status and preview pane starts at two fifths of the height, room for a picture or some lines of text.
    const int lower = std::max(HTMLabelStatus->height() + PanelBottom->minimumHeight(), PreviewSplitter->height() * 2 / 5);
    // In a splitter 500 high the lower part gets max(25 + 80, 200) = 200 and the list 300. The 1
    // keeps the list's share from reaching zero or less in a very low window.
    PreviewSplitter->setSizes({std::max(PreviewSplitter->height() - lower, 1), lower});
    FormActivate();
  }
}

void MainWindow::FormActivate() {
  documents_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (settings_exist()) {
    const int base = reg_read_integer(kLanguageValue, kEnglishBase);
    SaveAdvDirectoryEdit->setText(reg_read_string(kPathValue, documents_));
    if (reg_read_integer(kKeepFoldersValue, 0) == 1) {
      KeepFolderHTMLCheckBox->setChecked(true);
      state_->KeepFolders = true;
    }
    // Only a stored 1 switches the option on; a missing value or another number means off. State,
    // menu action and box are set one by one, because setChecked does not run the click handlers
    // that tie them together.
    state_->DeepScan = reg_read_integer(kDeepScanValue, 0) == 1;
    DeepScanAction->setChecked(state_->DeepScan);
    DeepScanCheckBox->setChecked(state_->DeepScan);
    state_->Carve = reg_read_integer(kCarveValue, 0) == 1;
    CarveAction->setChecked(state_->Carve);
    CarveCheckBox->setChecked(state_->Carve);
    set_language(base);
  } else {
    SaveAdvDirectoryEdit->setText(documents_);
    set_language(kEnglishBase);
  }
  // Comes after set_language, so that the line is written in the chosen language; date and time
  // follow the default QLocale.
  const QDateTime now = QDateTime::currentDateTime();
  const QLocale locale;
  out_text(*host_, state_->text(kTextStartedAt) + locale.toString(now.date(), QLocale::ShortFormat).toStdString() + " " +
                       locale.toString(now.time(), QLocale::LongFormat).toStdString());
  // Said once the window shows, where someone who started it from a file manager sees it.
  if (!refused_images_.empty())
    QTimer::singleShot(0, this, [this] {
      // Takes the list out of the member before walking it, so each refused path is reported once.
      for (const auto& [path, problem] : std::exchange(refused_images_, {})) {
        // kSystemReason marks a problem described by the operating system's own message; other
        // codes are texts in the window's language.
        const QString reason = problem.Text == kSystemReason ? problem.System : text(problem.Text);
        out_text(*host_, text(kTextImageNotListed).arg(path, reason).toStdString(), MessageKind::Error, true);
      }
    });
}

MainWindow::ImageProblem MainWindow::image_problem(const std::string& path) {
  // status() follows symbolic links, so a link to an image counts as the image. A missing path can
  // set ec as well, so not_found is tested first to keep its own message.
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return {kTextNoSuchFile, {}};
  if (ec) return {kSystemReason, QString::fromStdString(ec.message())};
  if (std::filesystem::is_directory(status)) return {kTextIsFolder, {}};
  // Refuses pipes, sockets and character devices. The test looks only at the kind of file, not at
  // whether it can be opened or holds a file system.
  if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_block_file(status)) return {kTextNotImageOrDevice, {}};
  return {kNoProblem, {}};
}

// Stores the new base before it fetches captions and measures them last, through show_admin_mode.
// It needs version_info_, the menus and the filter dialog, so it cannot run before FormCreate is
// done. A change of language also puts the sort choice back to item 0.
void MainWindow::set_language(int base) {
  // Text 0 comes from each language's own base, so these tooltips stay the same whichever language
  // is chosen.
  for (size_t i = 0; i < languages().size(); ++i)
    LanguageButtons[i]->setToolTip(QString::fromStdString(get_text(languages()[i].Base, 0)));
  AdvToolButton3->setToolTip(QString::fromStdString(get_text(kEnglishBase, kTextLanguageName)));
  state_->LanguageBase = base;
  // Arabic and Hebrew lay the window out from the right; the message boxes and dialogs follow.
  const Language* language = language_by_base(base);
  // A base that belongs to no language leaves the window left to right. When the direction
  // changes, Qt sends LayoutDirectionChange to the widgets, on which HeaderLabel builds its text
  // again.
  QApplication::setLayoutDirection(language ? QLocale(QString::fromUtf8(language->Code)).textDirection() : Qt::LeftToRight);

  AdvNavBarLeft->setPanelCaption(2, text(kTextDrives));
  AdvNavBarLeft->setPanelCaption(1, text(kTextTypes));
  AdvNavBarLeft->setPanelCaption(0, text(kTextFolders));
  DrivesSectionLabel->setText(QString::fromStdString(drives_section_caption(*state_)));

  const QString product = QString::fromStdString(version_info_->GetValue("ProductName"));
  setWindowTitle(product + text(kTextMainTitle));
  StatusPanels[0]->setText(text(kTextVersion) + QString::fromStdString(version_info_->GetValue("FileVersion")));

  const TCustomFilter& f = state_->Filter;
  StatusPanels[1]->setText(text(f.NameOn || f.DateOn || f.SizeOn ? 7 : 8));
  // Wiped files are taken off the count: 120 files with 5 wiped show as 115. The cast comes before
  // the subtraction, so that it is done in signed numbers.
  StatusPanels[2]->setText(text(kTextFilesCount) + QString::number(static_cast<int64_t>(state_->Files.size()) - state_->WipedCount));

  // The root's name goes both into the state's trees, for later rebuilds, and into the rows
  // already on screen. A tree without rows has no root item to rename, hence the count test.
  state_->DriveTree.Text = state_->text(kTextMyComputer);
  state_->TypeTree.Text = state_->text(kTextMyComputer);
  state_->FolderTree.Text = state_->text(kTextMyComputer);
  for (QTreeWidget* t : {DriveHTMLTreeview, TypesTreeView, FolderHTMLTreeView})
    if (t->topLevelItemCount() > 0) t->topLevelItem(0)->setText(0, text(kTextMyComputer));

  RefreshAdvRepeatButton->setToolTip(text(kTextRefreshList));
  RefreshAdvRepeatButton->setText(text(kTextRefreshList));
  set_command_captions(*state_);
  FilterAdvToolButton->setText(text(kTextFilter));
  UpdateAdvToolButton->setText(text(kTextUpdate));
  FileMenu->setTitle(QStringLiteral("&") + text(kTextFileMenu));
  OpenImage->setText(text(kTextOpenImage));
  AddImage->setText(text(kTextOpenImage));
  ScanAction->setText(text(kTextStartScan));
  StopAction->setText(text(kTextStop));
  QuitAction->setText(text(kTextQuit));

  HTMLabelFiles->setFragment(header_files());
  HTMLabelStatus->setFragment(header_status(false));

  UndelHTMLStaticText->setText(text(kTextUndeleteTo));
  OpenLabel->setText(text(kTextOpenFolder));
  SortByHTMLabel->setText(text(kTextSortBy));

  // Item i takes text 26 + i, so the seven sort names have to stay together in the text table and
  // in the combo's order: item 2 gets text 28.
  for (int i = 0; i < 7; ++i) SortByALComboBox->setItemText(i, text(26 + i));
  SortByALComboBox->setCurrentIndex(0);
  // Set together with the combo; otherwise the next apply_controls would put the old choice back.
  state_->Controls.SortChoice = 0;
  model_->repaint();
  StopButton->setToolTip(text(kTextStop));

  filter_form_->apply_language(product);

  MenuItem3->setText(text(kTextSelectAllDrives));
  MenuItem4->setText(text(kTextUnselectAllDrives));
  MenuItem5->setText(text(kTextReverseDriveSelection));

  HelpAdvToolButton->setText(text(kTextHelp));
  HTMLabelLangs->setFragment(nbsp(1) + QString::fromUtf8(kHeaderFont) + "<B>" + text(kTextLanguageHeader) + "</B></FONT>");
  KeepFolderHTMLCheckBox->setText(text(kTextKeepFolders));
  DeepScanAction->setText(text(kTextDeepScan));
  DeepScanCheckBox->setText(text(kTextDeepScan));
  CarveAction->setText(text(kTextCarve));
  CarveCheckBox->setText(text(kTextCarve));

  SelectAll1->setText(text(kTextSelectAllFiles));
  UnselectAll1->setText(text(kTextUnselectAllFiles));
  ReverseSelection1->setText(text(kTextReverseFileSelection));

  // FormActivate reads a missing value as English, so English is stored by deleting the value.
  if (base == kEnglishBase)
    reg_delete_value(kLanguageValue);
  else
    reg_write_integer(kLanguageValue, base);
  // Measures the captions through fit_captions, so it has to follow the setText calls above; a
  // caption set after it could be cut off.
  show_admin_mode();
  apply_controls();
}

QString MainWindow::header_files() const {
  return nbsp(4) + QString::fromUtf8(kHeaderFont) + "<B>" + text(kTextFilesTab) + "</B></FONT>";
}

// The shown tab is bold and the other plain. HeaderLabel reports a press only as x and y, so the
// gaps of 4 and 19 spaces, which decide where each name begins, also decide which tab a press
// means. Each name closes its own FONT tag, because setFragment adds its direction mark after each
// closing tag.
QString MainWindow::header_status(bool preview_active) const {
  const QString font = QString::fromUtf8(kHeaderFont);
  if (preview_active)
    return nbsp(4) + font + text(kTextStatusTab) + "</FONT>" + nbsp(19) + font + "<B>" + text(kTextPreviewTab) + "</B></FONT>";
  return nbsp(4) + font + "<B>" + text(kTextStatusTab) + "</B></FONT>" + nbsp(19) + font + text(kTextPreviewTab) + "</FONT>";
}

// Copies in one direction, from the state to the widgets, and may be called as often as wanted:
// steps that would disturb the user, such as moving the sort choice, switching panels or
// rebuilding the list, run only when something differs.
void MainWindow::apply_controls() {
  const ControlStates& c = state_->Controls;
  PanelCenterLang->setEnabled(c.LanguageEnabled);
  AdvNavBarPanelDrives->setEnabled(c.DrivesEnabled);
  // A busy state takes the list away, and with it the preview: the log comes back.
  if (!c.ListEnabled && AdvListView->isEnabled()) AdvListViewExit();
  // Nothing reads for the preview while an action runs: a wipe writes where it reads.
  if (c.Running != BusyAction::None) preview_loader_->cancel();
  // Has to follow the test above, which compares the new flag with the list's old state to see the
  // moment it is taken away.
  AdvListView->setEnabled(c.ListEnabled);
  HTMLabelStatus->setEnabled(c.HeaderEnabled);
  StopButton->setEnabled(c.StopEnabled);
  StartAdvToolButton->setEnabled(c.StartScanEnabled);
  StartAdvToolButton->setText(QString::fromStdString(c.StartScanCaption));
  DeepScanAction->setEnabled(c.Running == BusyAction::None);
  DeepScanCheckBox->setEnabled(c.Running == BusyAction::None);
  CarveAction->setEnabled(c.Running == BusyAction::None);
  CarveCheckBox->setEnabled(c.Running == BusyAction::None);
  UndeleteAdvToolButton->setEnabled(c.UndeleteEnabled);
  UndeleteAdvToolButton->setText(QString::fromStdString(c.UndeleteCaption));
  UndeleteSelected1->setEnabled(c.UndeleteMenuEnabled);
  UndeleteSelected1->setText(QString::fromStdString(c.UndeleteMenuCaption));
  WipeSelected1->setEnabled(c.WipeMenuEnabled);
  WipeSelected1->setText(QString::fromStdString(c.WipeMenuCaption));
  SortByALComboBox->setEnabled(c.SortEnabled);
  // The combo has items 0 to 6 only; a SortChoice of 7 or more is shown as no selection.
  if (SortByALComboBox->currentIndex() != c.SortChoice) {
    const QSignalBlocker quiet(SortByALComboBox);
    SortByALComboBox->setCurrentIndex(c.SortChoice < 7 ? c.SortChoice : -1);
  }
  SaveAdvDirectoryEdit->setEnabled(c.TargetEnabled);
  SaveAdvDirectoryBrowse->setEnabled(c.TargetEnabled);
  OpenImage->setEnabled(c.DrivesEnabled);
  // The toolbar button may stay enabled during an action, to stop it. The menu entry only starts a
  // scan, so it also needs that nothing is running.
  ScanAction->setEnabled(c.Running == BusyAction::None && c.StartScanEnabled);
  StopAction->setEnabled(c.StopEnabled);
  if (AdvNavBarLeft->isPanelVisible(0) != c.FoldersPanelShown || AdvNavBarLeft->isPanelVisible(1) != c.TypesPanelShown) {
    if (c.FoldersPanelShown || c.TypesPanelShown) {
      AdvNavBarLeft->setPanelVisible(2, false);
      AdvNavBarLeft->setPanelVisible(2, true);
    }
    AdvNavBarLeft->setPanelVisible(0, c.FoldersPanelShown);
    AdvNavBarLeft->setPanelVisible(1, c.TypesPanelShown);
  }
  // Compares with the value applied last, so the rebuild happens once at each change and not at
  // each call. The new value is stored before the rebuild; a nested call would then find nothing
  // left to do.
  if (c.Running != applied_running_) {
    // An action started or ended: the rows and trees it rebuilt are shown again.
    applied_running_ = c.Running;
    render_folder_tree();
    reload_list();
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // FormResize sets the heights of PanelTop and SelectFolderPanel itself, which brings another
  // Resize here. That ends by itself, because the heights follow from widths and captions: the
  // second pass arrives at the same ones and nothing changes any more.
  if (event->type() == QEvent::Resize && (watched == PanelTop || watched == SelectFolderPanel || watched == MainStatusBar)) {
    FormResize();
  } else if (event->type() == QEvent::FocusIn && watched == FolderHTMLTreeView) {
    FolderHTMLTreeViewEnter();
  } else if (event->type() == QEvent::FocusIn && watched == TypesTreeView) {
    TypesTreeViewEnter();
  }
  // The filter only watches; the event still reaches its widget unless the base class stops it.
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Without this acceptance Qt delivers no drop, so a drag with nothing to list is turned away at
  // the window's edge.
  if (state_->Controls.DrivesEnabled && !droppable_images(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QStringList images = droppable_images(event->mimeData());
  // Asked again, because an action may have started between the moment the drag entered and the
  // drop.
  if (!state_->Controls.DrivesEnabled || images.isEmpty()) return;
  event->acceptProposedAction();
  add_images(images);
}

void MainWindow::fit_captions() {
  // The heading plus the layout's margin of 1 pixel on each side, but not less than the designed
  // 33.
  PanelCenterLang->setFixedWidth(std::max(33, HTMLabelLangs->sizeHint().width() + 2));
  // Toolbar buttons keep the designed width while the window has room for it, else the width of their captions.
  auto button = [](QPushButton* b, const QStringList& captions) {
    // A caption that needs 90 pixels gives Narrow 90 and Wide 120; one that needs 150 gives 150
    // for both, so such a button has nothing to give up.
    const int need = button_width(b, captions);
    return ToolbarButton{b, need, std::max(need, kButtonWidth)};
  };
  toolbar_ = {button(StartAdvToolButton, {text(kTextStartScan), text(kTextStopScan)}),
              button(UndeleteAdvToolButton, {text(kTextStartUndelete), text(kTextStopUndelete)}),
              button(FilterAdvToolButton, {text(kTextFilter)}),
              button(UpdateAdvToolButton, {text(kTextUpdate)}),
              button(HelpAdvToolButton, {text(kTextHelp)})};

  // Status panels: room for the longest text each can show (a file count of up to seven digits).
  const int pad = 2 * StatusPanels[0]->frameWidth() + StatusPanels[0]->indent() + 6;
  // Starts again from kStatusWidths at each call, so a panel can also shrink when the language
  // changes. Panel 3 is not measured: its entry stays 0 and FormResize works out its width.
  auto panel_width = [&](int i, const QStringList& texts) {
    int w = kStatusWidths[i];
    for (const QString& t : texts) w = std::max(w, text_width(StatusPanels[static_cast<size_t>(i)], t) + pad);
    status_widths_[static_cast<size_t>(i)] = w;
  };
  panel_width(0, {StatusPanels[0]->text()});
  panel_width(1, {text(kTextFilterOn), text(kTextFilterOff)});
  panel_width(2, {text(kTextFilesCount) + QStringLiteral("0000000")});
  // No text to measure: the panel keeps its 40 pixels, over which the stop button lies.
  panel_width(4, {});
  panel_width(5, {adminMode() ? text(kTextAdminMode).trimmed() : QString()});

  // List columns: room for their header and, where the cells have a known form, for every cell.
  int status_names = 0;
  // Measures the status texts of these codes in the chosen language; a new code with a longer text
  // would have to be added here to fit its column.
  for (int code : {-3, -2, -1, 0, 1, 34, 67, 100})
    status_names = std::max(status_names, text_width(AdvListView, QString::fromStdString(status_text(state_->LanguageBase, code))));
  // One sample stands for all dates, which saves going through the files.
  const int date = text_width(AdvListView, QString::fromStdString(date_text(45000.5)));
  // The 0 for column 3 makes no demand, so its header or its present width decides.
  const int cells[6] = {kNameColumnWidth, kPathColumnWidth, status_names + 12, 0, date + 12, date + 12};
  // The present width takes part in the maximum, so a column only grows here: one that the user
  // has widened stays wide, and a shorter language does not narrow it.
  for (int c = 0; c < 6; ++c)
    AdvListView->setColumnWidth(c, std::max({AdvListView->columnWidth(c), AdvListView->horizontalHeader()->sectionSizeHint(c), cells[c]}));
  AdvListView->spreadNameColumns(std::max(kNameColumnWidth, AdvListView->horizontalHeader()->sectionSizeHint(0)),
                                 std::max(kPathColumnWidth, AdvListView->horizontalHeader()->sectionSizeHint(1)));

  // The smallest window in which nothing overlaps or is cut: the toolbar and the target folder row wrap
  // onto a second row before that.
  int top = 2;
  // Counts the buttons at their narrowest: captions of 90, 100, 80, 70 and 60 pixels need 2 + 400
  // + 5 * 2 = 412.
  for (const ToolbarButton& b : toolbar_) top += b.Narrow + 2;
  SortByHTMLabel->adjustSize();
  DeepScanCheckBox->adjustSize();
  CarveCheckBox->adjustSize();
  // The second toolbar row has to fit as well. With boxes of 80 and 60 and a sort label of 50 it
  // needs 5 + 80 + 6 + 60 + 10 + 50 + 5 + 150 + 5 = 371.
  top = std::max(top, 5 + DeepScanCheckBox->width() + 6 + CarveCheckBox->width() + 10 + SortByHTMLabel->width() + 5 + SortByALComboBox->width() + 5);
  KeepFolderHTMLCheckBox->adjustSize();
  UndelHTMLStaticText->adjustSize();
  OpenLabel->adjustSize();
  // Taken for the fully wrapped form, in which the field with the link, the label and the box each
  // have a line of their own; the widest line decides.
  const int target_row = std::max({5 + kMinTargetEditWidth + 20 + OpenLabel->width(), 5 + UndelHTMLStaticText->width() + 5,
                                   5 + KeepFolderHTMLCheckBox->width() + 5});
  const int folder_row = AdvNavBarLeft->width() + PanelCenterLang->width() + target_row;
  // The entry of panel 3 is 0, so starting from kMinProgressWidth supplies its share: at least 80
  // + 100 + 100 + 95 + 40 + 30 = 445.
  int status = kMinProgressWidth;
  for (int w : status_widths_) status += w;
  // Never narrower than a list that shows more than its first column; the layout keeps the height, which
  // grows by the rows that wrap.
  setMinimumWidth(std::max({kMinWindowWidth, top, folder_row, status, layout()->minimumSize().width()}));
  // Called directly, because new captions in a window of unchanged size bring no Resize event.
  FormResize();
}

void MainWindow::show_admin_mode() {
  StatusPanels[5]->setText(adminMode() ? text(kTextAdminMode).trimmed() : QString());
  fit_captions();
}

// Places the children of the status bar, the toolbar and the target folder row, which have no
// layout. Positions are worked out as for a left-to-right window and mirrored by place. It relies
// on toolbar_ and status_widths_ as fit_captions left them, so changed captions have to go through
// fit_captions first.
void MainWindow::FormResize() {
  const int h = MainStatusBar->height();
  int x = 0;
  for (size_t i = 0; i < 6; ++i) {
    int w = status_widths_[i];
    // In a bar 900 wide with the other panels at 100, 100, 95, 40 and 30, panel 3 gets 900 - 365 =
    // 535. In a bar too narrow for them the rest is negative and is cut to 0 below.
    if (i == 3) w = MainStatusBar->width() - (status_widths_[0] + status_widths_[1] + status_widths_[2] + status_widths_[4] + status_widths_[5]);
    place(StatusPanels[i], QRect(x, 0, std::max(w, 0), h));
    x += std::max(w, 0);
  }
  // contentsRect is in the panel's own coordinates, and a bar that fills it needs no mirroring.
  ProgressBar->setGeometry(StatusPanels[3]->contentsRect());
  // Begins 7 pixels into panel 4; with the widths above that is 100 + 100 + 95 + 535 + 7 = 837.
  place(StopButton, QRect(QPoint(StatusPanels[0]->width() + StatusPanels[1]->width() + StatusPanels[2]->width() + StatusPanels[3]->width() + 7, 1),
                          StopButton->size()));

  // The toolbar: one row while everything fits, else the deep scan box and the sort choice go to a second row,
  // the box below Start Scan.
  const int width = PanelTop->width();
  // Outside a layout a widget keeps its old size when its caption changes, so these are sized
  // again before they are measured.
  SortByHTMLabel->adjustSize();
  DeepScanCheckBox->adjustSize();
  CarveCheckBox->adjustSize();
  const int sort_group = 10 + SortByHTMLabel->width() + 5 + SortByALComboBox->width() + 5;
  const int box = DeepScanCheckBox->width() + 6 + CarveCheckBox->width() + 6 + 2;
  auto buttons_width = [this](bool wide) {
    int w = 2;
    for (const ToolbarButton& b : toolbar_) w += (wide ? b.Wide : b.Narrow) + 2;
    return w;
  };
  // Tested with narrow buttons, so the buttons shrink before the row wraps. With 412 for the
  // buttons, 154 for the boxes and 220 for the sort choice, one row needs 786: a panel 800 wide
  // keeps it, one 780 wide wraps.
  const bool one_row = buttons_width(false) + box + sort_group <= width;
  // All buttons are wide or all are narrow. Five at 120 take 2 + 5 * 122 = 612; in one row the
  // boxes and the sort choice add 374, so wide buttons need 986 there but only 612 once the row
  // has wrapped.
  const bool wide = buttons_width(true) + (one_row ? box + sort_group : 0) <= width;
  PanelTop->setFixedHeight(one_row ? kToolbarRow : 2 * kToolbarRow);
  int left = 2;
  for (const ToolbarButton& b : toolbar_) {
    const int w = wide ? b.Wide : b.Narrow;
    place(b.Widget, QRect(left, 2, w, 22));
    left += w + 2;
    // In one row the boxes stand right after Start Scan, and left moves on by their share so that
    // the next button starts behind them.
    if (b.Widget == StartAdvToolButton && one_row) {
      place(DeepScanCheckBox, QRect(left + 3, 2, DeepScanCheckBox->width(), 22));
      place(CarveCheckBox, QRect(left + 3 + DeepScanCheckBox->width() + 6, 2, CarveCheckBox->width(), 22));
      left += box;
    }
  }
  const int second_row = one_row ? 0 : kToolbarRow;
  if (!one_row) {
    place(DeepScanCheckBox, QRect(2 + 3, second_row + 2, DeepScanCheckBox->width(), 22));
    place(CarveCheckBox, QRect(2 + 3 + DeepScanCheckBox->width() + 6, second_row + 2, CarveCheckBox->width(), 22));
  }
  // Measured from the far edge, so spare width opens up between the buttons and the sort label.
  const QRect combo(width - SortByALComboBox->width() - 5, second_row + 2, SortByALComboBox->width(), SortByALComboBox->height());
  place(SortByALComboBox, combo);
  place(SortByHTMLabel, QRect(QPoint(combo.left() - SortByHTMLabel->width() - 5, second_row + 5), SortByHTMLabel->size()));

  // The target folder row: when it is too narrow the keep-folders box moves below the target folder, and then
  // the label above it.
  const int row_width = SelectFolderPanel->width();
  KeepFolderHTMLCheckBox->adjustSize();
  UndelHTMLStaticText->adjustSize();
  OpenLabel->adjustSize();
  const int target_part = UndelHTMLStaticText->width() + 6 + kMinTargetEditWidth + 20 + OpenLabel->width();
  // The box needs more room than the label, so it is the first to move, and a box beside the field
  // implies a label beside it. With a label of 100, a link of 80 and a box of 150, target_part is
  // 366: the label stays beside from 371 pixels on, the box from 536.
  const bool label_beside = 5 + target_part <= row_width;
  const bool box_beside = 5 + KeepFolderHTMLCheckBox->width() + 15 + target_part <= row_width;
  auto centred = [](const QWidget* w, int row_top, int row_height) { return row_top + (row_height - w->height()) / 2; };
  const int label_left = box_beside ? 5 + KeepFolderHTMLCheckBox->width() + 15 : 5;
  // 7 centres the 23-pixel field in the 37-pixel row; with the label above, the field starts at 18
  // + 4 = 22.
  const int edit_top = label_beside ? 7 : kLabelRow + 4;
  const int edit_left = label_beside ? label_left + UndelHTMLStaticText->width() + 6 : 5;
  // A box that has moved goes 3 pixels below the field: at 7 + 23 + 3 = 33 with the label beside
  // it, at 48 with the label above. The panel's height follows from that: 33 with a box 20 high
  // gives 57.
  const int box_top = box_beside ? centred(KeepFolderHTMLCheckBox, 0, kFolderRow) : edit_top + 23 + 3;
  SelectFolderPanel->setFixedHeight(box_beside ? kFolderRow : box_top + KeepFolderHTMLCheckBox->height() + 4);
  place(KeepFolderHTMLCheckBox, QRect(QPoint(5, box_top), KeepFolderHTMLCheckBox->size()));
  place(UndelHTMLStaticText, QRect(QPoint(label_left, label_beside ? centred(UndelHTMLStaticText, 0, kFolderRow) : 4),
                                   UndelHTMLStaticText->size()));
  place(OpenLabel, QRect(QPoint(row_width - OpenLabel->width() - 15, edit_top + (23 - OpenLabel->height()) / 2), OpenLabel->size()));
  // The field takes what the label and the link leave; the 20 is the link's margin of 15 plus a
  // gap of 5. The floor of 40 keeps the width positive while the panel is still narrower than the
  // minimum from fit_captions.
  place(SaveAdvDirectoryEdit, QRect(edit_left, edit_top, std::max(row_width - edit_left - OpenLabel->width() - 20, 40), 23));
}

}  // namespace vestrel
