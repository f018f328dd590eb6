/*
 * Shows a small picture of one photograph record and lets photographs be dragged out of it and
 * dropped on it. Showing a record opens its row in dsetMediagruppeEnhet, and the drag and the
 * enlarged view later take their ids from that row. A drop is checked against the host, queued
 * until the drag is over, confirmed, given a role and linked in the host's transaction, after
 * which the host is refreshed. Initialize must come before a record is shown or linked, as it
 * supplies the services, the table and the host.
 */
#include "Fra_MiniBilde.h"

#include "ui_Fra_MiniBilde.h"

#include "ErrorRoutine.h"
#include "F_MediumBildeViser.h"
#include "F_MediagruppeRelasjonDialog.h"
#include "Fra_ObjectViewer.h"
#include "L1DebugWindow.h"
#include "L1misc.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DragObject.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectListClasses.h"
#include "OXA_OracleOrdImage.h"
#include "OXA_PhotoUploading.h"
#include "db/DataSet.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDrag>
#include <QtGui/QDropEvent>
#include <QtGui/QImageReader>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {

// The format table objects travel in between the program's windows, stamped with the process so
// that a drag from another running copy is not taken for one of ours.
const QString kTableObjectsMime = QStringLiteral("application/x-oxa-table-objects-drag");
// The process id as text. A drag without our format yields empty data, which never equals it.
QByteArray processStamp() { return QByteArray::number(QCoreApplication::applicationPid()); }

// A function-local static, made at first use, so it can be replaced or called without depending on
// the start-up order of globals.
TMediumBildeViser& mediumBildeViser() {
  static TMediumBildeViser viser = [](const std::shared_ptr<IOxaDBServices>& services, int mediafilID) {
    TfrmMediumBildeViser::VisMediumBilde(services, mediafilID);
  };
  return viser;
}

// The program's own exceptions carry their text as a QString. Others have only what(), which is
// read in the local 8-bit encoding.
QString messageOf(const std::exception& e) {
  const auto* own = dynamic_cast<const Exception*>(&e);
  return own ? own->message() : QString::fromLocal8Bit(e.what());
}

// Null when no drag is under way or the current one does not carry table objects, so callers must
// test it.
TOxaTableObjectsDragObject* currentTableObjects() {
  return dynamic_cast<TOxaTableObjectsDragObject*>(TOxaDragControlObject::Current());
}

}  // namespace

// Answers a null image when there is no content, when it is empty or when it cannot be decoded.
// Database errors pass on to the caller.
QImage LoadMediagruppeEnhetThumbnail(const std::shared_ptr<IOxaDBServices>& services, qint64 unitID) {
  const auto column = CreateOracleOrdImage(services, QStringLiteral("FELLES__MEDIAGRUPPE_ENHET"),
                                           QStringLiteral("MEDIAGRUPPE_ENHETS_ID"), QStringLiteral("FRIMERKEBILDE"));
  // Declared before the stream so that it is destroyed after it.
  std::shared_ptr<IOxaOracleQueryHolder> holder;
  const std::unique_ptr<QIODevice> content = column->GetLOBLocator(unitID, holder, false);
  if (!content || content->size() == 0) return {};
  // The content names its own format; a file name or a column's claim does not.
  QImageReader reader(content.get());
  reader.setDecideFormatFromContent(true);
  return reader.read();
}

// An empty function is allowed: the double click then says that the view is not implemented.
void SetMediumBildeViser(TMediumBildeViser viser) { mediumBildeViser() = std::move(viser); }

