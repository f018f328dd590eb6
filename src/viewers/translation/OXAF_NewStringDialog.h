#pragma once
// The dialog for a new text string: its text, id, category and default language.

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TfrmNewStringDialog;
}

namespace oxa {

class TfrmNewStringDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmNewStringDialog(QWidget* parent = nullptr);
  ~TfrmNewStringDialog() override;

  // The picks of the two lists; "Språk" keeps "NOR" as its text.
  void SetCategories(const QStringList& categories);
  void SetLanguages(const QStringList& languages);

  QString ID() const;
  QString Category() const;
  QString Language() const;
  QString Text() const;

  std::unique_ptr<Ui::TfrmNewStringDialog> ui;
};

}  // namespace oxa
