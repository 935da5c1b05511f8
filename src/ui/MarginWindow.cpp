/*
 * Builds the margin dialog's widgets and serves them to preview::Tfmyohaku, which the dialog owns
 * as logic_ and hands itself to as the MarginView. The widgets are made lazily. The accessors, the
 * view calls that touch a control, and setVisible(true) all go through Build, which runs
 * BuildControls once. So the logic can set texts, ranges and the height before the dialog is ever
 * shown. Each of the four TEditVLM entries sends its typed keys to the static
 * Tfmyohaku::ED_TOPKeyPress and its focus loss to ED_TOPExit with its MarginEntry. Each also gets
 * an UpDown that clamps and steps the number in its text.
 */
#include "ui/MarginWindow.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

#include "ui/EditVLM.h"
#include "ui/FaceMap.h"
#include "ui/QtText.h"

namespace ui {

using preview::MarginEntry;

namespace {

// Outer height minus client height of the dialog as the product draws it (caption and
// borders): the preview asks for outer heights of 320 and 220.
constexpr int kFrameHeight = 34;

// The enum's value is the slot in entries_ and upDowns_, which hold four, one for each entry
// BuildControls places.
int Index(MarginEntry entry) {
  return static_cast<int>(entry);
}

// Memo1: the directions in which positive values move the document, and the unit.
class DirectionMemo : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  // Draws a dot at (14, 12) with dotted axes through it, solid arrows right and down from it, and
  // the unit text below and right of the dot. The ink is the palette's WindowText, so the drawing
  // follows the theme.
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF dot(14, 12);
    const QColor ink = palette().color(QPalette::WindowText);
    p.setPen(QPen(ink, 1, Qt::DotLine));
    p.drawLine(QPointF(4, dot.y()), QPointF(width() - 4, dot.y()));
    p.drawLine(QPointF(dot.x(), 4), QPointF(dot.x(), height() - 4));
    p.setPen(QPen(ink, 1));
    p.setBrush(ink);
    p.drawEllipse(dot, 2.5, 2.5);
    auto arrow = [&](QPointF from, QPointF to, QPointF wing1, QPointF wing2) {
      p.drawLine(from, to);
      // The head is a filled triangle at the tip. For the right arrow the tip is (48, 12) and the
      // wings (-5, -3) and (-5, 3) give (43, 9) and (43, 15); the down arrow ends at (14, 42) with
      // wings at (11, 37) and (17, 37).
      p.drawPolygon(QPolygonF({to, to + wing1, to + wing2}));
    };
    arrow(dot + QPointF(5, 0), dot + QPointF(34, 0), QPointF(-5, -3), QPointF(-5, 3));
    arrow(dot + QPointF(0, 5), dot + QPointF(0, 30), QPointF(-3, -5), QPointF(3, -5));
    p.setFont(font());
    p.drawText(QRectF(22, 20, width() - 24, height() - 22), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("(1/10)mm"));
  }
};

// The label is only moved, not laid out, so adjustSize gives it the size of its text.
QLabel* Label(const char* text, int left, int top, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->move(left, top);
  label->adjustSize();
  return label;
}

}  // namespace

// The control sits flush right of the buddy's current geometry, so the buddy must be placed first.
// The height is split between the arrows, with any odd pixel going to the down arrow: 20 gives 10
// and 10, 21 gives 10 and 11.
UpDown::UpDown(TEditVLM* buddy, int minimum, int maximum, int step, QWidget* parent)
    : QWidget(parent), buddy_(buddy), minimum_(minimum), maximum_(maximum), step_(step) {
  const QRect g = buddy->geometry();
  setGeometry(g.right() + 1, g.top(), 15, g.height());
  auto* up = new QToolButton(this);
  auto* down = new QToolButton(this);
  up->setArrowType(Qt::UpArrow);
  down->setArrowType(Qt::DownArrow);
  up->setObjectName(QStringLiteral("up"));
  down->setObjectName(QStringLiteral("down"));
  up->setAccessibleName(buddy->accessibleName() + QString::fromUtf8(" 増やす"));
  down->setAccessibleName(buddy->accessibleName() + QString::fromUtf8(" 減らす"));
  up->setGeometry(0, 0, 15, g.height() / 2);
  down->setGeometry(0, g.height() / 2, 15, g.height() - g.height() / 2);
  // Without focus the arrows leave the caret in the entry, and auto-repeat keeps stepping while an
  // arrow is held.
  for (QToolButton* b : {up, down}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
  }
  connect(up, &QToolButton::clicked, this, [this] { Step(1); });
  connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
}

