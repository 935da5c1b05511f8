/*
 * Provides the program's message boxes, input box and file dialogs over Qt, each modal over the
 * active window. Strings go in through Q and come back through FromQ. A cancelled input or file
 * dialog gives nullopt rather than an empty string. File filters arrive as "name|patterns" pairs
 * and are rewritten into Qt's filter syntax before any file dialog opens.
 */
#include "ui/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "platform/Paths.h"
#include "ui/QtText.h"

namespace ui {
namespace {

QMessageBox::Icon ToQt(platform::MessageIcon icon) {
  switch (icon) {
    case platform::MessageIcon::Information:
      return QMessageBox::Information;
    case platform::MessageIcon::Warning:
      return QMessageBox::Warning;
    case platform::MessageIcon::Error:
      return QMessageBox::Critical;
    case platform::MessageIcon::Question:
      return QMessageBox::Question;
  }
  // Reached only for a value outside the enum's listed cases.
  return QMessageBox::NoIcon;
}

// Message text keeps the system's CR LF line breaks as plain line breaks.
QString BoxText(const std::string& text) {
  QString t = Q(text);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // CR LF is replaced first: doing lone CR first would turn each CR LF into two breaks.
  t.replace(u'\r', u'\n');
  return t;
}

}  // namespace

void QtDialogs::MessageBox(const std::string& text, const std::string& caption,
                           platform::MessageIcon icon) {
  QMessageBox box(ToQt(icon), Q(caption), BoxText(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.exec();
}

bool QtDialogs::Question(const std::string& text, const std::string& caption, bool defaultYes) {
  QMessageBox box(QMessageBox::Question, Q(caption), BoxText(text), QMessageBox::NoButton,
                  QApplication::activeWindow());
  QPushButton* yes = box.addButton(QString::fromUtf8("はい"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QString::fromUtf8("いいえ"), QMessageBox::NoRole);
  box.setDefaultButton(defaultYes ? yes : no);
  // Esc and the close button count as No, so true comes only from an actual click on Yes.
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

std::optional<std::string> QtDialogs::InputBox(const std::string& caption,
                                               const std::string& prompt,
                                               const std::string& defaultValue) {
  bool ok = false;
  QString value = QInputDialog::getText(QApplication::activeWindow(), Q(caption), Q(prompt),
                                        QLineEdit::Normal, Q(defaultValue), &ok);
  // Only Cancel gives nullopt; an accepted empty field returns an empty string.
  if (!ok) return std::nullopt;
  return FromQ(value);
}

QString QtDialogs::QtFilter(const std::string& windowsFilter) {
  QStringList parts = Q(windowsFilter).split(u'|');
  QStringList filters;
  // Parts are taken in name/pattern pairs, so a trailing name without patterns is dropped. For
  // example, "Text|*.txt;*.csv|All|*.*" becomes "Text (*.txt *.csv);;All (*)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    filters << parts[i] + QStringLiteral(" (") + patterns + QStringLiteral(")");
  }
  return filters.join(QStringLiteral(";;"));
}

std::optional<std::string> QtDialogs::OpenFileName(const std::string& caption,
                                                   const std::string& folder,
                                                   const std::string& filter) {
  QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), Q(caption), Q(folder),
                                              QtFilter(filter));
  // Qt's empty path means the dialog was cancelled.
  if (path.isEmpty()) return std::nullopt;
  return FromQ(path);
}

std::optional<std::string> QtDialogs::SaveFileName(const std::string& caption,
                                                   const std::string& folder,
                                                   const std::string& fileName,
                                                   const std::string& filter) {
  // With no folder, the dialog starts from the bare file name; otherwise it starts from the name
  // joined onto the folder.
  QString start = Q(folder.empty() ? fileName : platform::JoinPath(folder, fileName));
  QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), Q(caption), start,
                                              QtFilter(filter));
  if (path.isEmpty()) return std::nullopt;
  return FromQ(path);
}

}  // namespace ui
