#pragma once
// The dialog for a new text string: its text, id, category and default language. OK checks that
// the id, the category and the language are given (naming the first that is missing) and then runs
// the creation the viewer handed in; a refusal is shown and the dialog stays open with everything
// typed, so that the user can mend it or cancel.

#include "oxa_viewers_translation_export.h"
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TfrmNewStringDialog;
}

namespace oxa {

class OXA_VIEWERS_TRANSLATION_EXPORT TfrmNewStringDialog : public QDialog {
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

  // What OK runs once the fields are given; raising keeps the dialog open.
  void SetCreate(std::function<void()> create) { m_create = std::move(create); }
  void accept() override;

  std::unique_ptr<Ui::TfrmNewStringDialog> ui;

 private:
  std::function<void()> m_create;
};

}  // namespace oxa
