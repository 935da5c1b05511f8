/*
 * Derives the tool's colours from the desktop palette using WCAG relative luminance. IsDark
 * compares the window colour with the window-text colour. The other functions branch on that
 * result: they restyle light palettes with the fixed grey face and keep dark ones, and they
 * lighten the warning red until it reaches the contrast threshold.
 */
#include "ui/ToolPalette.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

// The product's button face, on a light desktop.
const QColor kButtonFace(0xF0, 0xF0, 0xF0);

double Luminance(const QColor& c) {
  auto channel = [](double v) {
    // Linearises one sRGB channel given from 0 to 1, as the WCAG luminance formula does.
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor Mix(const QColor& a, const QColor& b, double share) {
  // Linear mixing per channel: a share of 0 gives a, 1 gives b, and 0.45 lies 45% of the way
  // toward b.
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * share),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * share),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * share));
}

}  // namespace

bool IsDark(const QPalette& palette) {
  // A palette counts as dark when its window background is darker than its window text.
  return Luminance(palette.color(QPalette::Window)) <
         Luminance(palette.color(QPalette::WindowText));
}

QPalette FacePalette(QPalette desktop) {
  if (IsDark(desktop)) return desktop;
  // The Disabled group keeps the desktop's colours.
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    desktop.setColor(group, QPalette::Window, kButtonFace);
    desktop.setColor(group, QPalette::Button, kButtonFace);
  }
  return desktop;
}

QString FlatFieldsStyle(const QPalette& face) {
  if (!IsDark(face)) {
    return QStringLiteral(
        "QLineEdit, QPlainTextEdit { background: #F0F0F0; border: 1px solid #646464; }");
  }
  const QColor window = face.color(QPalette::Window);
  const QColor text = face.color(QPalette::WindowText);
  return QStringLiteral(
             "QLineEdit, QPlainTextEdit { background: %1; color: %2; border: 1px "
             "solid %3; }")
      .arg(window.name(), text.name(), Mix(window, text, 0.45).name());
}

QPalette ReadOutPalette(QPalette palette) {
  for (const QPalette::ColorGroup group :
       {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // Each group's field colours become its window colours, Disabled included.
    palette.setColor(group, QPalette::Window, palette.color(group, QPalette::Base));
    palette.setColor(group, QPalette::WindowText, palette.color(group, QPalette::Text));
  }
  return palette;
}

QColor WarningText(const QPalette& palette) {
  const QColor face = palette.color(QPalette::Button);
  // The product's pure red on a light face; on a dark one, lighter reds until one reads.
  QColor red(Qt::red);
  if (!IsDark(palette)) return red;
  // Up to ten steps, each one 10% further toward white, stopping at the first red that reaches
  // 4.5:1 against the face; step 10 is pure white.
  for (int step = 1; step <= 10 && ContrastRatio(red, face) < 4.5; ++step) {
    red = Mix(QColor(Qt::red), QColor(Qt::white), step / 10.0);
  }
  return red;
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // For example, white against black gives (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace ui
