#pragma once
// The thumbnail of one photograph (a media-group unit) in a viewer of objects with pictures. It
// shows the unit's stamp picture, opens its medium picture on a double click, lets it be dragged
// out with Ctrl held, and links photographs dropped on it to the object its host viewer shows,
// in a relation role the user picks (a right click picks another).
//
// The links of one drop are made in one go on the host's session, and left there for the host's
// save: a link that fails undoes the links of that drop, and nothing else the host holds pending.

#include "oxa_viewers_common_export.h"
#include "OXA_Basis.h"

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

namespace Ui {
class TfraMiniBilde;
}

namespace oxa {

namespace db {
class DataSet;
}

class IOxaDBServices;
class IOxaPhotoUploading_ExternalObjectViewer;
class TMediaServer;
class TOxaMetaData_Table;

// The stamp picture of the unit, decoded by its content's own format; a null image when the unit
// has none or the content is no picture this program reads. Database errors raise.
QImage LoadMediagruppeEnhetThumbnail(const std::shared_ptr<IOxaDBServices>& services, qint64 unitID);

// Who shows a media file in the medium picture window: the program's one "Medium bilde" window
// unless another is set (a test's, say).
using TMediumBildeViser = std::function<void(const std::shared_ptr<IOxaDBServices>& services, int mediafilID)>;
void SetMediumBildeViser(TMediumBildeViser viser);

class OXA_VIEWERS_COMMON_EXPORT TfraMiniBilde : public QWidget {
  Q_OBJECT
 public:
  explicit TfraMiniBilde(QWidget* parent = nullptr);
  ~TfraMiniBilde() override;

  // Keeps the host's services, table and viewer; the frame's data set and its own media server
  // work on the services' session.
  void Initialize(const std::shared_ptr<IOxaDBServices>& services, TOxaMetaData_Table* table,
                  IOxaPhotoUploading_ExternalObjectViewer* externalViewer);

  // Shows the unit's stamp picture; an id of 0 or less shows the missing-picture image without
  // asking the database. A picture that cannot be loaded is traced, and the image stays as it was.
  void ShowMediagruppeEnhet(qint64 unitID);
  // Shows the unit whose id the field holds; a NULL field shows the missing-picture image.
  void ShowFromField(db::DataSet* dataSet, const QString& fieldName);

  // The role new links get; 0 until chosen.
  int RelasjonID() const { return m_relasjonID; }
  void SetRelasjonID(int id) { m_relasjonID = id; }

  // What the frame shows: the picture, and whether it is the missing-picture image.
  QImage ShownImage() const { return m_shown; }
  bool ShowsMissingPicture() const { return m_missing; }
  // The missing-picture image (33 x 34).
  static QImage MissingPicture();

  // Whether the current drag may be dropped here: table objects of OXA_FELLES.MEDIAGRUPPE_ENHET,
  // and a host that shows a stored object.
  bool AcceptsCurrentDrag() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void showImage(const QImage& image, bool missing);
  // The current unit's id; raises when no unit is shown.
  qint64 currentUnitID() const;
  void startDrag();
  void openMediumPicture();
  void chooseRelation();
  // Asks, picks the role when none is chosen, and links the units to the host's object.
  void linkPhotographs(const QStringList& unitIDs);

  std::unique_ptr<Ui::TfraMiniBilde> ui;
  std::shared_ptr<IOxaDBServices> m_services;
  TOxaMetaData_Table* m_table = nullptr;
  IOxaPhotoUploading_ExternalObjectViewer* m_externalViewer = nullptr;
  std::unique_ptr<TMediaServer> m_mediaServer;
  db::DataSet* dsetMediagruppeEnhet = nullptr;
  int m_relasjonID = 0;
  QImage m_shown;
  bool m_missing = true;
  bool m_dragArmed = false;
  QPoint m_pressPos;
};

// Makes a thumbnail in the panel (owned by it and filling it) for the host viewer.
OXA_VIEWERS_COMMON_EXPORT TfraMiniBilde* LagMiniBilde(QWidget* panel, const std::shared_ptr<IOxaDBServices>& services,
                                                      TOxaMetaData_Table* table,
                                                      IOxaPhotoUploading_ExternalObjectViewer* externalViewer);

}  // namespace oxa