// Out-of-range values are pulled in before the text is rewritten. On a margin entry (-100..100),
// SetPosition(130) writes "100".
void UpDown::SetPosition(int position) {
  position_ = std::clamp(position, minimum_, maximum_);
  buddy_->setText(QString::number(position_));  // no thousands separator
}

// The text as a number, clamped, is the starting point. With "95" in a margin entry (step 10),
// Step(1) gives 105, which SetPosition clamps to 100.
void UpDown::Step(int direction) {
  // The control takes its position from the entry's text first, as the user may have typed.
  position_ = std::clamp(buddy_->Long(), minimum_, maximum_);
  SetPosition(position_ + direction * step_);
}

// Only the window is set up here; the controls wait for Build. logic_ is declared last, so it is
// constructed after the other members.
MarginWindow::MarginWindow(QWidget* owner) : QDialog(owner), logic_(*this) {
  setObjectName(QStringLiteral("fmyohaku"));
  setWindowTitle(QString::fromUtf8("設定"));
  // Of fixed size: a title and a close button only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFont(MakeFont(QString::fromUtf8("ＭＳ Ｐゴシック"), 12));
  setFixedSize(235, 286);
}

// The controls are made when the dialog is first used, not with the preview it belongs to.
void MarginWindow::Build() const {
  // const_cast lets the const accessors make the controls; built_ keeps that to one time.
  if (built_) return;
  const_cast<MarginWindow*>(this)->BuildControls();
}

void MarginWindow::BuildControls() {
  // Set before any widget is made, so a Build reached during construction returns at once instead
  // of building twice.
  built_ = true;
  auto* groupBox2 = new QGroupBox(QString::fromUtf8("余白設定"), this);
  groupBox2->setObjectName(QStringLiteral("GroupBox2"));
  groupBox2->setGeometry(14, 9, 210, 136);
  QLabel* topLabel = Label("上", 89, 16, groupBox2);
  topLabel->setObjectName(QStringLiteral("Label6"));
  QLabel* leftLabel = Label("左", 25, 55, groupBox2);
  leftLabel->setObjectName(QStringLiteral("Label7"));
  auto* memo = new DirectionMemo(groupBox2);
  memo->setObjectName(QStringLiteral("Memo1"));
  memo->setGeometry(88, 56, 89, 53);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setAutoFillBackground(true);
  memo->setFocusPolicy(Qt::NoFocus);
  memo->setAccessibleName(QString::fromUtf8("方向と単位 (1/10)mm"));
  Label("逆方向はマイナス （max=100）", 12, 113, groupBox2)
      ->setObjectName(QStringLiteral("Label1"));

  groupBox3_ = new QGroupBox(QString::fromUtf8("行間隔・文字間隔"), this);
  groupBox3_->setObjectName(QStringLiteral("GroupBox3"));
  groupBox3_->setGeometry(12, 160, 210, 81);
  QLabel* verticalLabel = Label("縦補正", 36, 29, groupBox3_);
  verticalLabel->setObjectName(QStringLiteral("Label2"));
  QLabel* horizontalLabel = Label("横補正", 36, 53, groupBox3_);
  horizontalLabel->setObjectName(QStringLiteral("Label4"));
  Label("(1/10) ％", 144, 30, groupBox3_)->setObjectName(QStringLiteral("Label3"));
  Label("(max=50)", 144, 57, groupBox3_)->setObjectName(QStringLiteral("Label5"));

  // Each entry is named for assistive technology by what it sets, and labelled by its caption.
  struct Place {
    MarginEntry entry;
    QWidget* parent;
    int left, top, bound, step;
    const char* name;
    QLabel* label;
    const char* accessibleName;
  } places[] = {
      {MarginEntry::Top, groupBox2, 88, 33, 100, 10, "ED_TOP", topLabel, "上余白"},
      {MarginEntry::Left, groupBox2, 26, 68, 100, 10, "ED_LEFT", leftLabel, "左余白"},
      {MarginEntry::Vertical, groupBox3_, 89, 25, 50, 1, "ED_VERTICAL", verticalLabel, "縦補正"},
      {MarginEntry::Horizontal, groupBox3_, 89, 49, 50, 1, "ED_HORIZONTAL", horizontalLabel,
       "横補正"},
  };
  for (const Place& p : places) {
    auto* edit = new TEditVLM(p.parent);
    edit->setObjectName(QString::fromLatin1(p.name));
    edit->setAccessibleName(QString::fromUtf8(p.accessibleName));
    p.label->setBuddy(edit);
    edit->setGeometry(p.left, p.top, 30, 20);
    // At most three typed characters, e.g. "100" or "-50"; texts set by the program are not cut.
    edit->MaxLength = 3;
    edit->setText(QStringLiteral("0"));
    edit->SetAlignment(TAlignment::Right);
    edit->SetKeyEdit3D(TBorderStyle::None);
    edit->SetImeDisabled(true);
    // The entry is copied into the lambda so the shared exit handler learns which field lost the
    // focus.
    const MarginEntry entry = p.entry;
    edit->OnExit = [this, entry] { logic_.ED_TOPExit(entry); };
    // The key is kept only if ED_TOPKeyPress returns true. It is given the current text and the
    // selection's length in UTF-16 units, so a key that replaces the selection can be judged.
    edit->OnKeyPress = [edit](char key) {
      return preview::Tfmyohaku::ED_TOPKeyPress(
          FromQ(edit->text()), static_cast<int32_t>(edit->selectedText().size()), key);
    };
    entries_[Index(p.entry)] = edit;
    // Created after the entry's geometry is set, since the up-down takes its place from it.
    upDowns_[Index(p.entry)] = new UpDown(edit, -p.bound, p.bound, p.step, p.parent);
  }

  panel1_ = new QWidget(this);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  panel1_->setAccessibleName(QString::fromUtf8("確定"));
  // Pinned to the bottom of the current height; SetDialogHeight moves it again whenever the height
  // changes.
  panel1_->setGeometry(0, height() - 33, width(), 33);
  button1_ = new QPushButton(QString::fromUtf8("ＯＫ"), panel1_);
  button1_->setObjectName(QStringLiteral("Button1"));
  button1_->setGeometry(80, 2, 75, 25);
  button1_->setDefault(true);
  connect(button1_, &QPushButton::clicked, this, [this] { logic_.Button1Click(); });
}

