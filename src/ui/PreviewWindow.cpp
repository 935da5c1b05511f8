#include "ui/PreviewWindow.h"
#include "ui/ScrollAreaNames.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <tuple>

#include "engine/EngineContext.h"
#include "engine/EngineState.h"
#include "preview/MarginDialog.h"
#include "report/PreviewEntry.h"
#include "ui/FaceMap.h"
#include "ui/MarginWindow.h"
#include "ui/PainterCanvas.h"
#include "ui/PrinterSetupWindow.h"
#include "ui/QtPrinter.h"
#include "ui/QtText.h"
#include "ui/SpeedButton.h"
#include "ui/ThemeIcons.h"
#include "ui/ToolPalette.h"

namespace ui {

using preview::Control;

// The sheet's printable area. Pages are drawn into an image at the screen's device
// pixel ratio, off the paint event, so a message box shown while drawing never runs
// inside a paint and scrolling only copies the image. Once a page is shown, the next one is
// drawn ahead on another thread, so that turning to it shows a finished page.
class PaintBox : public QWidget {
 public:
  PaintBox(preview::TImageDispForm& form, QWidget* parent) : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("ImagePaintBox"));
    setToolTip(QString::fromUtf8("印刷可能範囲"));
    setAccessibleName(QString::fromUtf8("ページの画像"));
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  ~PaintBox() override { AbandonAhead(); }
  PaintBox(const PaintBox&) = delete;
  PaintBox& operator=(const PaintBox&) = delete;

  void RequestRender() {
    dirty_ = true;
    if (!attached_ || scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
      scheduled_ = false;
      Render();
    });
  }

  void Render() {
    if (!attached_ || !dirty_) return;
    dirty_ = false;
    const qreal ratio = devicePixelRatioF();
    QImage image;
    // A page drawn ahead that this paint would not show (a zoom, a resize, another page) is
    // abandoned at its next record, not waited for.
    if (ahead_ && !(aheadPixels_ == size() * ratio && form_.AheadFits(*ahead_))) AbandonAhead();
    FinishAhead();
    if (ahead_ && aheadImage_.size() == size() * ratio && form_.UseAhead(*ahead_)) {
      image = std::move(aheadImage_);
      ++aheadShown_;
    } else {
      image = Draw(size() * ratio, ratio,
                   [this](engine::Canvas& canvas) { return form_.ImagePaintBoxPaint(canvas); });
    }
    ahead_.reset();
    if (!form_.Busy()) {
      image_ = std::move(image);
      ++renders_;
    }
    update();
    StartAhead(ratio);
  }

  void Clear() {
    image_ = QImage(size() * devicePixelRatioF(), QImage::Format_RGB32);
    image_.setDevicePixelRatio(devicePixelRatioF());
    image_.fill(Qt::white);
    update();
  }

  void SetAttached(bool attached) {
    attached_ = attached;
    if (attached && dirty_) RequestRender();
  }

  int Renders() const { return renders_; }
  int AheadShown() const { return aheadShown_; }
  const QImage& Image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (image_.isNull() || image_.deviceIndependentSize().toSize() != size()) {
      painter.fillRect(rect(), Qt::white);
      RequestRender();
    }
    if (!image_.isNull()) painter.drawImage(0, 0, image_);
  }
  void mousePressEvent(QMouseEvent* e) override {
    form_.ImagePaintBoxMouseDown(e->position().toPoint().x(), e->position().toPoint().y(),
                                 LeftOnly(e->buttons(), e->modifiers()));
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    form_.ImagePaintBoxMouseMove(e->position().toPoint().x(), e->position().toPoint().y(),
                                 LeftOnly(e->buttons(), e->modifiers()));
  }
  void mouseReleaseEvent(QMouseEvent*) override { form_.ImagePaintBoxMouseUp(); }

 private:
  static bool LeftOnly(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    return buttons == Qt::LeftButton &&
           !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
  }

  // The page drawn onto an image of the box's size; blank when the paint stopped short (the
  // page fills the box itself).
  static QImage Draw(QSize pixels, qreal ratio, const std::function<bool(engine::Canvas&)>& paint) {
    QImage image(pixels, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    bool painted;
    {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::TextAntialiasing);
      PainterCanvas canvas(painter, false);
      painted = paint(canvas);
    }
    if (!painted) image.fill(Qt::white);
    return image;
  }

  void StartAhead(qreal ratio) {
    ahead_ = form_.NextPageAhead();
    if (!ahead_) return;
    preview::PageAhead* ahead = ahead_.get();
    const QSize pixels = size() * ratio;
    aheadPixels_ = pixels;
    aheadThread_ = std::jthread([this, ahead, pixels, ratio](std::stop_token stop) {
      ahead->context->stop = stop;
      aheadImage_ = Draw(pixels, ratio, [ahead](engine::Canvas& canvas) {
        preview::PaintAhead(*ahead, canvas);
        return ahead->painted;
      });
    });
  }

  void FinishAhead() {
    if (aheadThread_.joinable()) aheadThread_.join();
  }

  // Stops the page drawn ahead at its next record and drops it.
  void AbandonAhead() {
    aheadThread_.request_stop();
    FinishAhead();
    ahead_.reset();
    aheadImage_ = QImage();
  }

  preview::TImageDispForm& form_;
  QImage image_;
  std::unique_ptr<preview::PageAhead> ahead_;
  std::jthread aheadThread_;
  QSize aheadPixels_;
  QImage aheadImage_;
  int aheadShown_ = 0;
  bool dirty_ = true;
  bool attached_ = true;
  bool scheduled_ = false;
  int renders_ = 0;
};

