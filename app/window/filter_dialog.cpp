/*
 * Builds the dialog that collects a name, date and size filter and applies it to the program's
 * state. The constructor creates, lays out and connects the widgets, and each check box enables
 * the fields of its own section. The set button packs the fields into a FilterDialogValues, passes
 * it to set_filter and keeps the status text that comes back; cancel leaves the filter alone.
 * Captions can be replaced at run time, so size and position are worked out again when the dialog
 * is shown.
 */
#include "app/window/filter_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "engine/app_state.h"
#include "results/filter_unit.h"

namespace vestrel {

namespace {

// Days since 1899-12-30, as the records count them.
DateTime to_days(const QDate& date) { return static_cast<DateTime>(QDate(1899, 12, 30).daysTo(date)); }

// fromStdString reads the text as UTF-8.
QString text(const AppState& state, int n) { return QString::fromStdString(state.text(n)); }

}  // namespace

// main_window must not be null: FormActivate places the dialog by its geometry. As the Qt parent
// it also deletes the dialog if that still exists.
FilterDialog::FilterDialog(AppState& state, QWidget* main_window)
    : QDialog(main_window, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state),
      main_window_(main_window) {
  setAutoFillBackground(true);
  setStyleSheet(QStringLiteral("QDialog { background: white; }"));

  // Widgets made with this as parent belong to the dialog, so nothing here deletes them.
  NameHTMLCheckBox = new QCheckBox(this);
  NameAdvEdit = new QLineEdit(this);
  NameAdvEdit->setMaxLength(255);
  DateHTMLCheckBox = new QCheckBox(this);
  DateALComboBox = new QComboBox(this);
  FromHTMLStaticText = new QLabel(this);
  // Starts with the past month. addMonths falls back to the month's last day where needed, so 31
  // March gives the end of February.
  FromDateDBAdvSpinEdit = new QDateEdit(QDate::currentDate().addMonths(-1), this);
  ToHTMLStaticText = new QLabel(this);
  ToDateDBAdvSpinEdit = new QDateEdit(QDate::currentDate(), this);
  for (QDateEdit* d : {FromDateDBAdvSpinEdit, ToDateDBAdvSpinEdit}) {
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(false);
  }
  SizeHTMLCheckBox = new QCheckBox(this);
  SizeALComboBox = new QComboBox(this);
  SizeDBAdvSpinEdit = new QSpinBox(this);
  SizeDBAdvSpinEdit->setRange(0, 999999);
  // Affects only the arrows; any whole number in the range can be typed.
  SizeDBAdvSpinEdit->setSingleStep(100);
  SetAdvToolButton = new QPushButton(this);
  CancelAdvToolButton = new QPushButton(this);
  // Makes Enter in the dialog press this button.
  SetAdvToolButton->setDefault(true);

  // Has no parent yet; it passes to the dialog when it is added to the outer layout below.
  auto* grid = new QGridLayout;
  grid->addWidget(NameHTMLCheckBox, 0, 0, 1, 4);
  grid->addWidget(NameAdvEdit, 1, 0, 1, 4);
  grid->addWidget(DateHTMLCheckBox, 2, 0, 1, 2);
  grid->addWidget(DateALComboBox, 2, 2, 1, 2);
  grid->addWidget(FromHTMLStaticText, 3, 0);
  grid->addWidget(FromDateDBAdvSpinEdit, 3, 1);
  grid->addWidget(ToHTMLStaticText, 3, 2, Qt::AlignRight);
  grid->addWidget(ToDateDBAdvSpinEdit, 3, 3);
  grid->addWidget(SizeHTMLCheckBox, 4, 0, 1, 2);
  grid->addWidget(SizeALComboBox, 4, 2);
  auto* size_row = new QHBoxLayout;
  size_row->addWidget(SizeDBAdvSpinEdit, 1);
  size_row->addWidget(new QLabel(QStringLiteral("Kb"), this));
  grid->addLayout(size_row, 4, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(SetAdvToolButton);
  buttons->addWidget(CancelAdvToolButton);
  // Constructing it with this installs it as the dialog's layout, whose size hint FormActivate
  // reads.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(buttons);

  connect(NameHTMLCheckBox, &QCheckBox::clicked, this, &FilterDialog::NameHTMLCheckBoxClick);
  connect(DateHTMLCheckBox, &QCheckBox::clicked, this, &FilterDialog::DateHTMLCheckBoxClick);
  connect(SizeHTMLCheckBox, &QCheckBox::clicked, this, &FilterDialog::SizeHTMLCheckBoxClick);
  connect(SetAdvToolButton, &QPushButton::clicked, this, &FilterDialog::SetAdvToolButtonClick);
  connect(CancelAdvToolButton, &QPushButton::clicked, this, &FilterDialog::CancelAdvToolButtonClick);
  // clicked is not emitted when code changes a box, so the first state is set by hand. The boxes
  // start unchecked, which leaves the fields of all three sections disabled.
  NameHTMLCheckBoxClick();
  DateHTMLCheckBoxClick();
  SizeHTMLCheckBoxClick();
  apply_language(QStringLiteral("Vestrel"));
}

// May be called again for another language. Combo boxes are emptied first, or their items would
// pile up, and their selection goes back to the first item.
void FilterDialog::apply_language(const QString& product_name) {
  NameHTMLCheckBox->setText(text(state_, 63));
  DateHTMLCheckBox->setText(text(state_, 64));
  FromHTMLStaticText->setText(text(state_, 65));
  ToHTMLStaticText->setText(text(state_, 66));
  DateALComboBox->clear();
  // The order matters: the item's index becomes DateKind, so text 67 is 0 and text 68 is 1.
  // SizeALComboBox and SizeKind work the same way.
  DateALComboBox->addItems({text(state_, 67), text(state_, 68)});
  DateALComboBox->setCurrentIndex(0);
  SizeHTMLCheckBox->setText(text(state_, 69));
  SizeALComboBox->clear();
  SizeALComboBox->addItems({text(state_, 70), text(state_, 71)});
  SizeALComboBox->setCurrentIndex(0);
  // Joined without a separator, so any space or dash has to come from text 62.
  setWindowTitle(product_name + text(state_, 62));
  SetAdvToolButton->setText(text(state_, 86));
  CancelAdvToolButton->setText(text(state_, 87));
}

void FilterDialog::NameHTMLCheckBoxClick() { NameAdvEdit->setEnabled(NameHTMLCheckBox->isChecked()); }

void FilterDialog::DateHTMLCheckBoxClick() {
  const bool on = DateHTMLCheckBox->isChecked();
  DateALComboBox->setEnabled(on);
  FromDateDBAdvSpinEdit->setEnabled(on);
  ToDateDBAdvSpinEdit->setEnabled(on);
}

void FilterDialog::SizeHTMLCheckBoxClick() {
  const bool on = SizeHTMLCheckBox->isChecked();
  SizeALComboBox->setEnabled(on);
  SizeDBAdvSpinEdit->setEnabled(on);
}

// Fields of unchecked sections are passed along too; the Checked flags tell them apart.
void FilterDialog::SetAdvToolButtonClick() {
  FilterDialogValues v;
  v.NameChecked = NameHTMLCheckBox->isChecked();
  v.NameText = NameAdvEdit->text().toStdString();
  v.DateChecked = DateHTMLCheckBox->isChecked();
  v.DateKind = DateALComboBox->currentIndex();
  // Whole days with no time of day: 1900-01-01 becomes 2.
  v.From = to_days(FromDateDBAdvSpinEdit->date());
  v.To = to_days(ToDateDBAdvSpinEdit->date());
  v.SizeChecked = SizeHTMLCheckBox->isChecked();
  v.SizeKind = SizeALComboBox->currentIndex();
  v.SizeKb = SizeDBAdvSpinEdit->value();
  // Stored before accept, so the text is in place when whoever waits for the dialog resumes.
  status_text_ = QString::fromStdString(set_filter(state_, v));
  accept();
}

// The fields are not reset, so edits reappear if the same dialog is shown again.
void FilterDialog::CancelAdvToolButtonClick() { reject(); }

void FilterDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

// Runs on each show event, as captions may have changed since the last. A layout hint of 380 by
// 240 gives 400 by 240, because width and height are raised separately.
void FilterDialog::FormActivate() {
  // The designed size, or more where the language's captions need it.
  setFixedSize(layout()->sizeHint().expandedTo(QSize(400, 225)));
  // With the main window's client area at (100, 50), the dialog goes to (400, 180).
  move(main_window_->geometry().topLeft() + QPoint(300, 130));
}

}  // namespace vestrel
