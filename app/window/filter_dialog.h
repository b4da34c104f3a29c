#pragma once
// T_fileterForm: the filter dialog. Set writes the current filter through the core and closes with OK.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace vestrel {

struct AppState;

class FilterDialog : public QDialog {
  Q_OBJECT
 public:
  FilterDialog(AppState& state, QWidget* main_window);

  // Captions of the current language; both lists back to item 0.
  void apply_language(const QString& product_name);
  // The filter panel's text after the last Set.
  QString status_text() const { return status_text_; }

  void NameHTMLCheckBoxClick();
  void DateHTMLCheckBoxClick();
  void SizeHTMLCheckBoxClick();
  void SetAdvToolButtonClick();
  void CancelAdvToolButtonClick();

  QCheckBox* NameHTMLCheckBox;
  QLineEdit* NameAdvEdit;
  QCheckBox* DateHTMLCheckBox;
  QComboBox* DateALComboBox;
  QLabel* FromHTMLStaticText;
  QDateEdit* FromDateDBAdvSpinEdit;
  QLabel* ToHTMLStaticText;
  QDateEdit* ToDateDBAdvSpinEdit;
  QCheckBox* SizeHTMLCheckBox;
  QComboBox* SizeALComboBox;
  QSpinBox* SizeDBAdvSpinEdit;
  QPushButton* SetAdvToolButton;
  QPushButton* CancelAdvToolButton;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormActivate();

  AppState& state_;
  QWidget* main_window_;
  QString status_text_;
};

}  // namespace vestrel
