// The margin dialog's window: two groups of entries with up-down controls and OK.
#pragma once

#include <QDialog>
#include <array>

#include "preview/MarginDialog.h"

class QGroupBox;
class QPushButton;
class QToolButton;

namespace ui {

class TEditVLM;

// The up-down control attached to the right of an entry: steps the entry's value.
class UpDown : public QWidget {
  Q_OBJECT
 public:
  // buddy_ is kept as a plain pointer and dereferenced on every step, so the entry must live as
  // long as this control.
  UpDown(TEditVLM* buddy, int minimum, int maximum, int step, QWidget* parent);
  void SetPosition(int position);
  int Position() const { return position_; }
  void Step(int direction);  // +1 up, -1 down

 private:
  TEditVLM* buddy_;
  // An inclusive range and the amount each arrow click adds or takes away.
  int minimum_, maximum_, step_;
  // Starts at 0 and is refreshed from the entry's text only by Step or set by SetPosition, so it
  // can lag behind what the user typed.
  int position_ = 0;
};

// The window half of the dialog: the rules live in logic_, which talks back through the MarginView
// overrides.
class MarginWindow : public QDialog, public preview::MarginView {
  Q_OBJECT
 public:
  explicit MarginWindow(QWidget* owner);

  preview::Tfmyohaku& Logic() { return logic_; }
  TEditVLM* Entry(preview::MarginEntry entry) const;
  UpDown* UpDownOf(preview::MarginEntry entry) const;
  QGroupBox* RatioGroup() const;
  QPushButton* OkButton() const;

  std::string EntryText(preview::MarginEntry entry) const override;
  void SetEntryText(preview::MarginEntry entry, const std::string& text) override;
  void SetUpDownPosition(preview::MarginEntry entry, int32_t position) override;
  void SetRatioGroupVisible(bool visible) override;
  void SetDialogHeight(int32_t height) override;
  bool ShowModal() override;
  void CloseWithOk() override;

 public:
  // Builds the controls before a show, so they appear with the dialog.
  void setVisible(bool visible) override;

 private:
  void Build() const;
  void BuildControls();

  bool built_ = false;
  // Indexed by MarginEntry's value; empty until Build has run.
  std::array<TEditVLM*, 4> entries_{};
  std::array<UpDown*, 4> upDowns_{};
  QGroupBox* groupBox3_ = nullptr;
  QPushButton* button1_ = nullptr;
  QWidget* panel1_ = nullptr;
  // Declared last so the rest of the window exists when it is constructed with *this.
  preview::Tfmyohaku logic_;
};

}  // namespace ui
