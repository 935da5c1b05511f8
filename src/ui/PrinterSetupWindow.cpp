/*
 * A dialog for choosing the printer, paper size and orientation of a QtPrinterBackend; the choices
 * reach the backend only on OK. The constructor refreshes the backend's printer list and
 * preselects its current printer, size and orientation. It then fills the paper list, which is
 * refilled from each newly chosen printer's supported sizes. sizes_ holds the sizes in the same
 * order as the paper combo's items, so one index serves both. accept applies the printer first,
 * then the size and orientation on Printer(), then calls ReadBack.
 */
#include "ui/PrinterSetupWindow.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/QtPrinter.h"

namespace ui {

PrinterSetupWindow::PrinterSetupWindow(QtPrinterBackend& printer, QWidget* parent)
    : QDialog(parent), printer_(printer) {
  setObjectName(QStringLiteral("PrinterSetupDialog"));
  setWindowTitle(QString::fromUtf8("プリンタの設定"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  printer_.RefreshPrinterList();
  printers_ = new QComboBox;
  printers_->setObjectName(QStringLiteral("Printers"));
  printers_->setAccessibleName(QString::fromUtf8("プリンタ名"));
  printers_->addItems(printer_.PrinterNames());
  // indexOf gives -1 when the backend's current printer is not among the names; max turns that
  // into the first entry.
  printers_->setCurrentIndex(std::max<int>(
      0, static_cast<int>(printer_.PrinterNames().indexOf(printer_.Printer().printerName()))));
  auto* printerBox = new QGroupBox(QString::fromUtf8("プリンタ"));
  auto* printerForm = new QFormLayout(printerBox);
  printerForm->addRow(QString::fromUtf8("プリンタ名(&N):"), printers_);

  papers_ = new QComboBox;
  papers_->setObjectName(QStringLiteral("Papers"));
  papers_->setAccessibleName(QString::fromUtf8("用紙サイズ"));
  auto* paperBox = new QGroupBox(QString::fromUtf8("用紙"));
  auto* paperForm = new QFormLayout(paperBox);
  paperForm->addRow(QString::fromUtf8("サイズ(&Z):"), papers_);

  portrait_ = new QRadioButton(QString::fromUtf8("縦(&O)"));
  landscape_ = new QRadioButton(QString::fromUtf8("横(&A)"));
  (printer_.Printer().pageLayout().orientation() == QPageLayout::Landscape ? landscape_ : portrait_)
      ->setChecked(true);
  auto* orientationBox = new QGroupBox(QString::fromUtf8("印刷の向き"));
  auto* orientationLayout = new QVBoxLayout(orientationBox);
  orientationLayout->addWidget(portrait_);
  orientationLayout->addWidget(landscape_);

  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* lower = new QHBoxLayout;
  lower->addWidget(paperBox, 2);
  lower->addWidget(orientationBox, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(printerBox);
  layout->addLayout(lower);
  layout->addWidget(buttons_);
  // As large as its contents: nothing to gain from a larger or maximised dialog.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The paper combo is still empty here, so ListPapers takes the size to keep from the printer's
  // page layout.
  ListPapers();
  connect(printers_, &QComboBox::currentIndexChanged, this, [this] { ListPapers(); });
}

void PrinterSetupWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The printer list has the focus and shows it from the start, as after a Tab: a dialog
  // opened from the keyboard is used from the keyboard.
  setAttribute(Qt::WA_KeyboardFocusChange);
  printers_->setFocus(Qt::TabFocusReason);
}

void PrinterSetupWindow::ListPapers() {
  // The key is read before clear() discards the selection; on a refill it is the size the user had
  // chosen, not the printer's.
  const QString current = papers_->currentIndex() >= 0
                              ? sizes_.at(papers_->currentIndex()).key()
                              : printer_.Printer().pageLayout().pageSize().key();
  papers_->clear();
  sizes_ = QPrinterInfo::printerInfo(printers_->currentText()).supportedPageSizes();
  // A printer that reports no sizes, or a name not found, still gets a fixed list of common sizes.
  if (sizes_.isEmpty()) {
    for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::JisB4,
                                     QPageSize::JisB5, QPageSize::Letter, QPageSize::Legal}) {
      sizes_.append(QPageSize(id));
    }
  }
  // With no size matching the kept key, the first entry is chosen; e.g. A4 kept and the new list
  // Letter, A4 selects index 1.
  int chosen = 0;
  for (const QPageSize& size : sizes_) {
    if (size.key() == current) chosen = papers_->count();
    papers_->addItem(size.name());
  }
  papers_->setCurrentIndex(chosen);
}

void PrinterSetupWindow::accept() {
  // The combo's text is mapped back to the backend's list; an unmatched name leaves the selected
  // printer as it was.
  const int index = static_cast<int>(printer_.PrinterNames().indexOf(printers_->currentText()));
  if (index >= 0) printer_.SelectPrinter(index);
  // An empty paper list leaves the page size unchanged; the orientation is always set.
  if (papers_->currentIndex() >= 0)
    printer_.Printer().setPageSize(sizes_.at(papers_->currentIndex()));
  printer_.Printer().setPageOrientation(landscape_->isChecked() ? QPageLayout::Landscape
                                                                : QPageLayout::Portrait);
  printer_.ReadBack();
  QDialog::accept();
}

}  // namespace ui
