#pragma once
// The window-bound classes behind the contracts of OXA_Basis.h: the program's application object,
// the control disabler and the viewer's next/previous actions.

#include "OXA_Basis.h"
#include "oxa_foundation_gui_export.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace oxa {

// The program's application object: an error that reaches the event loop goes to HandleException
// (the silent abort shows nothing) instead of ending the program.
class TOxaApplication : public QApplication {
  Q_OBJECT
 public:
  TOxaApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

class TOXAControlDisabler final : public IOXAControlDisabler {
 public:
  // Both must be given; disables everything on the form but the control at once.
  TOXAControlDisabler(QWidget* form, QWidget* control);
  // Frees the list without enabling anything: the owner calls EnableControls first.
  ~TOXAControlDisabler() override = default;

  void EnableControls() override;
  void DisableAllExcept(QWidget* form, QWidget* control) override;

  // The controls it disabled, in the order it disabled them (gone ones are null).
  QList<QPointer<QWidget>> DisabledControls() const { return m_disabled; }

 private:
  QList<QPointer<QWidget>> m_disabled;
};

// The base of the viewer actions: they serve the viewer that holds the focused control, when that
// viewer has a browser; otherwise they stay disabled, so that their shortcut falls through.
class TOxaObjectViewerAction : public QAction {
  Q_OBJECT
 public:
  explicit TOxaObjectViewerAction(QObject* parent = nullptr);

  // From the target up through its parents, the first widget that is an object viewer.
  static IOXAObjectViewer* FindTargetViewer(QObject* target);
  bool HandlesTarget(QObject* target) const;
  void UpdateTarget(QObject* target);
  void ExecuteTarget(QObject* target);

 Q_SIGNALS:
  // The viewer had no further object to step to.
  void beeped();

 protected:
  virtual bool Step(IOXAObjectViewer& viewer) = 0;

 private:
  void followFocus();
};

// Alt+Down: the next object.
class TOxaObjectViewerActionNextObject final : public TOxaObjectViewerAction {
  Q_OBJECT
 public:
  explicit TOxaObjectViewerActionNextObject(QObject* parent = nullptr);

 protected:
  bool Step(IOXAObjectViewer& viewer) override { return viewer.NextObject(); }
};

// Alt+Up: the previous object.
class TOxaObjectViewerActionPreviousObject final : public TOxaObjectViewerAction {
  Q_OBJECT
 public:
  explicit TOxaObjectViewerActionPreviousObject(QObject* parent = nullptr);

 protected:
  bool Step(IOXAObjectViewer& viewer) override { return viewer.PreviousObject(); }
};

}  // namespace oxa
