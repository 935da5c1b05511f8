// The margin dialog and its numeric edits, driven through the real widgets.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "platform/Cp932.h"
#include "preview/MarginDialog.h"
#include "support/AccessibleTree.h"
#include "ui/EditVLM.h"
#include "ui/FaceMap.h"
#include "ui/MarginWindow.h"
#include "ui/QtText.h"

using platform::Sjis;
using preview::MarginEntry;
using preview::Tfmyohaku;

class MarginWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ui::MarginWindow> dialog;

  // Forwards to the dialog's own lookup, so it is only usable between init and cleanup, while
  // `dialog` holds a window.
  ui::TEditVLM* Entry(MarginEntry e) { return dialog->Entry(e); }
  QString Text(MarginEntry e) { return Entry(e)->text(); }
  // Types into an entry as the user does and leaves it.
  void TypeAndLeave(MarginEntry e, const char* keys) {
    ui::TEditVLM* edit = Entry(e);
    edit->setFocus();
    // Selecting everything first makes the typed keys replace the starting "0" instead of being
    // added to it. The key filter also sees the whole text as selected, so a leading minus is
    // accepted.
    edit->selectAll();
    // `keyClicks` sends each character as a separate key event, so the entry's key filter and its
    // three-character limit act on every key, just as they do for real typing.
    QTest::keyClicks(edit, QString::fromLatin1(keys));
    // Moving the focus away from the entry is the "leave" step; it is what runs the entry's range
    // check.
    dialog->OkButton()->setFocus();
  }

 private slots:
  // Runs once, before any test slot, so every dialog built in `init` sees the installed face map.
  void initTestCase() { ui::InstallFaceMap(); }
  // Each slot gets a fresh dialog whose four entries all start at "0", so no slot depends on
  // another slot's edits.
  void init() {
    dialog = std::make_unique<ui::MarginWindow>(nullptr);
    dialog->show();
    // The later `setFocus`, `hasFocus` and key-event checks need the window to be on screen and
    // active, which is why init waits for exposure and then activates the window.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->activateWindow();
  }
  // Destroying the dialog here means the next `init` never sees values left by the previous slot.
  void cleanup() { dialog.reset(); }

  void layout() {
    QCOMPARE(dialog->windowTitle(), QString::fromUtf8("設定"));
    // The full height of 286 is 320 − 34 with the ratio group shown. Hiding the group below gives
    // 220 − 34 = 186, so the group accounts for 100 pixels.
    QCOMPARE(dialog->size(), QSize(235, 286));
    QCOMPARE(dialog->findChild<QGroupBox*>("GroupBox2")->geometry(), QRect(14, 9, 210, 136));
    QCOMPARE(dialog->RatioGroup()->geometry(), QRect(12, 160, 210, 81));
    QCOMPARE(Entry(MarginEntry::Top)->geometry(), QRect(88, 33, 30, 20));
    QCOMPARE(Entry(MarginEntry::Horizontal)->geometry(), QRect(89, 49, 30, 20));
    QCOMPARE(dialog->OkButton()->text(), QString::fromUtf8("ＯＫ"));
    // Every one of the four entries shares the same numeric settings: it starts at "0", takes at
    // most three characters, is right-aligned and has the input method turned off.
    for (MarginEntry e :
         {MarginEntry::Top, MarginEntry::Left, MarginEntry::Vertical, MarginEntry::Horizontal}) {
      QCOMPARE(Text(e), QStringLiteral("0"));
      QCOMPARE(Entry(e)->MaxLength, 3);
      QCOMPARE(Entry(e)->Alignment(), ui::TAlignment::Right);
      QVERIFY(Entry(e)->ImeDisabled());
    }
    // `SCREENSHOT_DIR` comes from the build. The directory is created first so that `grab().save`
    // can write into it.
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    // The ratio group is shown through the dialog's logic object, not the widget, so the first
    // screenshot includes it.
    dialog->Logic().ShowRatioGroup(true);
    QVERIFY(dialog->grab().save(QStringLiteral(SCREENSHOT_DIR "/margin-dialog.png")));
    dialog->Logic().ShowRatioGroup(false);
    QCOMPARE(dialog->height(), 220 - 34);
    QVERIFY(dialog->RatioGroup()->isHidden());
    QVERIFY(dialog->grab().save(QStringLiteral(SCREENSHOT_DIR "/margin-dialog-no-ratio.png")));
  }

  // The four entries are told apart by assistive technology: each has its own name and is
  // labelled by its caption; the up-down buttons say which entry they step.
  void accessibleNames() {
    // These are the accessible names of the entries. For Vertical and Horizontal the name is the
    // same as the visible caption, while Top and Left have longer names than their one-character
    // captions.
    const std::pair<MarginEntry, const char*> names[] = {{MarginEntry::Top, "上余白"},
                                                         {MarginEntry::Left, "左余白"},
                                                         {MarginEntry::Vertical, "縦補正"},
                                                         {MarginEntry::Horizontal, "横補正"}};
    // These are the visible captions, each expected among the accessible labels of its entry.
    const std::pair<MarginEntry, const char*> captions[] = {{MarginEntry::Top, "上"},
                                                            {MarginEntry::Left, "左"},
                                                            {MarginEntry::Vertical, "縦補正"},
                                                            {MarginEntry::Horizontal, "横補正"}};
    for (size_t i = 0; i < std::size(names); ++i) {
      QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Entry(names[i].first));
      QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8(names[i].second));
      // Labelled by its caption (and by its group's title, as everything in the group).
      QStringList labels;
      // `relations` returns pairs of an interface and a relation kind. The name of every interface
      // that labels the entry is collected.
      for (const auto& [label, relation] : a->relations(QAccessible::Label)) {
        labels << label->text(QAccessible::Name);
      }
      // The check is `contains`, not equality, because the entry's group title is also a label.
      // The message prints every label found when the check fails.
      QVERIFY2(labels.contains(QString::fromUtf8(captions[i].second)),
               qPrintable(labels.join(u',')));
      // The up button is found by its object name, "up", inside the entry's UpDown. Its accessible
      // name is the entry's name followed by " 増やす".
      auto* up = dialog->UpDownOf(names[i].first)->findChild<QToolButton*>("up");
      QCOMPARE(QAccessible::queryAccessibleInterface(up)->text(QAccessible::Name),
               QString::fromUtf8(names[i].second) + QString::fromUtf8(" 増やす"));
    }
  }

  // No group of the dialog is nameless to a screen reader.
  void noNamelessGroup() {
    // An empty list means every container in the dialog's accessibility tree has a name.
    QCOMPARE(testsupport::UnnamedContainers(QAccessible::queryAccessibleInterface(dialog.get())),
             QStringList());
  }

  void setTopAndLeftThenOk() {
    Tfmyohaku& m = dialog->Logic();
    // Setting a value through the logic object updates the entry text at once, as the check on
    // "30" shows. Negative values such as −20 are kept as they are.
    m.SetTop(30);
    m.SetLeft(-20);
    QCOMPARE(Text(MarginEntry::Top), QStringLiteral("30"));
    // Clicking OK copies the entry values into `TopValue` and `LeftValue` and ends the dialog with
    // `Accepted`.
    dialog->OkButton()->click();
    QCOMPARE(m.TopValue, 30);
    QCOMPARE(m.LeftValue, -20);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
  }

  void leavingAnEntryPullsItIntoRange() {
    Tfmyohaku& m = dialog->Logic();
    // Typing "150" into Top and leaving clamps both the text and `TopValue` to 100.
    TypeAndLeave(MarginEntry::Top, "150");
    QCOMPARE(Text(MarginEntry::Top), QStringLiteral("100"));
    QCOMPARE(m.TopValue, 100);
    // Left accepts −99 unchanged, so −99 lies inside its range.
    TypeAndLeave(MarginEntry::Left, "-99");
    QCOMPARE(Text(MarginEntry::Left), QStringLiteral("-99"));
    QCOMPARE(m.LeftValue, -99);
    // `setText` bypasses the key filter, so "-70" goes in as it is. `ED_TOPExit` is then called
    // directly to run the same exit handling that leaving the field would.
    Entry(MarginEntry::Vertical)->setText("-70");
    m.ED_TOPExit(MarginEntry::Vertical);
    // Vertical has a narrower range than Top: −70 is pulled up to −50.
    QCOMPARE(Text(MarginEntry::Vertical), QStringLiteral("-50"));
    QCOMPARE(m.VerticalValue, -50);
  }

  void upDownSteps() {
    // Each entry has its own UpDown. Its buttons are found by the object names "up" and "down".
    ui::UpDown* top = dialog->UpDownOf(MarginEntry::Top);
    QToolButton* up = top->findChild<QToolButton*>("up");
    QToolButton* down = top->findChild<QToolButton*>("down");
    // Top steps by 10: one click takes it from 0 to 10.
    up->click();
    QCOMPARE(Text(MarginEntry::Top), QStringLiteral("10"));
    // Twelve more clicks would reach 130, but the value stops at 100.
    for (int i = 0; i < 12; ++i) up->click();
    QCOMPARE(Text(MarginEntry::Top), QStringLiteral("100"));
    // Twenty-five clicks down from 100 would reach −150, but the value stops at −100.
    for (int i = 0; i < 25; ++i) down->click();
    QCOMPARE(Text(MarginEntry::Top), QStringLiteral("-100"));
    // Vertical steps by 1: a single up click shows "1".
    dialog->UpDownOf(MarginEntry::Vertical)->findChild<QToolButton*>("up")->click();
    QCOMPARE(Text(MarginEntry::Vertical), QStringLiteral("1"));
  }

  void ratiosShownAroundAThousand() {
    Tfmyohaku& m = dialog->Logic();
    // Vertical is shown as its distance from a thousand: 1020 appears as "20", while
    // `VerticalValue` keeps 1020.
    m.SetVertical(1020);
    QCOMPARE(Text(MarginEntry::Vertical), QStringLiteral("20"));
    QCOMPARE(m.VerticalValue, 1020);
    // 900 is shown as "0", not as −100 or as a clamped −50. After OK, `VerticalValue` reads 0.
    m.SetVertical(900);
    QCOMPARE(Text(MarginEntry::Vertical), QStringLiteral("0"));
    dialog->OkButton()->click();
    QCOMPARE(m.VerticalValue, 0);
  }

  // The columns are the current text, the number of selected characters, the key pressed, and
  // whether the filter lets it through.
  void keyFilter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("passes");
    // A minus is accepted into an empty entry or over a selection of the whole text, but not after
    // digits. A zero is refused after a lone "0" or a lone "-" unless that text is selected.
    // Letters are refused, while backspace and Enter pass.
    QTest::newRow("minus into empty") << "" << 0 << "-" << true;
    QTest::newRow("zero into empty") << "" << 0 << "0" << true;
    QTest::newRow("second zero") << "0" << 0 << "0" << false;
    QTest::newRow("zero after minus") << "-" << 0 << "0" << false;
    QTest::newRow("five after minus") << "-" << 0 << "5" << true;
    QTest::newRow("minus after digits") << "12" << 0 << "-" << false;
    QTest::newRow("minus over selection") << "12" << 2 << "-" << true;
    QTest::newRow("zero over selection") << "0" << 1 << "0" << true;
    QTest::newRow("letter") << "" << 0 << "a" << false;
    QTest::newRow("backspace") << "12" << 0 << "\b" << true;
    QTest::newRow("enter") << "12" << 0 << "\r" << true;
  }
  void keyFilter() {
    QFETCH(QString, text);
    QFETCH(int, selected);
    QFETCH(QString, key);
    QFETCH(bool, passes);
    // The filter is a static function that takes the text as a `std::string` and the key as one
    // Latin-1 character. That is why "\b" and "\r" are given as single characters.
    QCOMPARE(Tfmyohaku::ED_TOPKeyPress(text.toStdString(), selected, key.toLatin1().at(0)), passes);
  }

  void typingThroughTheFilter() {
    ui::TEditVLM* top = Entry(MarginEntry::Top);
    top->setFocus();
    top->selectAll();
    // Traced through the filter: "-" is accepted, "0" after the minus is refused, "x" is refused
    // and "5" is accepted, leaving "-5".
    QTest::keyClicks(top, QStringLiteral("-0x5"));
    QCOMPARE(top->text(), QStringLiteral("-5"));
    // "1" makes "-51", which is three characters. The limit of three then drops the "2".
    QTest::keyClicks(top, QStringLiteral("12"));  // at most three characters typed
    QCOMPARE(top->text(), QStringLiteral("-51"));
    QTest::keyClick(top, Qt::Key_Return);  // Enter moves on to the next field
    QVERIFY(!top->hasFocus());
  }

  // With "77" on the clipboard, Ctrl+V leaves the selected "0" untouched, so pasting is refused
  // for this entry.
  void pasteRefusedWithTheInputMethodDisabled() {
    QApplication::clipboard()->setText(QStringLiteral("77"));
    ui::TEditVLM* top = Entry(MarginEntry::Top);
    top->setFocus();
    top->selectAll();
    QTest::keyClick(top, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(top->text(), QStringLiteral("0"));
  }

  void numericAccess() {
    ui::TEditVLM edit;
    edit.setText("25");
    // `SetLong(0)` leaves the earlier text "25" as it is, while `SetLong(-7)` reads back as −7.
    edit.SetLong(0);
    QCOMPARE(edit.text(), QStringLiteral("25"));
    edit.SetLong(-7);
    QCOMPARE(edit.Long(), -7);
    // Text that is not a number reads as 0 through `Long`.
    edit.setText("x1");
    QCOMPARE(edit.Long(), 0);
  }

  // Each row gives a cursor policy, then the text expected to be selected and the caret position
  // once the entry "12" gets the focus.
  void caretOnFocus_data() {
    QTest::addColumn<int>("cursorPos");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("caret");
    QTest::newRow("cpAllSel") << int(ui::TCursorPoss::cpAllSel) << "12" << 2;
    QTest::newRow("cpLeft") << int(ui::TCursorPoss::cpLeft) << "" << 0;
    QTest::newRow("cpRight") << int(ui::TCursorPoss::cpRight) << "" << 2;
  }
  void caretOnFocus() {
    QFETCH(int, cursorPos);
    QFETCH(QString, selected);
    QFETCH(int, caret);
    ui::TEditVLM* top = Entry(MarginEntry::Top);
    top->setText("12");
    top->CursorPos = ui::TCursorPoss(cursorPos);
    // The focus is moved away first so that the following `setFocus` is a real focus change, which
    // is when `CursorPos` is applied.
    dialog->OkButton()->setFocus();
    top->setFocus();
    QVERIFY(top->hasFocus());
    QCOMPARE(top->selectedText(), selected);
    QCOMPARE(top->cursorPosition(), caret);
  }

  void currencyAccess() {
    ui::TEditVLM edit;
    edit.setText("1234.5");
    // `units` holds the amount times 10000: 1234.5 × 10000 = 12345000.
    QCOMPARE(edit.Curr().units, int64_t{12345000});
    // As with `SetLong(0)`, `SetCurr` with a default `TCurrency` leaves the text unchanged.
    edit.SetCurr(platform::TCurrency());
    QCOMPARE(edit.text(), QStringLiteral("1234.5"));
    edit.setText("abc");
    QCOMPARE(edit.Curr().units, int64_t{0});
  }

  // A standalone entry is used here. Its reading is captured only while `KanaSw` is on.
  void readingCapture() {
    ui::TEditVLM edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.setFocus();
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    QCOMPARE(edit.kana(), std::string());  // KanaSw off: nothing captured
    edit.KanaSw = true;
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    // The input-method events arrive in order: the reading while composing, then the converted
    // text, then the commit. The captured reading follows the composed "やまだ", not the committed
    // "山田".
    QInputMethodEvent composing(QString::fromUtf8("やまだ"), {});
    QApplication::sendEvent(&edit, &composing);
    QInputMethodEvent converted(QString::fromUtf8("山田"), {});
    QApplication::sendEvent(&edit, &converted);
    QInputMethodEvent result;
    result.setCommitString(QString::fromUtf8("山田"));
    QApplication::sendEvent(&edit, &result);
    // Both the typed "ab" and the composed reading are captured, the reading as half-width
    // katakana.
    QCOMPARE(ui::Q(edit.kana()), QString::fromUtf8("abﾔﾏﾀﾞ"));
    // `SetKana` takes Shift-JIS text and stores it in the half-width form that `kana()` returns.
    edit.SetKana(Sjis("しょうてん"));
    QCOMPARE(ui::Q(edit.kana()), QString::fromUtf8("ｼｮｳﾃﾝ"));
    // An empty string leaves the previous reading in place.
    edit.SetKana("");
    QCOMPARE(ui::Q(edit.kana()), QString::fromUtf8("ｼｮｳﾃﾝ"));
  }

  void arrowKeysMoveBetweenFields() {
    ui::TEditVLM* top = Entry(MarginEntry::Top);
    ui::TEditVLM* left = Entry(MarginEntry::Left);
    // These key styles let Enter, Up and Right move between fields for this entry.
    left->KeyStyles = ui::ksEnter | ui::ksUp | ui::ksRight;
    left->setFocus();
    QVERIFY(left->hasFocus());
    QCOMPARE(left->selectedText(), QStringLiteral("0"));  // cpAllSel
    // Up moves to the previous field, Top.
    QTest::keyClick(left, Qt::Key_Up);
    QVERIFY(top->hasFocus());
    left->setFocus();
    // Right moves on only because the whole text is selected; `cpAllSel` selected it when the
    // entry got the focus.
    QTest::keyClick(left, Qt::Key_Right);  // whole text selected: on to the next field
    QVERIFY(!left->hasFocus());
  }
};

QTEST_MAIN(MarginWindowTest)
#include "MarginWindowTest.moc"
