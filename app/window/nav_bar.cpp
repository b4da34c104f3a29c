/*
 * Keeps a stack of panels with a column of checkable buttons, of which the active panel's one is
 * checked. The vectors run in parallel, so the index addPanel returns picks the same panel in
 * each. Clicks, hiding and showing all switch through setActivePanel, but only a click on another
 * panel's button emits panelActivated.
 */
#include "app/window/nav_bar.h"

namespace vestrel {

NavBar::NavBar(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  stack_ = new QStackedWidget(this);
  layout->addWidget(stack_, 1);
  button_column_ = new QVBoxLayout;
  button_column_->setSpacing(1);
  layout->addLayout(button_column_);
}

int NavBar::addPanel(QWidget* panel, const QIcon& icon) {
  const int index = static_cast<int>(panels_.size());
  stack_->addWidget(panel);
  auto* button = new QToolButton(this);
  button->setIcon(icon);
  button->setCheckable(true);
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  button->setStyleSheet(QStringLiteral(
      "QToolButton { text-align: left; padding: 4px; font-weight: bold; background: #dfe6f0; border: 1px solid #b8c4d6; }"
      "QToolButton:checked { background: #a9c0e0; }"));
  // Panels are listed bottom-up so that the last added (the drives) sits at the top, as tabs of the bar.
  button_column_->insertWidget(0, button);
  connect(button, &QToolButton::clicked, this, [this, index] {
    if (active_ != index) {
      setActivePanel(index);
      emit panelActivated(index);
    } else {
      // The click has already toggled this checkable button off, so it is checked again to keep
      // the active one marked.
      buttons_[static_cast<size_t>(index)]->setChecked(true);
    }
  });
  panels_.push_back(panel);
  buttons_.push_back(button);
  visible_.push_back(true);
  // Has to follow the push_backs, because show_active indexes panels_ and buttons_.
  if (active_ < 0) setActivePanel(index);
  return index;
}

void NavBar::setPanelCaption(int index, const QString& caption) { buttons_[static_cast<size_t>(index)]->setText(caption); }

void NavBar::setPanelVisible(int index, bool visible) {
  visible_[static_cast<size_t>(index)] = visible;
  buttons_[static_cast<size_t>(index)]->setVisible(visible);
  // After every panel was hidden active_ still names a hidden one, so the first panel shown again
  // takes over.
  if (visible && (active_ < 0 || !visible_[static_cast<size_t>(active_)])) {
    setActivePanel(index);
  } else if (!visible && active_ == index) {
    // Another shown panel takes over; with none shown the bar keeps this one until a panel is shown.
    for (int i = static_cast<int>(panels_.size()) - 1; i >= 0; --i)
      if (visible_[static_cast<size_t>(i)]) {
        // The scan runs from the highest index down: with 0, 1 and 2 shown, hiding active panel 1
        // activates 2.
        setActivePanel(i);
        break;
      }
  }
}

bool NavBar::isPanelVisible(int index) const { return visible_[static_cast<size_t>(index)]; }

void NavBar::setActivePanel(int index) {
  active_ = index;
  show_active();
}

void NavBar::show_active() {
  stack_->setCurrentWidget(panels_[static_cast<size_t>(active_)]);
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(static_cast<int>(i) == active_);
}

}  // namespace vestrel
