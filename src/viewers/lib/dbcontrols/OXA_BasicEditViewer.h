#pragma once
// The common basic viewer with the tool bar its editing viewers share: Ny, Lagre, Angre, Slett,
// Forrige and Neste, with their captions, hints, keys and when each is enabled. A descendant
// hands over its form's actions and says how its object is deleted.

#include "oxa_viewers_dbcontrols_export.h"
#include "Fra_CommonBasicObjectViewer.h"

#include <functional>

class QAction;

namespace oxa::db {
class DataSet;
}

namespace oxa {

class OXA_VIEWERS_DBCONTROLS_EXPORT TOxaBasicEditViewer : public TOxaCommonBasicObjectViewer {
  Q_OBJECT
 public:
  explicit TOxaBasicEditViewer(QWidget* parent, const QString& designName);

  // Enables the actions as the session and the object stand now.
  void UpdateActions();

  QAction* ActionNy() const { return m_ny; }
  QAction* ActionLagre() const { return m_lagre; }
  QAction* ActionAngre() const { return m_angre; }
  QAction* ActionSlett() const { return m_slett; }
  QAction* ActionForrige() const { return m_forrige; }
  QAction* ActionNeste() const { return m_neste; }

 protected:
  // The base's, and the actions follow the session's pending work from then on.
  void ConnectToDatabase() override;
  // The form's actions, once, after its set-up. The keys are given here; the triggers run the
  // commands, and an error reaches the user instead of the event loop.
  void SetUpActions(QAction* ny, QAction* lagre, QAction* angre, QAction* slett, QAction* forrige, QAction* neste);
  // The captions and hints of the actions (the connection to the database sets them).
  void SetActionTexts();
  // The data set that holds the object; Slett is enabled when it is open, holds a row and may be
  // written.
  virtual db::DataSet* ObjectDataSet() const = 0;
  // Removes the object once the user has confirmed it; the removal waits for "Lagre".
  virtual void DeleteConfirmed() = 0;
  // Runs a command of the tool bar: errors go to the user, the actions are brought up to date.
  void RunCommand(const std::function<void()>& command);

  // Rollback without a question, then the same object again.
  void UndoChanges();
  void DeleteObject();

 private:
  bool pending();

  QAction* m_ny = nullptr;
  QAction* m_lagre = nullptr;
  QAction* m_angre = nullptr;
  QAction* m_slett = nullptr;
  QAction* m_forrige = nullptr;
  QAction* m_neste = nullptr;
  QMetaObject::Connection m_workWatch;
};

}  // namespace oxa