TfraMiniBilde::TfraMiniBilde(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TfraMiniBilde>()) {
  ui->setupUi(this);
  // Presses, moves and double clicks on the picture thus reach this widget, whose handlers do the
  // work.
  ui->imgThumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
  dsetMediagruppeEnhet = new db::DataSet(this);
  dsetMediagruppeEnhet->setObjectName(QStringLiteral("dsetMediagruppeEnhet"));
  dsetMediagruppeEnhet->setSql(QStringLiteral(
      "select tittel, FREMVISNINGS_MEDIAFIL_ID, mediagruppe_enhets_id  from felles__mediagruppe_enhet mg "
      "where MEDIAGRUPPE_ENHETS_ID=:MEDIAGRUPPE_ENHETS_ID"));
  dsetMediagruppeEnhet->declareVariable(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"), db::DataType::Integer);
  connect(ui->acVelgFotorelasjon, &QAction::triggered, this, [this] { chooseRelation(); });
  // The widget has a picture to show before any record is asked for.
  showImage(MissingPicture(), true);
}

TfraMiniBilde::~TfraMiniBilde() = default;

namespace {

QImage drawMissingPicture() {
  // A grey card with a question mark: no picture to show.
  QImage image(33, 34, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(110, 110, 110), 1));
  p.setBrush(QColor(225, 225, 225));
  // The half-pixel offsets centre the one-pixel pen on whole pixels. The frame runs from 1.5 to
  // 31.5 across and from 1.5 to 32.5 down, which leaves one transparent pixel on every side of the
  // 33 by 34 image.
  p.drawRoundedRect(QRectF(1.5, 1.5, 30, 31), 3, 3);
  QFont font = p.font();
  font.setBold(true);
  font.setPixelSize(20);
  p.setFont(font);
  p.setPen(QColor(90, 90, 90));
  p.drawText(QRect(0, 0, 33, 34), Qt::AlignCenter, QStringLiteral("?"));
  return image;
}

}  // namespace

QImage TfraMiniBilde::MissingPicture() {
  // Drawn once: every step to a record without a picture shows it again.
  static const QImage picture = drawMissingPicture();
  return picture;
}

void TfraMiniBilde::Initialize(const std::shared_ptr<IOxaDBServices>& services, TOxaMetaData_Table* table,
                               IOxaPhotoUploading_ExternalObjectViewer* externalViewer) {
  m_services = services;
  m_table = table;
  m_externalViewer = externalViewer;
  // A row read through an earlier connection must not stay open when the connection is changed.
  dsetMediagruppeEnhet->close();
  m_services->AssignConnectionToAll(this);
  // Initializing again replaces the media server, so links always go through the services given
  // last.
  m_mediaServer = std::make_unique<TMediaServer>();
  m_mediaServer->SetDBServices(m_services);
}

void TfraMiniBilde::showImage(const QImage& image, bool missing) {
  // The image is kept in its full size for the drag picture; only the label gets the fitted copy.
  m_shown = image;
  m_missing = missing;
  const QSize room = ui->imgThumbnail->minimumSize();
  // Pictures are only ever made smaller. In a room of 100 by 80, an image of 200 by 100 becomes
  // 100 by 50, while the 33 by 34 card keeps its size.
  const QImage fitted = image.width() > room.width() || image.height() > room.height()
                            ? image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            : image;
  ui->imgThumbnail->setPixmap(QPixmap::fromImage(fitted));
}

void TfraMiniBilde::ShowMediagruppeEnhet(qint64 unitID) {
  // Closed first, so that after an id of 0 or a failed read no drag or enlarged view can use the
  // previous record.
  dsetMediagruppeEnhet->close();
  if (unitID <= 0) {
    showImage(MissingPicture(), true);
    return;
  }
  try {
    dsetMediagruppeEnhet->setVariable(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"), unitID);
    dsetMediagruppeEnhet->open();
    // Without a row the thumbnail is not asked for. If the row opens but its thumbnail fails, the
    // row stays open, and dragging and enlarging still work.
    const QImage picture = dsetMediagruppeEnhet->isEmpty() ? QImage()
                                                           : LoadMediagruppeEnhetThumbnail(m_services, unitID);
    if (picture.isNull()) showImage(MissingPicture(), true);
    else showImage(picture, false);
  } catch (const std::exception& e) {
    // A thumbnail is no reason to stop the viewer: the trace has it. The previous object's picture
    // must not stay, as if it were this one's.
    showImage(MissingPicture(), true);
    // The reference is to a polymorphic type, so this names the exception actually thrown, in the
    // compiler's own spelling.
    const char* name = typeid(e).name();
    DebugWindow().Print(QStringLiteral("Exception: Lasting av minibilde: ") + QString::fromLatin1(name) +
                        QStringLiteral(": ") + messageOf(e));
  }
}

void TfraMiniBilde::ShowFromField(db::DataSet* dataSet, const QString& fieldName) {
  OXA_ASSERT(dataSet != nullptr);
  const db::Field& field = dataSet->fieldByName(fieldName);
  // A null field is passed on as 0, which closes the previous row and shows the missing picture.
  if (field.isNull()) ShowMediagruppeEnhet(0);
  else ShowMediagruppeEnhet(field.asInteger());
}

// Takes the id from the open row, not from what was last asked for, and raises when there is none,
// so a caller gets no id for a record that was not found.
qint64 TfraMiniBilde::currentUnitID() const {
  if (!dsetMediagruppeEnhet->active() || dsetMediagruppeEnhet->isEmpty())
    throw Exception(QStringLiteral("Ingen fotografi vises."));
  return dsetMediagruppeEnhet->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).asInteger();
}

