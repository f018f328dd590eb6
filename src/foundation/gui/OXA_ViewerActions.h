#pragma once
// The actions that step the viewer holding the focus to its next or previous object: the main
// window gives them its keys and menu entries.

#include "OXA_Basis.h"
#include "oxa_foundation_gui_export.h"

#include <QtGui/QAction>

namespace oxa {

// The base of the viewer actions: they serve the viewer that holds the focused control, when that
// viewer has a browser; otherwise they stay disabled, so that their shortcut falls through.
class OXA_FOUNDATION_GUI_EXPORT TOxaObjectViewerAction : public QAction {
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
class OXA_FOUNDATION_GUI_EXPORT TOxaObjectViewerActionNextObject final : public TOxaObjectViewerAction {
  Q_OBJECT
 public:
  explicit TOxaObjectViewerActionNextObject(QObject* parent = nullptr);

 protected:
  bool Step(IOXAObjectViewer& viewer) override { return viewer.NextObject(); }
};

// Alt+Up: the previous object.
class OXA_FOUNDATION_GUI_EXPORT TOxaObjectViewerActionPreviousObject final : public TOxaObjectViewerAction {
  Q_OBJECT
 public:
  explicit TOxaObjectViewerActionPreviousObject(QObject* parent = nullptr);

 protected:
  bool Step(IOXAObjectViewer& viewer) override { return viewer.PreviousObject(); }
};

}  // namespace oxa
