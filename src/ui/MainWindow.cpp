#include "ui/MainWindow.h"
#include "ui/ScrollAreaNames.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>

#include "platform/Dialogs.h"
#include "platform/Language.h"
#include "platform/Version.h"
#include "ui/Application.h"
#include "ui/CaptionPanel.h"
#include "ui/FaceMap.h"
#include "ui/QtText.h"
#include "ui/SpeedButton.h"
#include "ui/ToolPalette.h"

namespace ui {
namespace {

const QString kWindowFace = QString::fromUtf8("ＭＳ Ｐゴシック");
const QString kMemoFace = QString::fromUtf8("ＭＳ ゴシック");
// Close during a run: the datasets in hand are finished first.
const char* const kStoppingText =
    N_("チェックを中止しています。確認中のデータが終わると終了します。");
// Close while the start-up waits for the system database.
const char* const kStartStoppingText =
    N_("起動を中止しています。システムデータベースへの接続が終わると終了します。");

// A speed button that Tab reaches; its tooltip names it and its key, if it has one.
SpeedButton* CommandButton(QWidget* parent, const char* name, const char* text, QRect place,
                           const QKeySequence& key = {}) {
  auto* button = new SpeedButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(QString::fromUtf8(text));
  button->setGeometry(place);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setAccessibleName(button->text());
  if (key.isEmpty()) {
    button->setToolTip(button->text());
  } else {
    const QString keyText = key.toString(QKeySequence::NativeText);
    button->setToolTip(QStringLiteral("%1 (%2)").arg(button->text(), keyText));
    // The key through the button: a disabled button's key does nothing either.
    auto* shortcut = new QShortcut(key, parent);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
      if (button->isEnabled()) button->click();
    });
  }
  return button;
}

// A plain top-level widget is a nameless "client" to assistive technology; the main window is
// a frame with its title.
QAccessibleInterface* MainWindowAccessible(const QString& key, QObject* object) {
  if (key != QLatin1String("ui::MainWindow")) return nullptr;
  auto* widget = qobject_cast<QWidget*>(object);
  return widget ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
}

}  // namespace

MainWindow::MainWindow(app::TForm1& form, QWidget* parent) : QWidget(parent), form_(form) {
  static const bool accessible = (QAccessible::installFactory(MainWindowAccessible), true);
  (void)accessible;
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8("コンバートデータ残高エラーチェック"));
  setFixedSize(kClientWidth, kClientHeight);
  // A window of fixed size: minimise and close, no maximise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setAutoFillBackground(true);
  setFont(MakeFont(kWindowFace, 15));
  ApplyFace();
  BuildControls();
  ShowFormState();
  form_.SetView(this);
  // The window's caption and controls are the product's; the version is one key away.
  auto* about = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(about, &QShortcut::activated, this, &MainWindow::ShowAbout);
}

void MainWindow::ApplyFace() {
  // Flat controls on the button face: one thin frame line, no 3-D edge.
  const QPalette face = FacePalette(QGuiApplication::palette());
  // The style sheet first: polishing under a new one puts back the palette set before it.
  setStyleSheet(FlatFieldsStyle(face));
  setPalette(face);
}

bool MainWindow::event(QEvent* event) {
  // The desktop's theme changed (light to dark, say): the face follows it.
  if (event->type() == QEvent::ApplicationPaletteChange) ApplyFace();
  return QWidget::event(event);
}

