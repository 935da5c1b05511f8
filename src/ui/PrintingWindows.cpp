/*
 * Qt windows for the engine's printing run. ShowPrintDialog copies the engine's page-range request
 * into Qt's print dialog over the backend's QPrinter, then writes the user's choices back into it.
 * ShowPrintingDialog runs the modal progress dialog and starts the page loop from a timer inside
 * that dialog's event loop. While the dialog is open, current_ points at it, so
 * ClosePrintingDialog and SetPageMessage act on it; otherwise they do nothing. In batch mode no
 * window is made, and page messages go to standard error.
 */
#include "ui/PrintingWindows.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <iostream>

#include "engine/EngineContext.h"
#include "engine/PrintingRun.h"
#include "platform/Cp932.h"
#include "ui/FaceMap.h"
#include "ui/QtPrinter.h"
#include "ui/QtText.h"

namespace ui {

NowPrintingDialog::NowPrintingDialog(engine::TNowPrintingdlg& logic, QWidget* parent)
    : QDialog(parent), logic_(logic) {
  setObjectName(QStringLiteral("NowPrintingdlg"));
  setWindowTitle(QString::fromUtf8("印刷"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFont(MakeFont(QString::fromUtf8("ＭＳ Ｐゴシック"), 12));
  setFixedSize(280, 125);
  auto* panel = new QFrame(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setGeometry(10, 12, 259, 67);
  auto* printMessage = new QLabel(QString::fromUtf8(" 印刷中です。"), panel);
  printMessage->setObjectName(QStringLiteral("PrintMessage"));
  printMessage->setAlignment(Qt::AlignCenter);
  printMessage->setGeometry(2, 10, 255, 20);
  pageMessage_ = new QLabel(panel);
  pageMessage_->setObjectName(QStringLiteral("PageMessage"));
  pageMessage_->setAlignment(Qt::AlignCenter);
  pageMessage_->setGeometry(2, 38, 255, 20);
  cancelButton_ = new QPushButton(QString::fromUtf8("ｷｬﾝｾﾙ"), this);
  cancelButton_->setObjectName(QStringLiteral("CancelButton"));
  cancelButton_->setGeometry(99, 92, 86, 28);
  // Cancel is only passed to the logic; the dialog itself stays open until something ends its
  // exec.
  connect(cancelButton_, &QPushButton::clicked, this, [this] { logic_.CancelButtonClick(); });
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->geometry().center() - rect().center());
  }
}

void NowPrintingDialog::reject() {
  // QDialog::reject is not called, so Esc or the close button never closes the dialog directly;
  // they only count as Cancel.
  logic_.CancelButtonClick();
}

bool QtPrintingUi::ShowPrintDialog(engine::TStartPrintDlg& d) {
  QtPrinterBackend* backend = EnginePrinter(context_);
  // Without the engine's printer nothing can be set up, and the run is reported as not printing.
  if (!backend) return false;
  QPrinter& printer = backend->Printer();
  QPrintDialog dialog(&printer, QApplication::activeWindow());
  QAbstractPrintDialog::PrintDialogOptions options =
      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize;
  if (d.AllowPageNumbers) options |= QAbstractPrintDialog::PrintPageRange;
  dialog.setOptions(options);
  if (d.AllowPageNumbers) {
    dialog.setMinMax(d.MinPage, d.MaxPage);
    printer.setFromTo(d.FromPage, d.ToPage);
  }
  // Set before exec so the dialog opens on the engine's last choice of all pages or a range.
  printer.setPrintRange(d.PageRange ? QPrinter::PageRange : QPrinter::AllPages);
  if (dialog.exec() != QDialog::Accepted) return false;
  d.PageRange = printer.printRange() == QPrinter::PageRange;
  if (d.PageRange) {
    // Clamped so a range is never empty or below page 1: from 0 and to 0 gives 1..1, and from 3
    // and to 2 gives 3..3.
    d.FromPage = std::max(printer.fromPage(), 1);
    d.ToPage = std::max(printer.toPage(), d.FromPage);
  }
  d.Collate = printer.collateCopies();
  backend->RefreshPrinterList();
  backend->ReadBack();
  return true;
}

void QtPrintingUi::ShowPrintingDialog(engine::TNowPrintingdlg& logic) {
  NowPrintingDialog dialog(logic, QApplication::activeWindow());
  current_ = &dialog;
  // The timer is parented to the dialog, so PrintStart runs 500 ms into exec's own loop, after the
  // dialog is shown, and is dropped if the dialog is gone first.
  QTimer::singleShot(500, &dialog, [&logic] { logic.PrintStart(); });
  dialog.exec();
  // current_ pointed at a stack object, so it is cleared before that object is destroyed.
  current_ = nullptr;
}

void QtPrintingUi::ClosePrintingDialog() {
  // done() ends exec without going through the reject override, so the logic is not told to cancel
  // again.
  if (current_) current_->done(QDialog::Rejected);
}

void QtPrintingUi::SetPageMessage(const std::string& cp932) {
  if (current_) current_->PageMessage()->setText(Q(cp932));
}

void QtPrintingUi::ProcessEvents() {
  QCoreApplication::processEvents();
}

void BatchPrintingUi::SetPageMessage(const std::string& cp932) {
  // Empty messages write nothing.
  if (!cp932.empty()) std::cerr << "printing: " << platform::Cp932ToUtf8(cp932) << std::endl;
}

std::unique_ptr<engine::PrintingUi> MakePrintingUi(engine::EngineContext& context, bool batch) {
  if (batch) return std::make_unique<BatchPrintingUi>();
  return std::make_unique<QtPrintingUi>(context);
}

}  // namespace ui
