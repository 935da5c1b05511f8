#include "ui/StartupFailureBox.h"

#include <QGridLayout>
#include <QSpacerItem>

#include "ui/QtText.h"

namespace ui {

std::unique_ptr<QMessageBox> StartupFailureBox(const app::StartupFailure& failure) {
  const bool information = failure.information;
  auto box = std::make_unique<QMessageBox>(
      information ? QMessageBox::Information : QMessageBox::Critical,
      QString::fromUtf8(information ? "情報" : "コンバートデータ残高エラーチェック"),
      failure.lines.empty() ? QString::fromUtf8("起動できなかったため終了します。")
                            : Q(failure.lines.front()),
      QMessageBox::Ok);
  box->setObjectName(QStringLiteral("StartupFailureBox"));
  box->setInformativeText(Q(failure.Details()));
  // The details hold file names and the engine's message: the user may want to copy them.
  box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Paths and advice wrap into a narrow column otherwise; the grid's last row spans it.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
    grid->addItem(new QSpacerItem(460, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  return box;
}

}  // namespace ui
