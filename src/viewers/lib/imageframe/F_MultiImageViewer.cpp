/*
 * Shows the media files of one object as a list of stamp pictures, with the details of the current
 * row and a frame for the picture itself. ShowObject fills the list from one of two statements and
 * opens the object's default picture if it is listed. After that the list's current row is the
 * shared state: moving it refreshes the details, while a double click, or the frame asking its
 * browser for the next or previous object, goes through ShowCurrent to the frame. Each row carries
 * its MEDIAFIL_ID in a hidden column, and the frame is given that id.
 */
#include "F_MultiImageViewer.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "Fra_ImageEnSingleImage.h"
#include "L1PackageCall.h"
#include "OXA_DOABasis.h"
#include "db/Query.h"
#include "ui_F_MultiImageViewer.h"

#include <QtCore/QBuffer>
#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtGui/QImageReader>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>

namespace oxa {

namespace {

// Every file of every unit of the object.
const QString kListByMediaObjects = QStringLiteral(
    "select * from (\n"
    "SELECT    fil.mediafil_id mediafil_id, oxa_felles.mediagruppe_sidenr(enhet.mediagruppe_enhet_id) sidenr, "
    "getwidth(fil.bilde) Billedpunkter_Horisontalt, getheight(fil.bilde) Billedpunkter_Vertikalt,\n"
    "getfileformat(fil.bilde) || ' ' || getcontentformat(fil.bilde) Format, "
    "getcontentlength(fil.icon_representation) contentlength,\n"
    "case when getsourcename(fil.icon_representation) is null then getcontent(fil.icon_representation) "
    "else oxa_felles.listebilde(fil.icon_representation) end FRIMERKEBILDE, "
    "enhet.mediagruppe_enhet_id mediagruppe_enhets_id FROM\n"
    "oxa_felles.media_fil fil,\n"
    "       oxa_felles.mediagruppe_enhet enhet,\n"
    "       oxa_felles.mediagruppe_eksterntobjekt\n"
    "where\n"
    "fil.mediakort_tabell_id = enhet.mediakort_tabell_id and fil.mediakort_id = enhet.mediakort_id\n"
    "       and mediagruppe_eksterntobjekt.mediagruppe_enhet_id = enhet.mediagruppe_enhet_id\n"
    "       and mediagruppe_eksterntobjekt.tabell_id=:tabell_id\n"
    "and mediagruppe_eksterntobjekt.rad_id::text=trim(:objektid)\n"
    ") liste\n"
    "where  contentlength > 0 \n"
    "order by sidenr,mediagruppe_enhets_id,\n"
    "mediafil_id");

// Each unit's display file only.
const QString kListByUnits = QStringLiteral(
    " SELECT * FROM \r\n"
    "( SELECT    fil.mediafil_id mediafil_id, \r\n"
    " enhet.mediagruppe_enhet_id mediagruppe_enhets_id, \r\n"
    " getcontentlength(fil.icon_representation) contentlength, \r\n"
    " oxa_felles.mediagruppe_sidenr(enhet.mediagruppe_enhet_id) sidenr, \r\n"
    " getwidth(fil.bilde) Billedpunkter_Horisontalt, \r\n"
    " getheight(fil.bilde) Billedpunkter_Vertikalt,\r\n"
    "getfileformat(fil.bilde) || ' ' || getcontentformat(fil.bilde) Format,\r\n"
    "case when getsourcename(fil.icon_representation) is null then getcontent(fil.icon_representation) "
    "else oxa_felles.listebilde(fil.icon_representation) end FRIMERKEBILDE FROM\r\n"
    "oxa_felles.media_fil fil,\r\n"
    "       oxa_felles.mediagruppe_eksterntobjekt,\r\n"
    "       oxa_felles.mediagruppe_enhet enhet\r\n"
    "where\r\n"
    "       mediagruppe_eksterntobjekt.mediagruppe_enhet_id = enhet.mediagruppe_enhet_id\r\n"
    "       and coalesce(enhet.fremvisnings_mediafil_id, (select min(f.mediafil_id) from oxa_felles.media_fil f "
    "where f.mediakort_tabell_id = enhet.mediakort_tabell_id and f.mediakort_id = enhet.mediakort_id)) "
    "= fil.mediafil_id\r\n"
    "       and mediagruppe_eksterntobjekt.tabell_id=:tabell_id\r\n"
    "and mediagruppe_eksterntobjekt.rad_id::text=trim(:objektid) ) liste\r\n"
    " where contentlength > 0 \r\n"
    " order by sidenr, mediagruppe_enhets_id, mediafil_id");

// The grid's fixed columns. colFirstHidden is both the number of shown columns and the place of
// MEDIAFIL_ID, so a new shown column belongs before it.
enum Column { colFrimerke, colSide, colFormat, colFirstHidden };

// The window as the frame's browser; it goes quiet when the window has gone.
class TMultiImageBrowser : public IOXAObjectViewerBrowser {
 public:
  TMultiImageBrowser(TfrmMultiImageViewer* window, std::shared_ptr<IOxaDBServices> services)
      : m_window(window), m_services(std::move(services)) {}
  // False tells the frame that there is no further row, or that the window is gone.
  bool NextObject(bool) override { return m_window && m_window->NextObject(); }
  bool PreviousObject(bool) override { return m_window && m_window->PreviousObject(); }
  void BrowseObjects(const QStringList&) override {
    RaiseNotImplementedYet(QStringLiteral("TfrmMultiImageViewer.BrowseObjects"));
  }
  std::shared_ptr<IOxaDBServices> GetDBServices() override { return m_services; }

