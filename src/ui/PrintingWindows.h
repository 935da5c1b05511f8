// The printing run's windows: Qt's print dialog over the engine's printer, and the small
// modal "印刷" dialog (TNowPrintingdlg) behind which the page loop runs.
#pragma once

#include <QDialog>
#include <memory>

#include "engine/PrintingRun.h"

class QLabel;
class QPushButton;

namespace engine {
struct EngineContext;
}

namespace ui {

class NowPrintingDialog : public QDialog {
  Q_OBJECT
 public:
  explicit NowPrintingDialog(engine::TNowPrintingdlg& logic, QWidget* parent = nullptr);
  QLabel* PageMessage() const { return pageMessage_; }
  QPushButton* CancelButton() const { return cancelButton_; }

 protected:
  void reject() override;  // Esc and the title bar's close: as Cancel

 private:
  engine::TNowPrintingdlg& logic_;
  QLabel* pageMessage_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

class QtPrintingUi : public engine::PrintingUi {
 public:
  // Windows over the printer of the context's engine.
  explicit QtPrintingUi(engine::EngineContext& context) : context_(context) {}
  bool ShowPrintDialog(engine::TStartPrintDlg& dialog) override;
  void ShowPrintingDialog(engine::TNowPrintingdlg& dialog) override;
  void ClosePrintingDialog() override;
  void SetPageMessage(const std::string& cp932) override;
  void ProcessEvents() override;

  NowPrintingDialog* Current() const { return current_; }

 private:
  engine::EngineContext& context_;
  NowPrintingDialog* current_ = nullptr;
};

// Batch mode: no windows; the page loop runs at once and page messages go to standard error.
class BatchPrintingUi : public engine::PrintingUi {
 public:
  bool ShowPrintDialog(engine::TStartPrintDlg&) override { return true; }
  void ShowPrintingDialog(engine::TNowPrintingdlg& dialog) override { dialog.PrintStart(); }
  void ClosePrintingDialog() override {}
  void SetPageMessage(const std::string& cp932) override;
  void ProcessEvents() override {}
};

// The printing windows of the program (none in batch mode) over the context's printer; the
// caller holds them while the context prints and hands them to it as its printingUi.
std::unique_ptr<engine::PrintingUi> MakePrintingUi(engine::EngineContext& context, bool batch);

}  // namespace ui
