/*
 * Drives the Qt dialogs with CP932 text. Each test first queues a handler with OnNextModal, then
 * makes the blocking call, and the handler reads or drives the box once it is the active modal
 * widget. The checks cover CRLF becoming LF, the Error icon shown as Critical, Question returning
 * the clicked answer, InputBox returning the text or nothing on reject, and filter strings in Qt's
 * form.
 */
#include "ui/QtDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "platform/Cp932.h"

namespace {

// Runs f on the modal box that the next call opens, once it is shown.
template <typename F>
void OnNextModal(F f) {
  // Polls with zero timers: the box opens only after the blocking call starts, so f runs on the
  // first turn that finds a modal widget.
  QTimer::singleShot(0, [f] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) {
      OnNextModal(f);
      return;
    }
    f(w);
  });
}

}  // namespace

class QtDialogsTest : public QObject {
  Q_OBJECT
  ui::QtDialogs dialogs;

 private slots:
  void messageBoxHasCaptionIconTextAndOneOkButton() {
    QString caption, text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    OnNextModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      caption = box->windowTitle();
      text = box->text();
      icon = box->icon();
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      // Clicking the only button ends the box's loop, so MessageBox returns.
      box->buttons().first()->click();
    });
    dialogs.MessageBox(platform::Sjis("一行目\r\n二行目"), platform::Sjis("エラー"),
                       platform::MessageIcon::Error);
    QCOMPARE(caption, QString::fromUtf8("エラー"));
    QCOMPARE(text, QString::fromUtf8("一行目\n二行目"));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QStringList{QStringLiteral("OK")});
  }

  void questionAnswersWithTheClickedButton() {
    OnNextModal([](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      for (QAbstractButton* b : box->buttons())
        if (b->text() == QString::fromUtf8("いいえ")) b->click();
    });
    QVERIFY(!dialogs.Question(platform::Sjis("削除しますか？"), platform::Sjis("確認"), true));
  }

  void inputBoxReturnsTheTextOrNothing() {
    OnNextModal([](QWidget* w) {
      w->findChild<QLineEdit*>()->setText(QString::fromUtf8("１２"));
      // accept is a dialog slot, reached by name since w is only known as a QWidget.
      QMetaObject::invokeMethod(w, "accept");
    });
    QCOMPARE(dialogs.InputBox(platform::Sjis("頁"), platform::Sjis("頁番号"), "1"),
             std::optional<std::string>(platform::Sjis("１２")));
    OnNextModal([](QWidget* w) { QMetaObject::invokeMethod(w, "reject"); });
    QVERIFY(!dialogs.InputBox("a", "b", "c"));
  }

  void filterConversion() {
    // For example, the form pair becomes フォーム (*.vlf *.VLF): the semicolon between patterns
    // becomes a space, and *.* becomes *.
    QCOMPARE(ui::QtDialogs::QtFilter(
                 platform::Sjis("印刷ファイル|*.vlm|フォーム|*.vlf;*.VLF|すべて|*.*")),
             QString::fromUtf8("印刷ファイル (*.vlm);;フォーム (*.vlf *.VLF);;すべて (*)"));
  }
};

QTEST_MAIN(QtDialogsTest)
#include "QtDialogsTest.moc"