namespace {

struct SpeedBarEntry {
  Control control;
  int left;
  const char* hint;
  const char* face;  // what the button shows where the icon theme has no picture
  const char* icon;  // the picture's name in the icon theme
  const char* name;
};

const SpeedBarEntry kButtons[] = {
    {Control::CloseButton, 6, "プレビューを中止する。", "×", "window-close", "CloseButton"},
    {Control::PrintButton, 34, "印刷", "印", "document-print", "PrintButton"},
    {Control::PrintSetupButton, 60, "ﾌﾟﾘﾝﾀ設定", "設", "printer", "PrintSetupButton"},
    {Control::SB_MARGIN, 86, "上余白・左余白を設定します", "余", "document-page-setup",
     "SB_MARGIN"},
    {Control::ImageOut, 120, "ファイルに保存", "保", "document-save", "ImageOut"},
    {Control::ImageOpen, 146, "ファイルの読込", "開", "document-open", "ImageOpen"},
    {Control::ImageOpenCancel, 172, "ファイルの読込を取り消す", "戻", "edit-undo",
     "ImageOpenCancel"},
    {Control::ZoomJustButton, 211, "全体を表示する", "全", "zoom-fit-best", "ZoomJustButton"},
    {Control::SpeedButton3, 237, "１００％表示", "1:1", "zoom-original", "SpeedButton3"},
    {Control::ZoomInButton, 263, "拡大", "＋", "zoom-in", "ZoomInButton"},
    {Control::ZoomOutButton, 290, "縮小", "－", "zoom-out", "ZoomOutButton"},
    {Control::PgJump, 381, "ﾍﾟｰｼﾞ指定", "Jmp", "go-jump", "PgJump"},
    {Control::TopPage, 408, "先頭ﾍﾟｰｼﾞ", "|◀", "go-first", "TopPage"},
    {Control::PrevPage, 435, "前ﾍﾟｰｼﾞ", "◀", "go-previous", "PrevPage"},
    {Control::NextPage, 462, "次ﾍﾟｰｼﾞ", "▶", "go-next", "NextPage"},
    {Control::LastPage, 489, "最終ﾍﾟｰｼﾞ", "▶|", "go-last", "LastPage"},
    {Control::CurrentPage, 517, "現在のページを印刷", "頁", "document-print-preview",
     "CurrentPage"},
};

// A frame in the focus colour over the page area while the page has the focus: drawn over it,
// so the area keeps its size and the zoom that fits it.
class FocusFrame : public QWidget {
 public:
  explicit FocusFrame(QScrollArea* area) : QWidget(area), area_(area) {
    setObjectName(QStringLiteral("PageFocusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
  }
  // The area's focus or size changed.
  void Follow() {
    setGeometry(area_->rect());
    setVisible(area_->hasFocus());
    raise();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }

 private:
  QScrollArea* area_;
};

QLabel* LoweredPanel(const char* name, int left, int width, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(left, 3, width, 24);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setAlignment(Qt::AlignCenter);
  label->setAutoFillBackground(true);
  label->setPalette(ReadOutPalette(label->palette()));
  return label;
}

}  // namespace

PreviewWindow::PreviewWindow(engine::EngineContext& context, engine::TPVLMDEF& block,
                             QWidget* parent)
    : QDialog(parent), context_(context), block_(block), form_(context, block, *this) {
  setObjectName(QStringLiteral("ImageDispForm"));
  setWindowTitle(QString::fromUtf8("印刷ﾌﾟﾚﾋﾞｭｰ"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setFont(MakeFont(QString::fromUtf8("ＭＳ 明朝"), 16));
  resize(693, 400);
  BuildSpeedBar();

  scrollBox_ = new QScrollArea(this);
  scrollBox_->setObjectName(QStringLiteral("ImagePaintScrollBox"));
  scrollBox_->setWidgetResizable(false);
  scrollBox_->setFrameShape(QFrame::NoFrame);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("ScrollContent"));
  content_->setAccessibleName(QString::fromUtf8("ページ表示"));
  paperPanel_ = new QFrame(content_);
  paperPanel_->setObjectName(QStringLiteral("PaperPanel"));
  paperPanel_->setAccessibleName(QString::fromUtf8("用紙"));
  paperPanel_->setFrameStyle(QFrame::Box | QFrame::Plain);
  paperPanel_->setLineWidth(1);
  paperPanel_->setAutoFillBackground(true);
  QPalette white = paperPanel_->palette();
  white.setColor(QPalette::Window, Qt::white);
  paperPanel_->setPalette(white);
  paperPanel_->move(15, kPaperPanelTop);
  paintBox_ = new PaintBox(form_, paperPanel_);
  scrollBox_->setWidget(content_);
  scrollBox_->viewport()->installEventFilter(this);
  // The page has the focus at start and is one stop of Tab beside the bar's buttons; its keys
  // are the window's (keyPressEvent): page keys turn pages, arrows scroll.
  scrollBox_->setFocusPolicy(Qt::StrongFocus);
  scrollBox_->setAccessibleName(QString::fromUtf8("印刷可能範囲"));
  NameScrollAreaParts(*scrollBox_);
  scrollBox_->installEventFilter(this);
  pageFocus_ = new FocusFrame(scrollBox_);
  BuildShortcuts();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::BuildSpeedBar() {
  speedBar_ = new QWidget(this);
  speedBar_->setObjectName(QStringLiteral("SpeedBar"));
  speedBar_->setAccessibleName(QString::fromUtf8("操作ボタン"));
  speedBar_->setGeometry(0, 0, width(), 30);
  const QFont buttonFont = MakeFont(QString::fromUtf8("ＭＳ Ｐゴシック"), 12);
  for (const SpeedBarEntry& b : kButtons) {
    auto* button = new SpeedButton(speedBar_);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setGeometry(b.left, 2, 26, 26);
    button->setAutoRaise(true);
    button->setToolTip(QString::fromUtf8(b.hint));
    // Named by what it does, not by the picture or the character on its face.
    button->setAccessibleName(button->toolTip());
    button->setText(QString::fromUtf8(b.face));
    button->setFont(buttonFont);
    const QIcon icon = ThemeIcon(b.icon);
    if (!icon.isNull()) {
      button->setIcon(icon);
      button->setIconSize(QSize(20, 20));
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    // Tab reaches every button of the bar; Space and Enter press the focused one.
    button->setFocusPolicy(Qt::StrongFocus);
    buttons_[b.control] = button;
  }
  QToolButton* jump = buttons_[Control::PgJump];
  QPalette red = jump->palette();
  red.setColor(QPalette::ButtonText, WarningText(red));
  jump->setPalette(red);
  buttons_[Control::ImageOpenCancel]->setEnabled(false);
  dispZoom_ = LoweredPanel("DispZoom", 318, 47, speedBar_);
  dispZoom_->setText(QStringLiteral("100%"));
  dispZoom_->setAccessibleName(QString::fromUtf8("表示倍率"));
  wherePage_ = LoweredPanel("WherePage", 545, 92, speedBar_);
  wherePage_->setAccessibleName(QString::fromUtf8("ページ"));

  using F = preview::TImageDispForm;
  const std::pair<Control, void (F::*)()> handlers[] = {
      {Control::CloseButton, &F::CloseButtonClick},
      {Control::PrintButton, &F::PrintButtonClick},
      {Control::PrintSetupButton, &F::PrintSetupButtonClick},
      {Control::SB_MARGIN, &F::SB_MARGINClick},
      {Control::ImageOut, &F::ImageSave_Click},
      {Control::ImageOpen, &F::ImageOpen_Click},
      {Control::ImageOpenCancel, &F::ImageOpenCancel_Click},
      {Control::ZoomJustButton, &F::ZoomJustButtonClick},
      {Control::SpeedButton3, &F::SpeedButton3Click},
      {Control::ZoomInButton, &F::ZoomInButtonClick},
      {Control::ZoomOutButton, &F::ZoomOutButtonClick},
      {Control::PgJump, &F::PgJumpClick},
      {Control::TopPage, &F::Top_PageClick},
      {Control::PrevPage, &F::DispPrev},
      {Control::NextPage, &F::DispNext},
      {Control::LastPage, &F::Bottom_PageClick},
      {Control::CurrentPage, &F::CurrentPageClick},
  };
  for (const auto& [control, handler] : handlers) {
    connect(buttons_[control], &QToolButton::clicked, this, [this, handler = handler] {
      const int32_t page = form_.PreviewPage();
      (form_.*handler)();
      // A page turned to is read from its top, whatever part of the last one was shown.
      if (form_.PreviewPage() != page) ScrollTo(HorizontalScroll(), 0);
    });
  }
}

void PreviewWindow::BuildShortcuts() {
  // The keys of the previewers people know beside the speed bar's buttons.
  const std::pair<QKeySequence, Control> keys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_Plus), Control::ZoomInButton},
      {QKeySequence(Qt::CTRL | Qt::Key_Equal), Control::ZoomInButton},
      {QKeySequence(Qt::CTRL | Qt::Key_Minus), Control::ZoomOutButton},
      {QKeySequence(Qt::CTRL | Qt::Key_0), Control::SpeedButton3},
      {QKeySequence(Qt::CTRL | Qt::Key_P), Control::PrintButton},
      {QKeySequence(Qt::CTRL | Qt::Key_W), Control::CloseButton},
      {QKeySequence(Qt::CTRL | Qt::Key_Home), Control::TopPage},
      {QKeySequence(Qt::CTRL | Qt::Key_End), Control::LastPage},
  };
  for (const auto& [sequence, control] : keys) {
    auto* shortcut = new QShortcut(sequence, this);
    QToolButton* button = buttons_[control];
    // Through the button, so a disabled or hidden button's key does nothing either.
    connect(shortcut, &QShortcut::activated, button, [button] {
      if (button->isEnabled() && button->isVisibleTo(button->window())) button->click();
    });
  }
  // Go to a page, offering the page shown.
  auto* jump = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
  connect(jump, &QShortcut::activated, this, [this] {
    if (!Button(Control::PgJump)->isEnabled()) return;
    const int32_t page = form_.PreviewPage();
    form_.PgJumpFromShown();
    if (form_.PreviewPage() != page) ScrollTo(HorizontalScroll(), 0);
  });
}

void PreviewWindow::ShowModal() {
  setWindowState(windowState() | Qt::WindowMaximized);
  exec();
}

int32_t PreviewWindow::PixelsPerInch() const {
  return logicalDpiX();
}

void PreviewWindow::SetCaption(const std::string& cp932) {
  setWindowTitle(Q(cp932));
}

QToolButton* PreviewWindow::Button(Control control) const {
  return buttons_.at(control);
}

QWidget* PreviewWindow::ImagePaintBox() const {
  return paintBox_;
}

void PreviewWindow::SetControlEnabled(Control control, bool enabled) {
  Button(control)->setEnabled(enabled);
}

void PreviewWindow::SetControlVisible(Control control, bool visible) {
  Button(control)->setVisible(visible);
}

int32_t PreviewWindow::ControlRight(Control control) const {
  const QRect g = Button(control)->geometry();
  return g.left() + g.width();
}

void PreviewWindow::MoveWherePage(int32_t left) {
  wherePage_->move(left, wherePage_->y());
}

// A read-out's name carries its value, which a screen reader reads with it.
void PreviewWindow::ShowZoomText(const std::string& text) {
  dispZoom_->setText(Q(text));
  dispZoom_->setAccessibleName(QString::fromUtf8("表示倍率 ") + Q(text));
}

void PreviewWindow::ShowPageText(const std::string& text) {
  wherePage_->setText(Q(text));
  wherePage_->setAccessibleName(QString::fromUtf8("ページ ") + Q(text));
}

preview::ViewSize PreviewWindow::ScrollBoxSize() const {
  return {scrollBox_->width(), scrollBox_->height()};
}

void PreviewWindow::FitContent() {
  // Panel2 (22 high, bottom) and Panel3 (14 wide, right) keep a margin around the paper.
  const QRect paper = paperPanel_->geometry();
  content_->resize(paper.right() + 1 + 14, paper.bottom() + 1 + 22);
}

void PreviewWindow::PlacePaperPanel(int32_t left, int32_t width, int32_t height) {
  paperPanel_->setGeometry(left, kPaperPanelTop, width, height);
  FitContent();
}

void PreviewWindow::PlacePaintBox(int32_t left, int32_t top, int32_t width, int32_t height) {
  const bool resized = paintBox_->size() != QSize(width, height);
  paintBox_->setGeometry(left, top, width, height);
  if (resized) paintBox_->RequestRender();
}

preview::ViewSize PreviewWindow::PaintBoxSize() const {
  return {paintBox_->width(), paintBox_->height()};
}

void PreviewWindow::ScrollTo(int32_t horizontal, int32_t vertical) {
  scrollBox_->horizontalScrollBar()->setValue(horizontal);
  scrollBox_->verticalScrollBar()->setValue(vertical);
}

int32_t PreviewWindow::HorizontalScroll() const {
  return scrollBox_->horizontalScrollBar()->value();
}

int32_t PreviewWindow::VerticalScroll() const {
  return scrollBox_->verticalScrollBar()->value();
}

void PreviewWindow::RepaintPaintBox() {
  paintBox_->RequestRender();
}

void PreviewWindow::ClearPaintBox() {
  paintBox_->Clear();
}

void PreviewWindow::SetPaintHandlerAttached(bool attached) {
  paintBox_->SetAttached(attached);
}

void PreviewWindow::WrapPaperPanelScrolling() {
  if (scrollWrapped_) return;
  scrollWrapped_ = true;
  for (QScrollBar* bar : {scrollBox_->horizontalScrollBar(), scrollBox_->verticalScrollBar()}) {
    connect(bar, &QScrollBar::sliderReleased, paperPanel_, [this] { paperPanel_->update(); });
  }
}

void PreviewWindow::SetMoveCursor(bool move) {
  if (move) {
    paintBox_->setCursor(Qt::SizeAllCursor);
  } else {
    paintBox_->unsetCursor();
  }
}

void PreviewWindow::BringToFront() {
  if (closing_) return;
  show();
  raise();
  activateWindow();
}

void PreviewWindow::CloseWindow() {
  close();
}

void PreviewWindow::ShowPrinterSetup() {
  QtPrinterBackend* printer = EnginePrinter(context_);
  if (!printer) return;
  PrinterSetupWindow dialog(*printer, this);
  dialog.exec();
}

preview::Tfmyohaku& PreviewWindow::CreateMarginDialog() {
  if (!marginWindow_) marginWindow_ = new MarginWindow(this);
  return marginWindow_->Logic();
}

void PreviewWindow::RenderNow() {
  paintBox_->Render();
}

int PreviewWindow::RenderCount() const {
  return paintBox_->Renders();
}

int PreviewWindow::PagesShownFromAhead() const {
  return paintBox_->AheadShown();
}

const QImage& PreviewWindow::PageImage() const {
  return paintBox_->Image();
}

void PreviewWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  scrollBox_->setFocus();
  form_.FormShow();
  // Set-up belongs to the first activation; a platform that activates nothing still
  // gets it once the window is up.
  QTimer::singleShot(0, this, [this] { form_.FormCreate(); });
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  speedBar_->setGeometry(0, 0, width(), 30);
  scrollBox_->setGeometry(0, 30, width(), height() - 30);
  form_.WindowResized();
}

void PreviewWindow::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow()) {
    form_.FormCreate();
    return;
  }
  // Only another window of the program takes the preview's place; its own dialogs and
  // other programs do not.
  QWidget* active = QApplication::activeWindow();
  for (QWidget* w = active; w; w = w->parentWidget()) {
    if (w == this) return;
  }
  if (active) form_.FormDeactivate();
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
  closing_ = true;
  form_.FormClose();
  QDialog::closeEvent(event);
}