 private:
  // The browser is shared with the frame and may outlive the window; QPointer turns null when the
  // window is destroyed, where a plain pointer would dangle.
  QPointer<TfrmMultiImageViewer> m_window;
  std::shared_ptr<IOxaDBServices> m_services;
};

}  // namespace

// The statement is chosen once, here, whereas the setting for page numbers is read anew at each
// ShowObject.
TfrmMultiImageViewer::TfrmMultiImageViewer(std::shared_ptr<IOxaDBServices> services,
                                           std::shared_ptr<IOxaMultiImageViewerSettings> settings,
                                           std::weak_ptr<IOxaMultiImageViewerConnection> connection)
    : ui(std::make_unique<Ui::TfrmMultiImageViewer>()),
      m_services(std::move(services)),
      m_settings(std::move(settings)),
      m_connection(std::move(connection)) {
  // Tests the member, since the parameter of the same purpose has been moved from by now.
  OXA_ASSERT(m_services != nullptr);
  OXA_ASSERT(m_settings != nullptr);
  ui->setupUi(this);
  // The window deletes itself on closing, so it must be created with new, and pointers to it must
  // not be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  ui->Splitter->setSizes({330, 524});
  ui->Splitter->setStretchFactor(1, 1);
  // For a unit with files 11 and 12, the list by media objects has both. The list by units has
  // only the unit's fremvisnings_mediafil_id, or 11, the lowest, when that is null. Both
  // statements leave out files whose icon representation has no content, and both give the same
  // field names, which ShowObject relies on.
  m_listSql = m_settings->GetListByMediaGroupUnits() ? kListByUnits : kListByMediaObjects;
  m_browser = std::make_shared<TMultiImageBrowser>(this, m_services);
  m_frame = new TframeImageEnSingleImage(nullptr);
  m_frame->Init(m_services, m_browser);
  // The frame is made without a parent; adding it to the layout gives it one, which then owns it.
  ui->layViewer->addWidget(m_frame);
  // ShowCurrent throws when no row can be shown, and an exception must not pass through Qt's event
  // loop, so it is reported here.
  connect(ui->grdListe, &QTableWidget::cellDoubleClicked, this, [this] {
    try {
      ShowCurrent();
    } catch (const std::exception& e) {
      ReportError(e);
    }
  });
  // Moving through the list updates only the details; the picture waits for a double click or a
  // step from the frame.
  connect(ui->grdListe, &QTableWidget::currentCellChanged, this, [this] { FillDetails(); });
}

// The connection is held weakly, so its owner may be gone before the window; it is told only if it
// still exists.
TfrmMultiImageViewer::~TfrmMultiImageViewer() {
  if (auto connection = m_connection.lock()) connection->ViewerClosed();
}

QTableWidget* TfrmMultiImageViewer::List() const { return ui->grdListe; }
QTableWidget* TfrmMultiImageViewer::Details() const { return ui->inspDetaljer; }

// The ids come in row order, so an index in this list is also a row of the grid. ShowObject uses
// that to find the default picture.
QList<qint64> TfrmMultiImageViewer::ListedMediaFiles() const {
  QList<qint64> ids;
  const int col = colFirstHidden;  // MEDIAFIL_ID
  for (int r = 0; r < ui->grdListe->rowCount(); ++r) ids << ui->grdListe->item(r, col)->text().toLongLong();
  return ids;
}

// Lists the object's files, makes the first row current and then looks for the default picture. If
// there is no default, or it is not in the list, the first row stays current but its picture is
// not opened.
void TfrmMultiImageViewer::ShowObject(const TOxaMultiImageTable& table, const QString& key) {
  OXA_ASSERT(table.TableID != 0);
  auto wait = TOxaWaitManager::CreateWait();
  m_frame->ViewObject(QStringLiteral("0"), {});
  setWindowTitle(table.DisplayName + QStringLiteral(": ") + key);

  db::Query q(MustGetDBSession(m_services.get()));
  q.setSql(m_listSql);
  q.declareVariable(QStringLiteral("tabell_id"), db::DataType::Integer);
  // The key is bound as text because the statement compares it with rad_id cast to text, after
  // trimming blanks from the key.
  q.declareVariable(QStringLiteral("objektid"), db::DataType::Text);
  q.setVariable(QStringLiteral("tabell_id"), table.TableID);
  q.setVariable(QStringLiteral("objektid"), key);
  QTableWidget* grid = ui->grdListe;
  // clear() takes away items and headers but keeps the dimensions, so the rows are removed
  // separately. Doing this before the query means that a failing query does not leave the former
  // object's files under the new title.
  grid->clear();
  grid->setRowCount(0);
  q.execute();
  // The three shown columns first, the rest of the query's fields hidden after them.
  QStringList hidden;
  // FRIMERKEBILDE is kept out of the hidden fields as well, since those are read as text and it
  // holds the picture's bytes.
  for (int c = 0; c < q.fieldCount(); ++c) {
    const QString name = q.fieldName(c);
    if (name != u"FRIMERKEBILDE" && name != u"SIDENR" && name != u"FORMAT") hidden << name;
  }
  // Moved to the front so that the id is at colFirstHidden whichever statement ran. Both give 8
  // fields: 3 shown in columns 0 to 2, MEDIAFIL_ID in column 3 and the other 4 in columns 4 to 7.
  hidden.removeAll(QStringLiteral("MEDIAFIL_ID"));
  hidden.prepend(QStringLiteral("MEDIAFIL_ID"));
  grid->setColumnCount(colFirstHidden + int(hidden.size()));
  QStringList headers{QStringLiteral("Frimerke"), QStringLiteral("Side"), QStringLiteral("Format")};
  headers << hidden;
  // The headers have to be in place before a row becomes current, because FillDetails reads its
  // captions from them.
  grid->setHorizontalHeaderLabels(headers);
  for (; !q.eof(); q.next()) {
    const int row = grid->rowCount();
    grid->insertRow(row);
    auto* stamp = new QTableWidgetItem;
    QImage picture;
    const QByteArray bytes = q.fieldAsBytes(q.fieldIndex(QStringLiteral("FRIMERKEBILDE")));
    // Without bytes, or with bytes that cannot be read as an image, the picture stays null and the
    // row is listed without a stamp.
    if (!bytes.isEmpty()) {
      // The stamp picture's own format decides how it is read.
      QBuffer buffer;
      buffer.setData(bytes);
      buffer.open(QIODevice::ReadOnly);
      QImageReader reader(&buffer);
      reader.setDecideFormatFromContent(true);
      picture = reader.read();
    }
    // Scaled to fit within the icon size with its proportions kept: for icons of 100 by 100, a
    // picture of 400 by 200 becomes 100 by 50.
    if (!picture.isNull())
      stamp->setData(Qt::DecorationRole, QPixmap::fromImage(picture.scaled(grid->iconSize(), Qt::KeepAspectRatio,
                                                                           Qt::SmoothTransformation)));
    grid->setItem(row, colFrimerke, stamp);
    grid->setItem(row, colSide, new QTableWidgetItem(q.fieldAsString(QStringLiteral("SIDENR"))));
    grid->setItem(row, colFormat, new QTableWidgetItem(q.fieldAsString(QStringLiteral("FORMAT"))));
    for (int i = 0; i < hidden.size(); ++i)
      grid->setItem(row, colFirstHidden + i, new QTableWidgetItem(q.fieldAsString(hidden.at(i))));
  }
  for (int c = colFirstHidden; c < grid->columnCount(); ++c) grid->setColumnHidden(c, true);
  grid->setColumnHidden(colSide, !m_settings->GetShowPageNumbers());
  grid->setColumnWidth(colFrimerke, grid->iconSize().width() + 8);
  grid->resizeColumnToContents(colSide);
  grid->resizeColumnToContents(colFormat);
  if (grid->rowCount() > 0) grid->setCurrentCell(0, colFrimerke);
  // Called directly as well, so that the details are brought up to date even when the list is
  // empty and no row becomes current.
  FillDetails();

  // The object's default picture, when it is in the list.
  TPackageCall call(MustGetDBSession(m_services.get()), QStringLiteral("OXA_FELLES"),
                    QStringLiteral("getdefaultMediafilForEObjekt"));
  call.arg(table.TableID, db::DataType::Integer).arg(key, db::DataType::Text).returns(db::DataType::Integer).readOnly();
  call.execute();
  // A null answer becomes -1, which the test below rejects, so no search is made for it.
  const qint64 wanted = call.result().isNull() ? -1 : call.result().toLongLong();
  if (wanted > 0) {
    // indexOf gives -1 for a file that is not listed, as may happen when the list has only one
    // file for each unit.
    const int row = int(ListedMediaFiles().indexOf(wanted));
    if (row >= 0) {
      grid->setCurrentCell(row, colFrimerke);
      ShowCurrent();
    }
  }
}

// Throws when there is no current row or the row has no id, so callers must be ready for an
// exception.
void TfrmMultiImageViewer::ShowCurrent() {
  const int row = ui->grdListe->currentRow();
  const QTableWidgetItem* id = row >= 0 ? ui->grdListe->item(row, colFirstHidden) : nullptr;
  if (!id || id->text().isEmpty()) throw Exception(QStringLiteral("Ingen valgt side å vise."));
  OXA_ASSERT(m_frame != nullptr);
  m_frame->ViewObject(id->text(), {});
}

// Makes the row current before showing it, since ShowCurrent reads the current row. A row outside
// the list changes nothing and answers false.
bool TfrmMultiImageViewer::MoveTo(int row) {
  if (row < 0 || row >= ui->grdListe->rowCount()) return false;
  ui->grdListe->setCurrentCell(row, colFrimerke);
  ShowCurrent();
  return true;
}

// With no current row, currentRow() is -1 and the step leads to row 0. From the last of 3 rows it
// asks for row 3, which MoveTo refuses.
bool TfrmMultiImageViewer::NextObject() { return MoveTo(ui->grdListe->currentRow() + 1); }
bool TfrmMultiImageViewer::PreviousObject() {
  const int row = ui->grdListe->currentRow();
  // Row 0 and no current row both answer false, without wrapping round to the end.
  return row > 0 && MoveTo(row - 1);
}

// Turns the current row on its side, one line for each column with caption and value. It starts at
// colSide, so the stamp is left out, while hidden columns are included, as is the page number when
// its own column is hidden.
void TfrmMultiImageViewer::FillDetails() {
  QTableWidget* grid = ui->grdListe;
  QTableWidget* details = ui->inspDetaljer;
  // Emptied before the test of the row, so that a list without a current row shows no old details.
  details->setRowCount(0);
  const int row = grid->currentRow();
  if (row < 0) return;
  for (int c = colSide; c < grid->columnCount(); ++c) {
    const int r = details->rowCount();
    details->insertRow(r);
    details->setItem(r, 0, new QTableWidgetItem(grid->horizontalHeaderItem(c)->text()));
    details->setItem(r, 1, new QTableWidgetItem(grid->item(row, c) ? grid->item(row, c)->text() : QString()));
  }
  details->resizeColumnToContents(0);
}

// The deletion set by WA_DeleteOnClose comes after this event, so the frame still exists when it
// is told.
void TfrmMultiImageViewer::closeEvent(QCloseEvent* event) {
  TCloseAction action = TCloseAction::caFree;
  if (m_frame) m_frame->ParentWindowClosing(action);
  QMainWindow::closeEvent(event);
}

}  // namespace oxa
