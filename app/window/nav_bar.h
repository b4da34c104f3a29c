#pragma once
// A navigation bar: stacked panels chosen by a row of buttons, each panel can be hidden and shown.
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

namespace vestrel {

class NavBar : public QWidget {
  Q_OBJECT
 public:
  explicit NavBar(QWidget* parent = nullptr);
  // Adds a panel; its index is the order of adding.
  int addPanel(QWidget* panel, const QIcon& icon);
  void setPanelCaption(int index, const QString& caption);
  void setPanelVisible(int index, bool visible);
  bool isPanelVisible(int index) const;
  void setActivePanel(int index);
  int activePanel() const { return active_; }
  QWidget* panel(int index) const { return panels_[static_cast<size_t>(index)]; }
  QToolButton* panelButton(int index) const { return buttons_[static_cast<size_t>(index)]; }

 signals:
  // The user switched to another panel.
  void panelActivated(int index);

 private:
  void show_active();

  QStackedWidget* stack_;
  QVBoxLayout* button_column_;
  std::vector<QWidget*> panels_;
  std::vector<QToolButton*> buttons_;
  std::vector<bool> visible_;
  int active_ = -1;
};

}  // namespace vestrel