TEditVLM* MarginWindow::Entry(MarginEntry entry) const {
  Build();
  return entries_[Index(entry)];
}

UpDown* MarginWindow::UpDownOf(MarginEntry entry) const {
  Build();
  return upDowns_[Index(entry)];
}

QGroupBox* MarginWindow::RatioGroup() const {
  Build();
  return groupBox3_;
}

QPushButton* MarginWindow::OkButton() const {
  Build();
  return button1_;
}

void MarginWindow::setVisible(bool visible) {
  // Before showing, so the new controls are shown with their dialog.
  if (visible) Build();
  QDialog::setVisible(visible);
}

std::string MarginWindow::EntryText(MarginEntry entry) const {
  return FromQ(Entry(entry)->text());
}

void MarginWindow::SetEntryText(MarginEntry entry, const std::string& text) {
  Entry(entry)->setText(Q(text));
}

void MarginWindow::SetUpDownPosition(MarginEntry entry, int32_t position) {
  UpDownOf(entry)->SetPosition(position);
}

void MarginWindow::SetRatioGroupVisible(bool visible) {
  Build();
  groupBox3_->setVisible(visible);
}

// Outer height in, client height out: 320 gives 286 (the constructor's size), and 220 gives 186,
// with the OK panel moved to y 153.
void MarginWindow::SetDialogHeight(int32_t height) {
  Build();
  setFixedSize(235, height - kFrameHeight);
  panel1_->setGeometry(0, this->height() - 33, width(), 33);
}

// exec blocks until the dialog closes. Only accept(), as CloseWithOk calls it, returns true;
// closing from the title bar rejects.
bool MarginWindow::ShowModal() {
  return exec() == QDialog::Accepted;
}

void MarginWindow::CloseWithOk() {
  accept();
}

}  // namespace ui
