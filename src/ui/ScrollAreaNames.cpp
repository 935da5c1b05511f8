/*
 * Gives accessible names to the viewport and to both scroll bars of a scroll area. The bars'
 * container widgets are found by Qt's internal object names and get the same direction names.
 */
#include "ui/ScrollAreaNames.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace ui {

void NameScrollAreaParts(QAbstractScrollArea& area) {
  // The viewport takes the name the area has at the time of the call.
  area.viewport()->setAccessibleName(area.accessibleName());
  const struct {
    const char* container;
    QScrollBar* bar;
    const char* name;
  } parts[] = {
      {"qt_scrollarea_hcontainer", area.horizontalScrollBar(), "横スクロール"},
      {"qt_scrollarea_vcontainer", area.verticalScrollBar(), "縦スクロール"},
  };
  for (const auto& part : parts) {
    const QString name = QString::fromUtf8(part.name);
    part.bar->setAccessibleName(name);
    auto* container =
        area.findChild<QWidget*>(QLatin1String(part.container), Qt::FindDirectChildrenOnly);
    if (container) container->setAccessibleName(name);
  }
}

}  // namespace ui
