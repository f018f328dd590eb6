#pragma once
// The base of viewers of objects with pictures: the viewer frame with a thumbnail of the object's
// photograph at the top left, and "Forrige" and "Neste" (Alt+Left, Alt+Right) that step through
// the host's objects. It answers the picture parts (IOxaPhotoUploading_ExternalObjectViewer) for
// its descendant, which tells the key of the object it shows (GetCurrentObjectID) and stores its
// edits (SaveChanges).
//
// Photographs linked by a drop on the thumbnail wait in the window's transaction until the
// viewer is saved. AskSaveIfModified asks about everything pending, that transaction included,
// and a "Nei" discards it; the base asks so when its window closes, and a descendant asks so
// before it leaves an object. Showing the same object again after a change of its links
// (RefreshObject) asks nothing: what the user just did and what was typed stay pending.

#include "oxa_viewers_common_export.h"
#include "Fra_ObjectViewer.h"
#include "OXA_PhotoUploading.h"

#include <functional>
#include <memory>

class QAction;

namespace Ui {
class TframeObjektMedMediaObjekter;
}

namespace oxa {

class TfraMiniBilde;

class OXA_VIEWERS_COMMON_EXPORT TframeObjektMedMediaObjekter : public TOxaObjectViewerFrame,
                                                               public IOxaPhotoUploading_ExternalObjectViewer {
  Q_OBJECT
 public:
  explicit TframeObjektMedMediaObjekter(QWidget* parent = nullptr,
                                        const QString& designName = QStringLiteral("frameObjektMedMediaObjekter"));
  ~TframeObjektMedMediaObjekter() override;

  // Hands the unit to the thumbnail (nothing before the viewer is connected).
  void ShowMediagruppeThumbnail(qint64 unitID);
  // Objects the viewer made (new cards of an upload) join the host window's result after the
  // current row, in their order, so that "Neste" reaches them; a host without a result is left
  // as it is.
  void LeggTilIResultatet(const QStringList& keys);

  // IOxaPhotoUploading_ExternalObjectViewer; GetCurrentObjectID is the descendant's.
  // Shows the current object again (ViewObject of its key, without argument), keeping what is
  // pending: the edits are posted, nothing is asked.
  void RefreshObject() override;
  // The descendant names an object.
  bool HasCurrentObject() override;
  // The base shows the object again; descendants store their edits here.
  void SaveChanges() override;

  // Asks about pending changes (AskSaveIfModified); a cancelled question keeps the window open.
  void ParentWindowClosing(TCloseAction& action) override;

  TfraMiniBilde* MiniBilde() const { return m_miniBilde; }
  // Where a descendant puts its own controls: under the thumbnail's row, and beside it.
  QWidget* ClientPanel() const;
  QWidget* TopRightPanel() const;
  QAction* GotoPrevAction() const;
  QAction* GotoNextAction() const;

 protected:
  // The frame base's step, the session given to the frame's components, then the thumbnail.
  void ConnectToDatabase() override;
  // With the viewer's data sets or the window's transaction pending, asks SaveQuestion: "Ja" saves
  // (SaveChanges), "Nei" discards everything pending, "Avbryt" raises the silent abort. While the
  // same object is shown again (RefreshObject) it only posts the edits.
  virtual void AskSaveIfModified();
  // "Ønsker du å lagre endringene du nettopp har foretatt på skjemaet?"
  virtual QString SaveQuestion() const;
  // "Ny": asks about what is pending (AskSaveIfModified), then makes and shows the new object
  // (make). A make that fails undoes what it wrote (RunAllOrNone), shows the object left as the
  // server holds it, and raises.
  void MakeNewObject(const std::function<void()>& make);
  // True while RefreshObject shows the same object again.
  bool ShowingAgain() const { return m_showingAgain; }

 private:
  void gotoPrev();
  void gotoNext();

  std::unique_ptr<Ui::TframeObjektMedMediaObjekter> ui;
  TfraMiniBilde* m_miniBilde = nullptr;
  bool m_showingAgain = false;
};

}  // namespace oxa
