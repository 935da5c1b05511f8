// A speed button that the keyboard reaches: it takes the focus by Tab, shows a focus mark,
// and Space, Enter and Return press it.
#pragma once

#include <QToolButton>

namespace ui {

class SpeedButton : public QToolButton {
  Q_OBJECT
 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace ui