// ---- Drag out -------------------------------------------------------------------------------------

void TfraMiniBilde::mousePressEvent(QMouseEvent* event) {
  // Only Ctrl with the left button arms a drag. Any other press disarms it, so a plain click or
  // double click never starts one.
  m_dragArmed = event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier);
  m_pressPos = event->position().toPoint();
  event->accept();
}

void TfraMiniBilde::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragArmed || !(event->buttons() & Qt::LeftButton)) return;
  // The distance is the sum of both directions. With a limit of 10, a move of 6 across and 5 down
  // counts 11 and starts the drag, while 4 and 5 count 9 and do not.
  if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) return;
  // Disarmed before the drag starts, because the drag runs its own event loop and the button's
  // release may not arrive here.
  m_dragArmed = false;
  try {
    startDrag();
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

void TfraMiniBilde::mouseReleaseEvent(QMouseEvent* event) {
  m_dragArmed = false;
  QWidget::mouseReleaseEvent(event);
}

void TfraMiniBilde::startDrag() {
  qint64 id = 0;
  try {
    id = currentUnitID();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception(QStringLiteral("Kan ikke dra dette bildet fordi: \r\n") + messageOf(e));
  }
  if (id == 0) throw Exception(QStringLiteral("Kan ikke dra dette bildet, problemer med å se hvilket det er."));
  OXA_ASSERT(m_table != nullptr);
  // The same table name and schema that AcceptsCurrentDrag demands of a drag's source, so one
  // thumbnail can be dropped on another.
  TOxaMetaData_Table* units = m_table->GetMetaData()->TableByName(QStringLiteral("MEDIAGRUPPE_ENHET"),
                                                                  QStringLiteral("OXA_FELLES"));
  auto* object = new TOxaTableObjectsDragObject(this, units);
  // The receiving window reads the ids from this object. The mime data only proves that the drag
  // comes from this process.
  object->GetObjectIDs()->append(QString::number(id));
  auto* data = new QMimeData;
  data->setData(kTableObjectsMime, processStamp());
  // Lets a target that takes plain text receive the id.
  data->setText(QString::number(id));
  auto* drag = new QDrag(this);
  // The drag takes ownership of the mime data.
  drag->setMimeData(data);
  // The question mark card is not used as the drag picture.
  if (!m_missing) drag->setPixmap(QPixmap::fromImage(m_shown.scaled(64, 64, Qt::KeepAspectRatio)));
  // Returns only when the drag has ended. Copy is the default action, and link is allowed as well.
  drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
}

// ---- Double click and right click -----------------------------------------------------------------

void TfraMiniBilde::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  try {
    openMediumPicture();
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

void TfraMiniBilde::openMediumPicture() {
  // Stays 0 when no row is open, so a missing record and a record with a file id of 0 give the
  // same message.
  int mediafil = 0;
  if (dsetMediagruppeEnhet->active() && !dsetMediagruppeEnhet->isEmpty())
    mediafil = int(dsetMediagruppeEnhet->fieldByName(QStringLiteral("FREMVISNINGS_MEDIAFIL_ID")).asInteger());
  if (mediafil == 0) throw Exception(QStringLiteral("Ingen mediafil tilgjengelig."));
  // Tested before the call, since calling an empty std::function throws.
  if (!mediumBildeViser()) {
    ShowNotImplementedYet(QStringLiteral("Visning av mediumbilde"));
    return;
  }
  mediumBildeViser()(m_services, mediafil);
}

void TfraMiniBilde::contextMenuEvent(QContextMenuEvent* event) {
  // The right click chooses the role at once; no menu opens.
  event->accept();
  ui->acVelgFotorelasjon->trigger();
}

void TfraMiniBilde::chooseRelation() {
  try {
    OXA_ASSERT(m_services != nullptr);
    // Assigned only when the dialog returns. A cancel raises and the earlier role stands, while OK
    // with nothing chosen stores 0, which makes the next drop ask for a role.
    m_relasjonID = VelgMediagruppeRelasjon(m_services, m_relasjonID, this);
  } catch (const std::exception& e) {
    ReportError(e);
  }
}

// ---- Drop ---------------------------------------------------------------------------------------------

bool TfraMiniBilde::AcceptsCurrentDrag() const {
  TOxaTableObjectsDragObject* object = currentTableObjects();
  // Without a host there is nothing to link to, so every drop is refused.
  if (!object || !m_externalViewer) return false;
  // Asked at every move of a drag: a host that cannot answer refuses it, without a message each time.
  bool stored = false;
  try {
    stored = m_externalViewer->HasCurrentObject();
  } catch (const std::exception&) {
    stored = false;
  }
  if (!stored) return false;
  TOxaMetaData_Table* source = object->GetSourceTable();
  // Only rows of the photograph table are taken; a drag of other table objects is refused.
  return source && source->MatchesName(QStringLiteral("MEDIAGRUPPE_ENHET"), QStringLiteral("OXA_FELLES"));
}

void TfraMiniBilde::dragEnterEvent(QDragEnterEvent* event) {
  // The stamp is compared first, so the host is asked only about drags from this process.
  if (event->mimeData()->data(kTableObjectsMime) == processStamp() && AcceptsCurrentDrag())
    event->acceptProposedAction();
  else event->ignore();
}

void TfraMiniBilde::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->data(kTableObjectsMime) == processStamp() && AcceptsCurrentDrag())
    event->acceptProposedAction();
  else event->ignore();
}