void MainWindow::ShowAbout() {
  auto* box = new QMessageBox(
      QMessageBox::Information, QString::fromUtf8("バージョン情報"),
      QString::fromUtf8("コンバートデータ残高エラーチェック\n\n") +
          QStringLiteral("balance-check %1\nQt %2")
              .arg(QString::fromLatin1(platform::kVersion), QString::fromLatin1(qVersion())),
      QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("AboutBox"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

MainWindow::~MainWindow() {
  form_.SetView(nullptr);
}

void MainWindow::BuildControls() {
  // Panel5 takes no input, yet its controls keep their normal look (not greyed).
  auto* panel5 = new QWidget(this);
  panel5->setObjectName(QStringLiteral("Panel5"));
  panel5->setAccessibleName(QString::fromUtf8("確認中のデータ"));
  panel5->setGeometry(0, 0, kClientWidth, 97);
  panel5->setAttribute(Qt::WA_TransparentForMouseEvents);

  const char* captions[3] = {"　データパス", "　商号", "　会計期間"};
  for (int i = 0; i < 3; ++i) {
    auto* caption = new CaptionPanel(QString::fromUtf8(captions[i]), panel5);
    caption->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
    caption->setGeometry(18, 16 + 24 * i, 90, 22);

    auto* edit = new QLineEdit(panel5);
    edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    edit->setAccessibleName(caption->text().trimmed());
    caption->setBuddy(edit);
    edit->setGeometry(111, 16 + 24 * i, 550, 21);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setReadOnly(true);
    edits_[i] = edit;
  }

  memo1_ = new QPlainTextEdit(this);
  memo1_->setObjectName(QStringLiteral("Memo1"));
  memo1_->setGeometry(20, 120, 525, 265);
  memo1_->setReadOnly(true);
  memo1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QFont memoFont = MakeFont(kMemoFace, 15);
  memoFont.setFixedPitch(true);
  memo1_->setFont(memoFont);
  memo1_->setAccessibleName(QString::fromUtf8("チェック結果"));
  NameScrollAreaParts(*memo1_);
  // Tab leaves the text for the buttons; the arrows and page keys move a caret through it,
  // which shows where the focus is, and Ctrl+Home / Ctrl+End go to its top and end.
  memo1_->setTabChangesFocus(true);
  memo1_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

  button1_ = CommandButton(this, "Button1", "残高チェック", QRect(560, 120, 100, 33),
                           QKeySequence(Qt::Key_F5));
  button2_ = CommandButton(this, "Button2", "印刷･プレビュー", QRect(560, 160, 100, 33),
                           QKeySequence(Qt::CTRL | Qt::Key_P));
  button2_->setFont(MakeFont(kWindowFace, 13));
  button2_->setEnabled(false);
  button3_ = CommandButton(this, "Button3", "閉じる", QRect(560, 352, 100, 29));
  connect(button1_, &QToolButton::clicked, this,
          [this] { Guarded([this] { form_.Button1Click(); }); });
  connect(button2_, &QToolButton::clicked, this,
          [this] { Guarded([this] { form_.Button2Click(); }); });
  connect(button3_, &QToolButton::clicked, this, [this] {
    Guarded([this] {
      const bool running = form_.Running;
      form_.Button3Click();
      if (running) ShowStopping();
    });
  });

  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName(QStringLiteral("StatusBar"));
  statusBar_->setAccessibleName(QString::fromUtf8("状態"));
  statusBar_->setGeometry(0, kClientHeight - 28, kClientWidth, 28);
  statusBar_->setSizeGripEnabled(false);
  statusText_ = new QLabel(statusBar_);
  statusText_->setObjectName(QStringLiteral("StatusText"));
  statusText_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  statusText_->setIndent(2);
  statusBar_->addWidget(statusText_, 1);
  // The run's progress beside the status text: "n / N" datasets.
  progress_ = new QProgressBar(statusBar_);
  progress_->setObjectName(QStringLiteral("Progress"));
  progress_->setAccessibleName(QString::fromUtf8("進捗"));
  progress_->setFixedWidth(150);
  progress_->setFormat(QStringLiteral("%v / %m"));
  progress_->setVisible(false);
  statusBar_->addPermanentWidget(progress_);
}

void MainWindow::ShowFormState() {
  Memo1Cleared();
  for (const std::string& line : form_.Memo1()) Memo1LineAdded(line);
  StatusTextChanged(form_.StatusText());
  for (int i = 1; i <= 3; ++i) EditTextChanged(i, form_.EditText(i));
  Button2EnabledChanged(form_.Button2Enabled());
}

void MainWindow::Memo1Cleared() {
  memo1_->clear();
}

void MainWindow::Memo1LineAdded(const std::string& line) {
  memo1_->appendPlainText(Q(line));
}

void MainWindow::StatusTextChanged(const std::string& text) {
  statusText_->setText(Q(text));
}

void MainWindow::ClickCheck() {
  if (button1_->isEnabled()) button1_->click();
}

void MainWindow::SystemDatabaseWait(const std::string& text) {
  statusText_->setText(Q(text.empty() ? form_.StatusText() : text));
}

void MainWindow::EditTextChanged(int index, const std::string& text) {
  edits_[index - 1]->setText(Q(text));
  edits_[index - 1]->setCursorPosition(0);
}

void MainWindow::Button2EnabledChanged(bool enabled) {
  button2_->setEnabled(enabled && !form_.Running);
}

void MainWindow::RunningChanged(bool running) {
  // The control that started the run (残高チェック, or the findings for F5) loses the focus
  // to 閉じる while its button is disabled, and gets it back at the end: the next Enter runs
  // the check again rather than closing the window.
  if (running) {
    QWidget* focused = QApplication::focusWidget();
    focusBeforeRun_ = focused && isAncestorOf(focused) ? focused : nullptr;
  }
  // A run is not started again, nor its half-made list previewed, while it goes.
  button1_->setEnabled(!running);
  button2_->setEnabled(!running && form_.Button2Enabled());
  if (!running && focusBeforeRun_ && focusBeforeRun_->isEnabled()) {
    focusBeforeRun_->setFocus(Qt::OtherFocusReason);
  }
}

void MainWindow::UncheckedExplained(const std::string& text) {
  platform::CurrentDialogs().MessageBox(text, platform::T932("確認できなかったデータ"),
                                        platform::MessageIcon::Warning);
}

void MainWindow::ShowStopping() {
  statusText_->setText(
      QString::fromUtf8(platform::T(form_.Starting ? kStartStoppingText : kStoppingText)));
  button3_->setEnabled(false);
  // Now, not when the run next lets the window paint.
  statusText_->repaint();
}

void MainWindow::ProgressChanged(int done, int total) {
  if (progress_->isVisible() != (total > 0)) {
    progress_->setVisible(total > 0);
    if (QLayout* layout = statusBar_->layout()) layout->activate();
  }
  if (total > 0) {
    progress_->setRange(0, total);
    progress_->setValue(done);
  }
}

void MainWindow::CentreOnScreen() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect area = screen->availableGeometry();
  move(area.center() - QPoint(width() / 2, height() / 2));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  Guarded([&] {
    if (!form_.FormCloseQuery()) {
      ShowStopping();
      event->ignore();
      return;
    }
    form_.FormClose();
    event->accept();
  });
}

}  // namespace ui
