#pragma once
// A new object of the object register, in three fields: museum number, U-number and name.

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TfrmNyGjenstand_Enkel;
}

namespace oxa {

class TfrmNyGjenstand_Enkel : public QDialog {
  Q_OBJECT
 public:
  // Shows the fields filled from the arguments; OK writes them back and answers true.
  static bool Execute(QString& museumsnr, QString& unr, QString& gjenstand, QWidget* parent = nullptr);

  explicit TfrmNyGjenstand_Enkel(QWidget* parent = nullptr);
  ~TfrmNyGjenstand_Enkel() override;

 private:
  std::unique_ptr<Ui::TfrmNyGjenstand_Enkel> ui;
};

}  // namespace oxa
