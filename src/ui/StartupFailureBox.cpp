#include "ui/StartupFailureBox.h"

#include "ui/QtText.h"

namespace ui {

std::unique_ptr<QMessageBox> StartupFailureBox(const std::string& cp932Reason) {
  auto box = std::make_unique<QMessageBox>(
      QMessageBox::Critical, QString::fromUtf8("コンバートデータ残高エラーチェック"),
      QString::fromUtf8("起動できなかったため終了します。"), QMessageBox::Ok);
  box->setObjectName(QStringLiteral("StartupFailureBox"));
  box->setInformativeText(cp932Reason.empty() ? QString::fromUtf8("起動に失敗しました。")
                                              : Q(cp932Reason));
  // The reason holds file names and the engine's message: the user may want to copy them.
  box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  return box;
}

}  // namespace ui
