// The main window "コンバートデータ残高エラーチェック": a thin view over TForm1.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/Form1.h"

class QLineEdit;
class QPlainTextEdit;

class QLabel;
class QStatusBar;
class QProgressBar;

namespace ui {

class SpeedButton;

class MainWindow : public QWidget, public app::TForm1View {
  Q_OBJECT
 public:
  // Client size standing in for the 690 x 480 outer window of the 96-dpi layout.
  static constexpr int kClientWidth = 674;
  static constexpr int kClientHeight = 441;

  explicit MainWindow(app::TForm1& form, QWidget* parent = nullptr);
  ~MainWindow() override;

  void Memo1Cleared() override;
  void Memo1LineAdded(const std::string& line) override;
  void StatusTextChanged(const std::string& text) override;
  void SystemDatabaseWait(const std::string& text) override;
  // 残高チェック, as its button does it.
  void ClickCheck();
  void EditTextChanged(int index, const std::string& text) override;
  void Button2EnabledChanged(bool enabled) override;
  void ProgressChanged(int done, int total) override;
  void RunningChanged(bool running) override;
  void UncheckedExplained(const std::string& text) override;

  // Places the window in the middle of its screen.
  void CentreOnScreen();
  // The program's name and version (F1), a box that the window stays usable beside.
  void ShowAbout();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The window's colours over the desktop's palette.
  void ApplyFace();
  void BuildControls();
  void ShowFormState();
  // Close during a run: the status bar says that the run is stopping.
  void ShowStopping();

  app::TForm1& form_;
  QLineEdit* edits_[3] = {};
  QPlainTextEdit* memo1_ = nullptr;
  SpeedButton* button1_ = nullptr;
  SpeedButton* button2_ = nullptr;
  SpeedButton* button3_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
  QLabel* statusText_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPointer<QWidget> focusBeforeRun_;  // where the focus was when the run began
};

}  // namespace ui