void TfraMiniBilde::dropEvent(QDropEvent* event) {
  // Asked again at the drop, because the host may have changed since the last move.
  if (event->mimeData()->data(kTableObjectsMime) != processStamp() || !AcceptsCurrentDrag()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Copied now, because the queued call runs when the drag object may be gone.
  const QStringList ids = *currentTableObjects()->GetObjectIDs();
  // The questions come after the drag has ended, not inside the platform's drag.
  QMetaObject::invokeMethod(
      this,
      [this, ids] {
        // Runs from the event loop, which no exception may escape into. The call is dropped if
        // this widget is destroyed first.
        try {
          linkPhotographs(ids);
        } catch (const std::exception& e) {
          ReportError(e);
        }
      },
      Qt::QueuedConnection);
}

void TfraMiniBilde::linkPhotographs(const QStringList& unitIDs) {
  OXA_ASSERT(m_mediaServer != nullptr);
  OXA_ASSERT(m_table != nullptr);
  // The call was queued, so the host may have left its object since the drop. In that case nothing
  // is asked or linked.
  if (unitIDs.isEmpty() || !m_externalViewer || !m_externalViewer->HasCurrentObject()) return;
  QString key;
  m_externalViewer->GetCurrentObjectID(key);
  OXA_ASSERT(!key.isEmpty());
  bool ok = false;
  const qint64 radID = key.toLongLong(&ok);
  if (!ok) throw Exception(QStringLiteral("Objektets nøkkel er ikke et heltall: ") + key);
  QList<qint64> units;
  // Every id is converted before the question is put, so one bad key stops the drop before
  // anything is linked.
  for (const QString& id : unitIDs) {
    const qint64 unit = id.toLongLong(&ok);
    if (!ok) throw Exception(QStringLiteral("Fotografiets nøkkel er ikke et heltall: ") + id);
    units << unit;
  }

  // One photograph has a wording of its own; three give "koble de 3 fotografiene".
  const QString question = units.size() == 1
                               ? QStringLiteral(
                                     "Er du sikker på at du ønsker å koble dette fotografiet til dette kortet?")
                               : QStringLiteral("Er du sikker på at du ønsker å koble de ") +
                                     QString::number(units.size()) + QStringLiteral(" fotografiene til dette kortet?");
  if (!ConfirmYesNoCancel(question)) return;
  // The role is asked for only while none is set. It is then kept for later drops on this
  // thumbnail, also when the linking below fails.
  if (m_relasjonID <= 0) {
    const int chosen = VelgMediagruppeRelasjon(m_services, 0, this);
    // OK with nothing chosen answers 0 and is treated as a cancel.
    if (chosen <= 0) RaiseAbort();
    m_relasjonID = chosen;
  }
  OXA_ASSERT(m_relasjonID > 0);

  TOxaMetaData_Table* linked = m_table->GetFinalRepresentedTable();
  // The links are stored under the id of the represented table when there is one, otherwise under
  // that of the viewer's own table.
  const int tableID = (linked ? linked : m_table)->TABELL_ID();
  // Captures by reference, so it must run before this method returns. Both branches below run the
  // same loop.
  const auto link = [&] {
    for (const qint64 unit : units)
      m_mediaServer->ADD_MEDIAGRUPPE_TIL_EOBJEKT(double(tableID), double(radID), double(unit), double(m_relasjonID));
  };
  // The links of one drop stand or fall together, in the host's transaction, which the host's
  // save commits; work the host already had pending is kept when a link fails. The host viewer
  // keeps them as its pending links, so that a connection the server ends names them as lost.
  auto* host = dynamic_cast<TOxaObjectViewerFrame*>(m_externalViewer);
  {
    // Lives to the end of this block, so the wait is over before the host is refreshed.
    auto wait = TOxaWaitManager::CreateWait();
    try {
      // A host that is not a viewer frame cannot keep pending links, so its links only get the
      // all-or-none guard.
      if (host)
        host->PickIntoRows(link, {}, [&] {
          return host->LinksTo(QStringLiteral("fotografiet"),
                               QStringLiteral("select mediagruppe_enhet_id::text, tittel from "
                                              "oxa_felles.mediagruppe_enhet where mediagruppe_enhet_id in (%1)"),
                               unitIDs);
        });
      else RunAllOrNone(*m_services, link);
    } catch (const EAbort&) {
      // A silent abort keeps its type and gets no error text.
      throw;
    } catch (const std::exception& e) {
      throw Exception(QStringLiteral("Fotografiene ble ikke koblet til objektet; ingen av dem er koblet.\r\n") +
                      messageOf(e));
    }
  }
  // Reached only when all the links succeeded.
  m_externalViewer->RefreshObject();
}

TfraMiniBilde* LagMiniBilde(QWidget* panel, const std::shared_ptr<IOxaDBServices>& services, TOxaMetaData_Table* table,
                            IOxaPhotoUploading_ExternalObjectViewer* externalViewer) {
  OXA_ASSERT(panel != nullptr);
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(externalViewer != nullptr);
  OXA_ASSERT(table != nullptr);
  // The panel is the parent and therefore owns the frame; the caller must not delete it after the
  // panel is gone.
  auto* frame = new TfraMiniBilde(panel);
  // Several thumbnails may live side by side under one owner.
  frame->setObjectName(QString());
  frame->Initialize(services, table, externalViewer);
  // A layout the panel already has is reused, so several thumbnails can share it. Otherwise one
  // without margins is made.
  if (!panel->layout()) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  panel->layout()->addWidget(frame);
  return frame;
}

}  // namespace oxa
