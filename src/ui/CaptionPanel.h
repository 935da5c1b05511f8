// A caption panel: left-aligned text inside a raised inner and a lowered outer bevel. A label,
// so that it can name the field beside it (its buddy) to assistive technology.
#pragma once

#include <QLabel>

namespace ui {

class CaptionPanel : public QLabel {
  Q_OBJECT
 public:
  explicit CaptionPanel(const QString& text, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