void PreviewWindow::reject() {
  // Esc goes through the Close button (a shortcut); the title bar's close ends here.
  closing_ = true;
  form_.FormClose();
  QDialog::reject();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
  // Keys without Ctrl or Alt; Shift and the keypad's own mark do not count (+ takes Shift on
  // many layouts).
  const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  // Shift+Space goes back a page, as in other viewers.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::ShiftModifier) {
    QToolButton* back = Button(Control::PrevPage);
    if (back->isEnabled()) back->click();
    return;
  }
  const std::pair<int, Control> keys[] = {
      {Qt::Key_Escape, Control::CloseButton},  {Qt::Key_PageUp, Control::PrevPage},
      {Qt::Key_PageDown, Control::NextPage},   {Qt::Key_Home, Control::TopPage},
      {Qt::Key_End, Control::LastPage},        {Qt::Key_Space, Control::NextPage},
      {Qt::Key_Backspace, Control::PrevPage},  {Qt::Key_Plus, Control::ZoomInButton},
      {Qt::Key_Minus, Control::ZoomOutButton}, {Qt::Key_F, Control::ZoomJustButton},
  };
  for (const auto& [key, control] : keys) {
    if (event->key() == key && mods == Qt::NoModifier) {
      QToolButton* button = Button(control);
      if (button->isEnabled() && button->isVisibleTo(this)) button->click();
      return;
    }
  }
  // The arrows scroll, and at the edge of the page go on to the next or previous one, as the
  // wheel does.
  QScrollBar* h = scrollBox_->horizontalScrollBar();
  QScrollBar* v = scrollBox_->verticalScrollBar();
  const std::tuple<int, QScrollBar*, bool> arrows[] = {{Qt::Key_Left, h, false},
                                                       {Qt::Key_Right, h, true},
                                                       {Qt::Key_Up, v, false},
                                                       {Qt::Key_Down, v, true}};
  for (const auto& [key, bar, forward] : arrows) {
    if (event->key() != key || mods != Qt::NoModifier) continue;
    const bool atEdge = forward ? bar->value() >= bar->maximum() : bar->value() <= bar->minimum();
    if (!atEdge) {
      bar->triggerAction(forward ? QAbstractSlider::SliderSingleStepAdd
                                 : QAbstractSlider::SliderSingleStepSub);
    } else {
      GoOnPastTheEdge(forward, bar == v);
    }
    return;
  }
  QDialog::keyPressEvent(event);
}

