// A caption panel: left-aligned text inside a raised inner and a lowered outer bevel.
#pragma once

#include <QWidget>

namespace ui {

class CaptionPanel : public QWidget {
  Q_OBJECT
 public:
  explicit CaptionPanel(const QString& text, QWidget* parent = nullptr);
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace ui
