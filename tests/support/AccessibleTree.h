// What assistive technology reads of a window: its accessible tree walked from the top.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QStringList>

namespace testsupport {

// The containers (entries with children) that carry no name, by their object names: a screen
// reader announces them as nameless groups (the parts Qt keeps inside a scroll area included).
inline QStringList UnnamedContainers(QAccessibleInterface* top, int depth = 0) {
  QStringList unnamed;
  if (!top || depth > 20) return unnamed;
  QObject* o = top->object();
  if (top->childCount() > 0 && top->text(QAccessible::Name).trimmed().isEmpty()) {
    unnamed << (o ? (o->objectName().isEmpty() ? QString::fromLatin1(o->metaObject()->className())
                                               : o->objectName())
                  : QStringLiteral("?"));
  }
  for (int i = 0; i < top->childCount(); ++i)
    unnamed << UnnamedContainers(top->child(i), depth + 1);
  return unnamed;
}

}  // namespace testsupport
