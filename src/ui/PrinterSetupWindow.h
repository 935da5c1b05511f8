// The printer set-up the preview's "ﾌﾟﾘﾝﾀ設定" button opens: the printer (the CUPS queues),
// its paper and the orientation, as a desktop's printer set-up offers them. Margins are the
// preview's own (余), so none are offered here.
#pragma once

#include <QDialog>
#include <QList>
#include <QPageSize>

class QComboBox;
class QRadioButton;
class QDialogButtonBox;

namespace ui {

class QtPrinterBackend;

class PrinterSetupWindow : public QDialog {
  Q_OBJECT
 public:
  PrinterSetupWindow(QtPrinterBackend& printer, QWidget* parent = nullptr);

  // On OK: the chosen printer, paper and orientation go to the printer and its settings.
  void accept() override;

  QComboBox* Printers() const { return printers_; }
  QComboBox* Papers() const { return papers_; }
  QRadioButton* Portrait() const { return portrait_; }
  QRadioButton* Landscape() const { return landscape_; }
  QDialogButtonBox* Buttons() const { return buttons_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The papers of the printer chosen in the list, the current one selected where it has it.
  void ListPapers();

  QtPrinterBackend& printer_;
  QComboBox* printers_ = nullptr;
  QComboBox* papers_ = nullptr;
  QRadioButton* portrait_ = nullptr;
  QRadioButton* landscape_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
  QList<QPageSize> sizes_;  // what the paper list shows, in its order
};

}  // namespace ui
