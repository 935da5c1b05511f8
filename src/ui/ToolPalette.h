// The tool's colours over the desktop's palette. On a light desktop the windows keep the
// product's light grey face and its thin-framed fields; on a dark one they take the desktop's
// own colours, so that every text stays on the background its colour was chosen for. A page
// of the report stays white paper either way.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

namespace ui {

bool IsDark(const QPalette& palette);

// The palette of the tool's main window over the desktop's.
QPalette FacePalette(QPalette desktop);

// The style of the main window's flat fields (one thin frame line, on the face).
QString FlatFieldsStyle(const QPalette& face);

// A sunken read-out (the preview's zoom and page): the palette's field colours.
QPalette ReadOutPalette(QPalette palette);

// A warning text on a button face: the product's red, lighter where the face is dark so that
// it reads.
QColor WarningText(const QPalette& palette);

// WCAG's contrast ratio of two colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

}  // namespace ui