bool PreviewWindow::GoOnPastTheEdge(bool forward, bool vertical) {
  const int32_t page = form_.PreviewPage();
  Button(forward ? Control::NextPage : Control::PrevPage)->click();
  if (form_.PreviewPage() == page) return false;
  // Going back down the pages, the page before is met at its end.
  if (!forward && vertical) {
    QScrollBar* v = scrollBox_->verticalScrollBar();
    v->setValue(v->maximum());
  }
  return true;
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scrollBox_ &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
       event->type() == QEvent::Resize)) {
    static_cast<FocusFrame*>(pageFocus_)->Follow();
  }
  if (watched == scrollBox_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;
    keyPressEvent(key);
    return true;
  }
  if (watched == scrollBox_->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    const int delta = wheel->angleDelta().y();
    if (wheel->modifiers() & Qt::ControlModifier) {
      if (delta > 0) Button(Control::ZoomInButton)->click();
      if (delta < 0) Button(Control::ZoomOutButton)->click();
      return true;
    }
    // The wheel goes on past a page's end to the next page's top, and back past its top to
    // the previous page's end.
    QScrollBar* v = scrollBox_->verticalScrollBar();
    if (delta < 0 && v->value() >= v->maximum()) return GoOnPastTheEdge(true, true);
    if (delta > 0 && v->value() <= v->minimum()) return GoOnPastTheEdge(false, true);
  }
  return QDialog::eventFilter(watched, event);
}

std::unique_ptr<preview::ModalPreview> MakePreviewWindow(engine::EngineContext& context,
                                                         engine::TPVLMDEF& block) {
  auto window = std::make_unique<PreviewWindow>(context, block, QApplication::activeWindow());
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  return window;
}

void InstallPreview(engine::EngineContext& context) {
  context.preview = [](engine::EngineContext& shown, engine::TPVLMDEF& block) {
    return preview::ShowPreview(shown, block, MakePreviewWindow);
  };
}

}  // namespace ui
