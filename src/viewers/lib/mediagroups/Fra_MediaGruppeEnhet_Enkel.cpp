/*
 * Shows the photographs linked to one object of a host window, with the recordings, versions and
 * persons of the current one, and lets the user add, unlink, delete, drag and automatically upload
 * photographs. The photograph list is master of the version list, and the version list is master
 * of the recording, media object and analog photograph, so moving a row changes the tabs below. A
 * creator places the frame, initialises it once and then shows keys. Typed edits and changed links
 * wait in the session's transaction until a commit. Before a link is changed, the host must show
 * the same key as the frame.
 */
#include "Fra_MediaGruppeEnhet_Enkel.h"

#include "ui_Fra_MediaGruppeEnhet_Enkel.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "F_BildeInnlegging.h"
#include "F_CaptureOneProperties.h"
#include "F_ImageViewer.h"
#include "L1DebugWindow.h"
#include "L1PackageCall.h"
#include "L1misc.h"
#include "OXA_BasisDialogs.h"
#include "OXA_Basis.h"
#include "OXA_CaptureOne.h"
#include "OXA_Logging.h"
#include "OXA_LoggingGUI.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectListClasses.h"
#include "OXA_OraclePackage_MediaBase.h"
#include "OXA_PhotoUploading.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/DataGrid.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtGui/QImageReader>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

#include <typeinfo>

namespace oxa {

namespace {

// The photographs of the object. Title, film number and page number are the photograph's and the
// role is the link's; the view writes each where it belongs.
const char* const kPhotographsSql =
    "select t.rowid_pk, t.mediagruppe_enhets_id, oxa_felles.listebilde(t.frimerkebilde) frimerkebilde,\n"
    " t.relasjons_type, t.FILMNR_NEGATIVNR, t.tittel, t.beregnet_tittel, t.sidenr\n"
    " from oxa_felles.v_upd_mediagruppe_eksterntobj t where\n"
    "t.tabell_id_beskrivelse = :tabell_id_beskrivelse AND\n"
    "t.rad_id_beskrivelse = :rad_id_beskrivelse\n"
    "order by t.er_default desc, t.mediagruppe_enhets_id";

// The format table objects travel in between the program's windows, stamped with the process, as
// the thumbnails and the search windows take them.
const QString kTableObjectsMime = QStringLiteral("application/x-oxa-table-objects-drag");

// Starts a drag of the marked photographs when the mouse moves far enough with the button down.
class PhotographsDragFilter final : public QObject {
 public:
  // The frame is the filter's QObject parent, so Qt deletes the filter together with the frame
  // that m_frame points to.
  explicit PhotographsDragFilter(TfraMediaGruppeEnhet_Enkel* frame) : QObject(frame), m_frame(frame) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        // The press is just remembered. The filter lets it through, so the grid still marks rows
        // with it.
        auto* e = static_cast<QMouseEvent*>(event);
        m_pressed = e->button() == Qt::LeftButton;
        m_pressPos = e->position().toPoint();
        break;
      }
      case QEvent::MouseButtonRelease: m_pressed = false; break;
      case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // The button state is checked as well as m_pressed, because a release outside the viewport
        // may not reach this filter.
        if (!m_pressed || !(e->buttons() & Qt::LeftButton)) break;
        // Small movements still count as a click. With a drag distance of 10, a press at (10, 10)
        // moved to (14, 13) gives 4 + 3 = 7 and waits; at (17, 14) it gives 7 + 4 = 11 and the
        // drag starts.
        if ((e->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) break;
        // Cleared before the drag runs: one press starts at most one drag, and the release that
        // ends a drag need not come back here.
        m_pressed = false;
        QMimeData* data = nullptr;
        // An exception must not leave an event filter and pass through Qt's event loop. It is
        // reported here, and data stays null.
        try {
          data = m_frame->StartPhotographsDrag();
        } catch (const std::exception& ex) {
          ReportError(ex);
        }
        // Null means that nothing is marked or that the start failed. The move then goes on to the
        // grid as usual.
        if (!data) break;
        // The cast holds because the filter is installed on a viewport, which is a widget. The
        // drag takes ownership of the mime data in setMimeData.
        auto* drag = new QDrag(static_cast<QWidget*>(watched));
        drag->setMimeData(data);
        // Blocks until the user drops or gives up. The move is then reported as handled, so the
        // grid does not also use it for marking.
        drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        return true;
      }
      default: break;
    }
    return false;
  }

 private:
  TfraMediaGruppeEnhet_Enkel* m_frame;
  bool m_pressed = false;
  QPoint m_pressPos;
};

}  // namespace

// The controls of the tabs bound to the current recording, version and analog photograph.
class TfraMediaGruppeEnhet_Enkel::Links {
 public:
  // Must be built after the datasets, since it keeps pointers to them. Text controls and combo
  // boxes go through the field links; the three check boxes are read and written by hand in
  // loadChecks and writeCheck.
  Links(TfraMediaGruppeEnhet_Enkel* frame, Ui::TfraMediaGruppeEnhet_Enkel* ui, db::DataSet* opptak,
        db::DataSet* mediaObjekt, db::DataSet* analog)
      : opptakLinks(opptak), objektLinks(mediaObjekt), analogLinks(analog), m_analog(analog) {
    opptakLinks.link(ui->edtOpptaksdato, QStringLiteral("OPPTAKSDATO"));
    opptakLinks.link(ui->cmbOpptaksenhet, QStringLiteral("OPPTAKSENHET"));
    opptakLinks.link(ui->edtEnhetsinnstillinger, QStringLiteral("ENHETSINNSTILLINGER"));
    opptakLinks.link(ui->edtProgramvare, QStringLiteral("PROGRAMVARE"));
    objektLinks.link(ui->edtKlausul, QStringLiteral("KLAUSUL"));
    objektLinks.link(ui->edtTilstand, QStringLiteral("TILSTAND"));
    objektLinks.link(ui->edtIdISamling, QStringLiteral("ID_I_SAMLING"));
    objektLinks.link(ui->edtSamlingId, QStringLiteral("SAMLING_ID"));
    objektLinks.link(ui->edtOppbevaringsstedId, QStringLiteral("OPPBEVARINGSSTED_ID"));
    objektLinks.link(ui->edtFormat, QStringLiteral("FORMAT"));
    objektLinks.link(ui->edtOriginalKildeRef, QStringLiteral("ORIGINAL_KILDE_REF"));
    objektLinks.link(ui->edtProduktnr, QStringLiteral("PRODUKTNR"));
    objektLinks.link(ui->edtMoTittel, QStringLiteral("TITTEL"));
    analogLinks.link(ui->cmbFilmformat, QStringLiteral("FILMFORMAT"));
    analogLinks.link(ui->cmbBasemateriale, QStringLiteral("BASEMATERIALE"));
    analogLinks.link(ui->cmbBildeform, QStringLiteral("BILDEFORM"));
    analogLinks.link(ui->memLabOpplysninger, QStringLiteral("LAB_OPPLYSNINGER"));
    // The check rows store "1" and "0".
    checks = {{ui->chkFarge, QStringLiteral("FARGE")},
              {ui->chkPositiv, QStringLiteral("POSITIV")},
              {ui->chkReflekskopi, QStringLiteral("REFLEKSKOPI")}};
    // The clicked signal comes from the user and not from setChecked, so loadChecks cannot write
    // back to the dataset. The init capture copies the field name, as a structured binding cannot
    // be captured directly before C++20.
    for (const auto& [box, field] : checks) {
      QObject::connect(box, &QCheckBox::clicked, frame, [this, field = field](bool on) { writeCheck(field, on); });
    }
  }

  // Copies the current analog photograph into the boxes. A null field, "0" or any other text than
  // "1" gives an unchecked box; without a row the boxes are unchecked and disabled. It has to be
  // called when the row or its values change, because no field link does it.
  void loadChecks() {
    const bool has = m_analog->active() && !m_analog->isEmpty();
    for (const auto& [box, field] : checks) {
      // Keeps the loading from being signalled as a change.
      const QSignalBlocker block(box);
      box->setChecked(has && m_analog->fieldByName(field).asString() == QStringLiteral("1"));
      box->setEnabled(has);
    }
  }

  TOxaFieldLinks opptakLinks;
  TOxaFieldLinks objektLinks;
  TOxaFieldLinks analogLinks;
  std::vector<std::pair<QCheckBox*, QString>> checks;

 private:
  // Puts the click into the field but does not post it; the value waits with the other edits until
  // something posts them. Without an analog photograph it does nothing.
  void writeCheck(const QString& field, bool on) {
    if (!m_analog->active() || m_analog->isEmpty()) return;
    try {
      RunWithRefusalInWords([&] {
        // Edit mode is entered just from Browse. If the row is already being edited or inserted,
        // the value joins that edit.
        if (m_analog->state() == db::DataSetState::Browse) m_analog->edit();
        m_analog->fieldByName(field).setValue(on ? QStringLiteral("1") : QStringLiteral("0"));
      });
    } catch (const std::exception& e) {
      ReportError(e);
      // The box has already flipped when the write is refused, so it is set back to what the field
      // holds.
      loadChecks();
    }
  }
  // Kept beside analogLinks because the check boxes read and write the fields themselves.
  db::DataSet* m_analog;
};

// The listener refreshes the host after a file went to the object it shows. It does so from a timer;
// while the user answers a question of the host (a nested event loop), the refresh waits.
class TfraMediaGruppeEnhet_Enkel::VertForLytter final : public IOxaPhotoUploading_ExternalObjectViewer {
 public:
  // Stands between the upload listener and the real host. The questions about the current object
  // and the saving go straight through; the refresh is postponed by planlegg.
  explicit VertForLytter(TfraMediaGruppeEnhet_Enkel* frame) : m_frame(frame) {}
  void RefreshObject() override { planlegg(); }
  bool HasCurrentObject() override { return m_frame->m_vert->HasCurrentObject(); }
  void GetCurrentObjectID(QString& id) override { m_frame->m_vert->GetCurrentObjectID(id); }
  void SaveChanges() override { m_frame->m_vert->SaveChanges(); }

 private:
  // Waits for a moment without a modal dialog and then refreshes the host. With no dialog the
  // timer is 0 and fires when control is back in the event loop. With a dialog that closes after
  // 600 ms it looks at 250 and 500, plans itself again both times, and refreshes at 750.
  void planlegg() {
    QPointer<TfraMediaGruppeEnhet_Enkel> frame(m_frame);
    // The frame is the timer's context, so the timer is dropped if the frame is destroyed first.
    // The captured this stays valid as long, because the frame keeps this object once it is made.
    QTimer::singleShot(QApplication::activeModalWidget() ? 250 : 0, m_frame, [this, frame] {
      if (!frame) return;
      // Checked again on firing, since a dialog may have opened after the timer was started.
      if (QApplication::activeModalWidget()) {
        planlegg();
        return;
      }
      // No caller is left to catch an error when the timer fires, so it is reported here.
      try {
        m_frame->m_vert->RefreshObject();
      } catch (const std::exception& e) {
        ReportError(e);
      }
    });
  }
  TfraMediaGruppeEnhet_Enkel* m_frame;
};

// Builds the controls, datasets and connections, but without a database. The commands on
// photographs stay disabled until init has run, because updateActions asks for m_initialised.
TfraMediaGruppeEnhet_Enkel::TfraMediaGruppeEnhet_Enkel(QWidget* parent)
    : TOxaObjectViewerFrame(parent, QStringLiteral("fraMediaGruppeEnhet_Enkel")),
      ui(std::make_unique<Ui::TfraMediaGruppeEnhet_Enkel>()) {
  ui->setupUi(this);
  // The datasets come first, as Links binds the controls to them. Links must in turn exist before
  // a dataset changes state or is opened, since the signal handlers set up in makeDataSets use
  // m_links.
  makeDataSets();
  m_links = std::make_unique<Links>(this, ui.get(), dsetOpptak, dsetMediaObjekt, dsetAnalogtFoto);

  // The commands go through run, which reports an exception and brings the buttons up to date
  // afterwards.
  connect(ui->acLagre, &QAction::triggered, this, [this] { run([this] { Lagre(); }); });
  connect(ui->acNyttFoto, &QAction::triggered, this, [this] { run([this] { nyttFoto(); }); });
  connect(ui->acFjernKobling, &QAction::triggered, this, [this] { run([this] { fjernKobling(); }); });
  connect(ui->acSlettFoto, &QAction::triggered, this, [this] { run([this] { slettFoto(); }); });
  connect(ui->acSettDefaultFoto, &QAction::triggered, this, [this] { run([this] { settDefaultFoto(); }); });
  connect(ui->acVisMediafil, &QAction::triggered, this, [this] { run([this] { visMediafil(); }); });
  // The person controllers are made by init. Until then the four person actions do nothing.
  connect(ui->acLeggTilOpptakPerson, &QAction::triggered, this, [this] {
    run([this] {
      if (m_opptakPersoner) m_opptakPersoner->Pick(true);
    });
  });
  connect(ui->acFjernOpptakPerson, &QAction::triggered, this, [this] {
    run([this] {
      if (m_opptakPersoner) m_opptakPersoner->Remove();
    });
  });
  connect(ui->acLeggTilObjektPerson, &QAction::triggered, this, [this] {
    run([this] {
      if (m_objektPersoner) m_objektPersoner->Pick(true);
    });
  });
  connect(ui->acFjernObjektPerson, &QAction::triggered, this, [this] {
    run([this] {
      if (m_objektPersoner) m_objektPersoner->Remove();
    });
  });
  // Listens to clicked rather than toggled, so that the setChecked calls in this class do not
  // start the upload logic again.
  connect(ui->chkAutoopplasting, &QCheckBox::clicked, this,
          [this](bool on) { run([this, on] { autoopplastingKlikket(on); }); });
  connect(ui->acInstillinger, &QAction::triggered, this, [this] { run([this] { instillinger(); }); });
  connect(ui->acFremkallingsprogram, &QAction::triggered, this, [this] {
    run([this] {
      // The set-up object is made by init. This action and the log are shown just while the upload
      // is switched on, which cannot be before that.
      OXA_ASSERT(m_autoOppsett != nullptr);
      m_autoOppsett->StartFremkallingsprogram();
    });
  });
  connect(ui->acLogg, &QAction::triggered, this, [this] {
    run([this] {
      OXA_ASSERT(m_autoOppsett != nullptr);
      m_autoOppsett->GetLogging()->ShowLog();
    });
  });
  // A tool button drops the dots of an action's text; the caption keeps them.
  ui->acLogg->setIconText(ui->acLogg->text());
  // The actions work wherever the focus is in the frame, the grids included.
  for (QAction* a :
       {ui->acLagre, ui->acNyttFoto, ui->acFjernKobling, ui->acSlettFoto, ui->acSettDefaultFoto, ui->acVisMediafil})
    addAction(a);
  ui->pgcDetaljer->setCurrentWidget(ui->tabOpptaksdata);
  // The photographs get the most room, the versions the least.
  ui->splMediagruppe->setStretchFactor(0, 3);
  ui->splMediagruppe->setStretchFactor(1, 1);
  ui->splMediagruppe->setStretchFactor(2, 2);
  ui->splMediagruppe->setSizes({300, 130, 260});
  updateActions();
}

// Defined in this file because the unique_ptr members hold types, such as Links and the Ui class,
// whose full definitions are needed to delete them.
TfraMediaGruppeEnhet_Enkel::~TfraMediaGruppeEnhet_Enkel() {
  // The listener goes before the host it reports to.
  m_lytter.reset();
}

// Makes the datasets with their SQL, variables and update targets and connects their signals, but
// opens none of them. The masters are set in init, and the opening is left to ViewObject.
void TfraMediaGruppeEnhet_Enkel::makeDataSets() {
  dsetOriginalKilde = LagMediagruppeDataSet(this, QStringLiteral("dsetOriginalKilde"),
                                            QString::fromLatin1(kPhotographsSql));
  // The two variables change at different times: the table id is set once in init, the row id with
  // each key that ViewObject shows.
  dsetOriginalKilde->declareVariable(QStringLiteral("tabell_id_beskrivelse"), db::DataType::Integer);
  dsetOriginalKilde->declareVariable(QStringLiteral("rad_id_beskrivelse"), db::DataType::Integer);
  // Edits are written to the same view as the rows are read from, and the row is found by
  // ROWID_PK. Both the photograph's and the link's columns can therefore be edited in one list.
  dsetOriginalKilde->setUpdatingTable(QStringLiteral("oxa_felles.v_upd_mediagruppe_eksterntobj"));
  dsetOriginalKilde->setKeyFields(QStringLiteral("ROWID_PK"));
  // The row is read again after a post, so that columns worked out by the view, such as
  // BEREGNET_TITTEL, follow what was typed.
  dsetOriginalKilde->setRefreshAfterPost(true);

  dsetRelasjoner = LagMediagruppeDataSet(
      this, QStringLiteral("dsetRelasjoner"),
      QStringLiteral("select id, navn, kort_beskrivelse from oxa_felles.mediagruppe_relasjon t order by id"));
  dsetRelasjoner->setReadOnly(true);
  // The rows are sorted by media object and then by file, so the files of one media object stand
  // together. The list is read-only; what can be edited about a row is edited through dsetOpptak,
  // dsetMediaObjekt and dsetAnalogtFoto.
  dsetOpptak_Mediaobjekt = LagMediagruppeDataSet(
      this, QStringLiteral("dsetOpptak_Mediaobjekt"),
      QStringLiteral("select * from oxa_felles.v_opptak_media_objekt_fil where MEDIAGRUPPE_ENHETS_ID = "
                     ":MEDIAGRUPPE_ENHETS_ID order by media_objekt_id, mediafil_id"));
  dsetOpptak_Mediaobjekt->setReadOnly(true);
  dsetOpptak_Mediaobjekt->declareVariable(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"), db::DataType::Integer);

  // Holds the single recording of the current version row. Updates go to felles__opptak by
  // OPPTAKS_ID, so that column must stay in the select list.
  dsetOpptak = LagMediagruppeDataSet(this, QStringLiteral("dsetOpptak"),
                                     QStringLiteral("select o.opptaks_id, o.opptaksdato Opptaksdato, o.opptaksenhet, "
                                                    "o.Enhetsinnstillinger, o.programvare from felles__opptak o "
                                                    "where o.opptaks_id=:opptaks_ID"));
  dsetOpptak->declareVariable(QStringLiteral("opptaks_ID"), db::DataType::Integer);
  dsetOpptak->setUpdatingTable(QStringLiteral("felles__opptak"));
  dsetOpptak->setKeyFields(QStringLiteral("OPPTAKS_ID"));

  // These five come from a shared helper with the frame as owner. The persons of the recording and
  // of the media object are separate datasets with separate grids.
  const TMediagruppePersonData persons = LagMediagruppePersonData(this);
  dsetOpptakPerson = persons.opptakPerson;
  dsetMediaObjekt = persons.mediaObjekt;
  dsetMediaObjektPerson = persons.mediaObjektPerson;
  dsetMediagruppePerson = persons.mediagruppePerson;
  dsetRoller = persons.roller;

  dsetAnalogtFoto = LagMediagruppeDataSet(this, QStringLiteral("dsetAnalogtFoto"),
                                          QStringLiteral("select af.* from oxa_felles.analog_foto  af "
                                                         "where analog_foto_id=:analog_foto_id"));
  dsetAnalogtFoto->declareVariable(QStringLiteral("analog_foto_id"), db::DataType::Integer);
  dsetAnalogtFoto->setUpdatingTable(QStringLiteral("oxa_felles.analog_foto"));
  dsetAnalogtFoto->setKeyFields(QStringLiteral("ANALOG_FOTO_ID"));

  // Starting, posting or cancelling an edit, or reading new rows, can change what may be saved, so
  // the buttons follow these datasets directly and not just the commands.
  for (db::DataSet* ds :
       {dsetOriginalKilde, dsetOpptak, dsetOpptakPerson, dsetMediaObjekt, dsetMediaObjektPerson, dsetAnalogtFoto}) {
    connect(ds, &db::DataSet::stateChanged, this, [this] { updateActions(); });
    connect(ds, &db::DataSet::reset, this, [this] { updateActions(); });
  }
  // Another version row gives this dataset new content, possibly none, and the tab must appear or
  // disappear with it.
  connect(dsetAnalogtFoto, &db::DataSet::reset, this, [this] { showAnalogTab(); });
  connect(dsetAnalogtFoto, &db::DataSet::currentChanged, this, [this] { showAnalogTab(); });
  // A cancelled edit brings the old values back in the fields; the check boxes must be told so.
  connect(dsetAnalogtFoto, &db::DataSet::stateChanged, this, [this] { m_links->loadChecks(); });
}

// Runs from init and not from the constructor, because captions and visible columns depend on
// m_driftsmodus. The lookup field must be added before the grid column that names it.
void TfraMediaGruppeEnhet_Enkel::setUpGrids() {
  // Lookups of the role names; the lists open with the details.
  dsetOriginalKilde->addLookupField(QStringLiteral("RELASJONSNAVN"), QStringLiteral("RELASJONS_TYPE"), dsetRelasjoner,
                                    QStringLiteral("ID"), QStringLiteral("NAVN"));

  widgets::DataGrid* grid = ui->grdMediagrupper;
  grid->setDataSet(dsetOriginalKilde);
  grid->beginUpdate();
  // Adds one column and returns its index, which is needed afterwards to hide the id column.
  auto column = [](widgets::DataGrid* g, widgets::GridColumnKind kind, const QString& field, const QString& caption,
                   int width) {
    const int c = g->addColumn(kind, field);
    g->setColumnCaption(c, caption);
    g->setColumnWidth(c, width);
    return c;
  };
  column(grid, widgets::GridColumnKind::Graphic, QStringLiteral("FRIMERKEBILDE"), QStringLiteral("Frimerke"), 70);
  column(grid, widgets::GridColumnKind::Lookup, QStringLiteral("RELASJONSNAVN"), QStringLiteral("Relasjonstype"), 100);
  column(grid, widgets::GridColumnKind::Text, QStringLiteral("FILMNR_NEGATIVNR"), QStringLiteral("Filmnr/Negativnr"),
         110);
  column(grid, widgets::GridColumnKind::Text, QStringLiteral("TITTEL"), QStringLiteral("Tittel"), 180);
  column(grid, widgets::GridColumnKind::Text, QStringLiteral("BEREGNET_TITTEL"), QStringLiteral("Beregnet tittel"),
         180);
  column(grid, widgets::GridColumnKind::Text, QStringLiteral("SIDENR"), QStringLiteral("Sidenr"), 50);
  // The id column is present in both modes and is merely hidden outside operation mode.
  const int id = column(grid, widgets::GridColumnKind::Text, QStringLiteral("MEDIAGRUPPE_ENHETS_ID"),
                        m_driftsmodus ? QStringLiteral("Mediagruppe_enhets_id") : QStringLiteral("Id"), 90);
  grid->setColumnVisible(id, m_driftsmodus);
  grid->endUpdate();
  grid->setEditable(true);
  // Several marked rows matter for the drag, which takes them all. Unlinking, deleting and
  // choosing the default work on the current row alone.
  grid->setMultiSelect(true);
  // In an item view the mouse events arrive at the viewport, so a filter on the view itself would
  // not see them.
  grid->view()->viewport()->installEventFilter(new PhotographsDragFilter(this));
  // The stamp pictures are small; the rows are as high as they need.
  grid->view()->setIconSize(QSize(64, 48));

  grid = ui->grdMediaobjekter;
  grid->setDataSet(dsetOpptak_Mediaobjekt);
  grid->beginUpdate();
  column(grid, widgets::GridColumnKind::Text, QStringLiteral("PERSONER"), QStringLiteral("Personer"), 260);
  column(grid, widgets::GridColumnKind::Text, QStringLiteral("OPPTAKSDATO"), QStringLiteral("Opptaksdato"), 85);
  column(grid, widgets::GridColumnKind::Text, QStringLiteral("VERSJONSTYPE"), QStringLiteral("Versjonstype"), 110);
  column(grid, widgets::GridColumnKind::Text, QStringLiteral("HOYDE"), QStringLiteral("Høyde"), 50);
  column(grid, widgets::GridColumnKind::Text, QStringLiteral("BREDDE"), QStringLiteral("Bredde"), 50);
  column(grid, widgets::GridColumnKind::Text, QStringLiteral("STORRELSE"), QStringLiteral("Størrelse (bytes)"), 110);
  column(grid, widgets::GridColumnKind::Text, QStringLiteral("FILFORMAT"), QStringLiteral("Filformat"), 60);
  column(grid, widgets::GridColumnKind::Text, QStringLiteral("INNHOLDSTYPE"), QStringLiteral("Innholdstype"), 90);
  column(grid, widgets::GridColumnKind::Text, QStringLiteral("OPPTAKSENHET"), QStringLiteral("Opptaksenhet"), 120);
  grid->endUpdate();
  // A double click on a version does the same as the command for showing a media file, with the
  // same error handling.
  connect(grid->view(), &QTreeView::doubleClicked, this, [this] { run([this] { visMediafil(); }); });

  SettOppPersonGrid(ui->grdOpptakPersoner, dsetOpptakPerson);
  SettOppPersonGrid(ui->grdObjektPersoner, dsetMediaObjektPerson);
}

// For a host that shows media cards: with no collection-object table given, the card table becomes
// the main table that the links are listed for.
void TfraMediaGruppeEnhet_Enkel::InitForMediakort(std::shared_ptr<IOxaDBServices> services,
                                                  TOxaMetaData_Table* mediakortTabell,
                                                  IOxaPhotoUploading_ExternalObjectViewer* vert) {
  init(std::move(services), mediakortTabell, nullptr, vert);
}

// For a host that shows collection objects. The card table may be left out; it is then looked up
// in the stored setting and can still end up null, which init accepts because the
// collection-object table is the main one.
void TfraMediaGruppeEnhet_Enkel::InitForSamlingsobjekt(std::shared_ptr<IOxaDBServices> services,
                                                       TOxaMetaData_Table* samlingsobjektTabell,
                                                       IOxaPhotoUploading_ExternalObjectViewer* vert,
                                                       TOxaMetaData_Table* mediakortTabell) {
  OXA_ASSERT(samlingsobjektTabell != nullptr);
  OXA_ASSERT(services != nullptr);
  // The lookup must come before services is moved into init on the next line.
  if (!mediakortTabell) mediakortTabell = MediakortTabellForSamlingsobjekt(*services, samlingsobjektTabell);
  init(std::move(services), mediakortTabell, samlingsobjektTabell, vert);
}

// The shared set-up, run once. The order matters: mode and tables first, then SQL and masters,
// then grids, connection, person controllers, pick lists and upload. No photographs are read here;
// that waits for ViewObject.
void TfraMediaGruppeEnhet_Enkel::init(std::shared_ptr<IOxaDBServices> services, TOxaMetaData_Table* mediakortTabell,
                                      TOxaMetaData_Table* samlingsobjektTabell,
                                      IOxaPhotoUploading_ExternalObjectViewer* vert) {
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(vert != nullptr);
  OXA_ASSERT(mediakortTabell != nullptr || samlingsobjektTabell != nullptr);
  // A second run would add the grid columns and connections once more.
  OXA_ASSERT(!m_initialised);
  // Holding Ctrl while the frame is set up turns on operation mode. The keyboard is asked
  // directly, since the latest event Qt has handled may be older than the key press. The mode is
  // decided once, as the SQL and the columns are built from it.
  m_driftsmodus = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
  m_services = std::move(services);
  m_vert = vert;
  m_mediakortTabell = mediakortTabell;
  m_samlingsobjektTabell = samlingsobjektTabell;
  // With both tables given, the collection-object table decides which links are listed and
  // changed. The card table is then just used when pictures are added or uploaded.
  m_hovedTabell = samlingsobjektTabell ? samlingsobjektTabell : mediakortTabell;
  ui->pgcDetaljer->setCurrentWidget(ui->tabOpptaksdata);

  // Dragged photographs are described as rows of this table, so the frame refuses to start without
  // it.
  m_mediagruppeTabell = m_hovedTabell->GetMetaData()->FindTableByName(QStringLiteral("MEDIAGRUPPE_ENHET"),
                                                                      QStringLiteral("OXA_FELLES"));
  OXA_ASSERT_MSG(m_mediagruppeTabell != nullptr, QStringLiteral("Fant ikke tabellen OXA_FELLES.MEDIAGRUPPE_ENHET"));

  // The other view takes the same variable name, so the master link set below fits both queries.
  if (m_driftsmodus)
    dsetOpptak_Mediaobjekt->setSql(QStringLiteral("select * from oxa_felles.V_OPPTAK_MEDIA_FIL_Drift where "
                                                  "MEDIAGRUPPE_ENHETS_ID = :MEDIAGRUPPE_ENHETS_ID "
                                                  "order by media_objekt_id, mediafil_id"));
  dsetOriginalKilde->setVariable(QStringLiteral("tabell_id_beskrivelse"), LinkTableID());
  // From here each detail gets its key from a field of its master's current row. A new photograph
  // row changes the versions, and a new version row changes the recording, media object and analog
  // photograph.
  dsetOpptak_Mediaobjekt->setMaster(dsetOriginalKilde, {QStringLiteral("MEDIAGRUPPE_ENHETS_ID")},
                                    {QStringLiteral("MEDIAGRUPPE_ENHETS_ID")});
  dsetMediagruppePerson->setMaster(dsetOriginalKilde, {QStringLiteral("MEDIAGRUPPE_ENHETS_ID")},
                                   {QStringLiteral("MEDIAGRUPPE_ENHETS_ID")});
  dsetOpptak->setMaster(dsetOpptak_Mediaobjekt, {QStringLiteral("OPPTAKS_ID")}, {QStringLiteral("opptaks_ID")});
  dsetOpptakPerson->setMaster(dsetOpptak_Mediaobjekt, {QStringLiteral("OPPTAKS_ID")}, {QStringLiteral("OPPTAKS_ID")});
  dsetMediaObjekt->setMaster(dsetOpptak_Mediaobjekt, {QStringLiteral("MEDIA_OBJEKT_ID")},
                             {QStringLiteral("MEDIA_OBJEKT_ID")});
  // Hangs on the media object and not directly on the version list, so it follows one step later
  // in the chain.
  dsetMediaObjektPerson->setMaster(dsetMediaObjekt, {QStringLiteral("MEDIA_OBJEKT_ID")},
                                   {QStringLiteral("MEDIA_OBJEKT_ID")});
  dsetAnalogtFoto->setMaster(dsetOpptak_Mediaobjekt, {QStringLiteral("ANALOG_FOTO_ID")},
                             {QStringLiteral("analog_foto_id")});
  setUpGrids();
  // Must come after the datasets are made and before ViewObject opens the first of them.
  m_services->AssignConnectionToAll(this);
  // The two controllers differ in the dataset they fill and the key a person is stored under:
  // OPPTAKS_ID for the recording, MEDIA_OBJEKT_ID for the media object.
  m_opptakPersoner = new TOxaPersonGridDatasetAndSearchDialogController(m_services, ui->grdOpptakPersoner, this,
                                                                        QStringLiteral("NAVN"),
                                                                        QStringLiteral("PERSON_ID"), dsetOpptakPerson,
                                                                        QStringLiteral("OPPTAKS_ID"), this);
  m_objektPersoner = new TOxaPersonGridDatasetAndSearchDialogController(m_services, ui->grdObjektPersoner, this,
                                                                        QStringLiteral("NAVN"),
                                                                        QStringLiteral("PERSON_ID"),
                                                                        dsetMediaObjektPerson,
                                                                        QStringLiteral("MEDIA_OBJEKT_ID"), this);

  // The pick lists of the analog tab and of the recording unit.
  ui->cmbBasemateriale->clear();
  ui->cmbFilmformat->clear();
  ui->cmbBildeform->clear();
  ui->cmbOpptaksenhet->clear();
  QStringList items;
  // The same list is reused for the four combo boxes and is cleared between the fills, so that no
  // names carry over from one box to the next.
  m_services->FillStrings(QStringLiteral("select navn from oxa_felles.basemateriale order by navn"), items, false, 0);
  ui->cmbBasemateriale->addItems(items);
  items.clear();
  m_services->FillStrings(
      QStringLiteral("select navn from oxa_felles.filmformat where enhets_type in (1,2) order by enhets_type, navn"),
      items, false, 0);
  ui->cmbFilmformat->addItems(items);
  items.clear();
  m_services->FillStrings(QStringLiteral("select navn from oxa_felles.bildeform order by navn"), items, false, 0);
  ui->cmbBildeform->addItems(items);
  items.clear();
  m_services->FillStrings(QStringLiteral("select navn from oxa_felles.opptaksenhet order by enhets_type, navn"), items,
                          false, 0);
  ui->cmbOpptaksenhet->addItems(items);

  // The automatic upload's set-up of this host, read as stored; the upload starts switched off.
  InitOXA_CaptureOneGUI();
  InitOXA_LoggingGUI();
  // The host's class name is given as its id, so that different kinds of hosts can have different
  // upload settings.
  m_autoOppsett = CreateMediaAutoOpplasting(m_services, vertensViewerId(), mediakortTabell, samlingsobjektTabell);
  // A failure here must not stop the set-up. Its text is kept in m_autoFeil, and
  // settAutoopplasting shows it as a warning when the user switches the upload on.
  try {
    m_autoOppsett->Hent();
  } catch (const std::exception& e) {
    // The photographs are shown all the same; the upload says why it cannot run.
    m_autoFeil = QStringLiteral("Oppsettet for automatisk opplasting kunne ikke leses: ") + MediagruppeFeiltekst(e);
    DebugWindow().Print(m_autoFeil);
    m_autoOppsett->GetLogging()->LogWarning(m_autoFeil);
  }
  // A host of media cards has supplied the table itself, so it must be there. A host of collection
  // objects may have none.
  if (mediakortTabell && !samlingsobjektTabell) OXA_ASSERT(m_autoOppsett->GetMediakortTabell() != nullptr);
  settAutoopplasting(false);
  // Set after the steps that may throw, so a failed set-up leaves the frame marked as not
  // initialised and ViewObject refuses to run.
  m_initialised = true;
  // "Lagre" follows the session's work whoever commits it: the host's save, an upload, or a drop
  // on the host's thumbnail, none of which runs through this frame's own commands.
  QObject::disconnect(m_workWatch);
  m_workWatch = WatchPendingWork(*m_services, this, [this] { updateActions(); });
  updateActions();
}

// Gives the table id that the links are stored under: that of the finally represented table, which
// may differ from the main table itself. The listing and the server calls that change links both
// use it, so they speak of the same links.
int TfraMediaGruppeEnhet_Enkel::LinkTableID() const {
  OXA_ASSERT(m_hovedTabell != nullptr);
  TOxaMetaData_Table* final = m_hovedTabell->GetFinalRepresentedTable();
  OXA_ASSERT_MSG(final != nullptr, QStringLiteral("Hovedtabellen har ingen endelig representert tabell"));
  return final->TABELL_ID();
}

// Before init the frame has no services of its own, and the base class answers.
std::shared_ptr<IOxaDBServices> TfraMediaGruppeEnhet_Enkel::GetDBServices() {
  return m_services ? m_services : TOxaObjectViewerFrame::GetDBServices();
}

db::DataSet* TfraMediaGruppeEnhet_Enkel::Photographs() const { return dsetOriginalKilde; }
db::DataSet* TfraMediaGruppeEnhet_Enkel::Versions() const { return dsetOpptak_Mediaobjekt; }
widgets::DataGrid* TfraMediaGruppeEnhet_Enkel::PhotographGrid() const { return ui->grdMediagrupper; }
QAction* TfraMediaGruppeEnhet_Enkel::ActionNyttFoto() const { return ui->acNyttFoto; }
QAction* TfraMediaGruppeEnhet_Enkel::ActionLagre() const { return ui->acLagre; }
QAction* TfraMediaGruppeEnhet_Enkel::ActionSettDefaultFoto() const { return ui->acSettDefaultFoto; }
QAction* TfraMediaGruppeEnhet_Enkel::ActionFjernKobling() const { return ui->acFjernKobling; }
QAction* TfraMediaGruppeEnhet_Enkel::ActionSlettFoto() const { return ui->acSlettFoto; }
QAction* TfraMediaGruppeEnhet_Enkel::ActionVisMediafil() const { return ui->acVisMediafil; }
QCheckBox* TfraMediaGruppeEnhet_Enkel::AutoopplastingBox() const { return ui->chkAutoopplasting; }
QToolButton* TfraMediaGruppeEnhet_Enkel::AutoStatus() const { return ui->btnAutoStatus; }
QAction* TfraMediaGruppeEnhet_Enkel::ActionInstillinger() const { return ui->acInstillinger; }
QAction* TfraMediaGruppeEnhet_Enkel::ActionFremkallingsprogram() const { return ui->acFremkallingsprogram; }
QAction* TfraMediaGruppeEnhet_Enkel::ActionLogg() const { return ui->acLogg; }

// ---- Showing an object -------------------------------------------------------------------------

void TfraMediaGruppeEnhet_Enkel::VisMediaGrupper(const QString& key) {
  // Meant for hosts. Where ViewObject lets an exception out, this method turns a failed listing
  // into a text in the frame and in m_listingError, so the host can carry on.
  OXA_ASSERT_MSG(m_initialised, QStringLiteral("Init eller Create (med parametre) må kalles først."));
  try {
    ViewObject(key, nullptr);
    // An earlier error text is removed just when the new listing has succeeded. After an abort it
    // stays, as the list does.
    m_listingError.clear();
    ui->lblFeil->hide();
  } catch (const EAbort&) {
    // The user kept the pending changes: the frame stays at the object it showed.
  } catch (const std::exception& e) {
    // The host goes on; the user sees that the list is not there, and why.
    const QString text = MediagruppeFeiltekst(e);
    DebugWindow().Print(QStringLiteral("Exception i TfraMediaGruppeEnhet_Enkel.VisMediaGrupper: ") +
                        QString::fromLatin1(typeid(e).name()) + QStringLiteral(": ") + text);
    // Kept as well as shown, so that a caller can read why the listing failed.
    m_listingError = text;
    ui->lblFeil->setText(QStringLiteral("Fotografiene kunne ikke vises: ") + text);
    ui->lblFeil->show();
  }
  updateActions();
}

// Shows the photographs of one key, settling pending work first. An empty key gives an empty list;
// a key that is not a whole number raises an exception. The method may be called again with the
// same key to read the list anew, which slettFoto does.
void TfraMediaGruppeEnhet_Enkel::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) {
  OXA_ASSERT_MSG(m_initialised, QStringLiteral("Init eller Create (med parametre) må kalles først."));
  // While "17" is shown, "18" or an empty key asks about the frame's pending work first, but "17"
  // again just posts the edits. Asking there would interrupt the user in the middle of a series of
  // changes to one object.
  if (key != m_key) {
    askSaveIfPending();
  } else if (m_services) {
    // The same object again (after a link changed): what was typed stays pending with the rest.
    m_services->PostPendingEdits(this);
  }
  // An abort of the question leaves the method before this line, so the old key and the old list
  // still belong together.
  m_key = key;
  if (!dsetRoller->active()) dsetRoller->open();
  // Closed before the key changes, so that rows of the old object are not left standing if the new
  // listing fails.
  dsetOriginalKilde->close();
  // Stays null for an empty key. In SQL a comparison with null is not true, so the query returns
  // no rows. The key "4711" becomes the number 4711, while "47x" raises the exception.
  QVariant rad;
  if (!key.isEmpty()) {
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    if (!ok) throw Exception(QStringLiteral("Objektets nøkkel er ikke et heltall: ") + key);
    rad = id;
  }
  dsetOriginalKilde->setVariable(QStringLiteral("rad_id_beskrivelse"), rad);
  dsetOriginalKilde->open();
  // What the view works out, and the keys, are shown, not typed into.
  for (const char* name : {"ROWID_PK", "MEDIAGRUPPE_ENHETS_ID", "FRIMERKEBILDE", "BEREGNET_TITTEL"})
    if (db::Field* f = dsetOriginalKilde->findField(QString::fromLatin1(name))) f->setReadOnly(true);
  // The details are opened after the photographs, because their keys come from the current
  // photograph. On later calls they are already open and follow their masters.
  if (!m_detailsOpened) openDetailsOnce();
  if (!dsetOpptak_Mediaobjekt->active()) dsetOpptak_Mediaobjekt->open();
  // The boxes have no field links and are filled by hand after the reading.
  m_links->loadChecks();
  showAnalogTab();
  // Files that arrived while no object was shown belong to this one. Looked at once the host has
  // finished showing it: a transfer refreshes the host.
  if (m_lytter)
    QTimer::singleShot(0, this, [this] {
      // Asked again because the user may have switched the upload off before the timer fired.
      if (m_lytter) m_lytter->CheckDevelopedFiles();
    });
}

// The first opening of the lists that hang on the photographs. The extra columns are added here
// and must not be added twice, which is one reason for the m_detailsOpened flag.
void TfraMediaGruppeEnhet_Enkel::openDetailsOnce() {
  if (m_driftsmodus) {
    // The operation staff see the ids of the files and their names on the server.
    widgets::DataGrid* grid = ui->grdMediaobjekter;
    grid->beginUpdate();
    int c = grid->addColumn(widgets::GridColumnKind::Text, QStringLiteral("MEDIAFIL_ID"));
    grid->setColumnCaption(c, QStringLiteral("mediafil_ID"));
    c = grid->addColumn(widgets::GridColumnKind::Text, QStringLiteral("SERVER_FILNAVN"));
    grid->setColumnCaption(c, QStringLiteral("server_filnavn"));
    grid->endUpdate();
  }
  dsetRelasjoner->open();
  // Opened before the datasets in the loop, since most of them take their key from its current
  // row.
  dsetOpptak_Mediaobjekt->open();
  for (db::DataSet* ds :
       {dsetOpptak, dsetOpptakPerson, dsetMediaObjekt, dsetMediaObjektPerson, dsetMediagruppePerson, dsetAnalogtFoto})
    ds->open();
  m_detailsOpened = true;
}

// Called when the analog dataset is read again or moves, and at the end of ViewObject. A version
// without an analog photograph gives an empty dataset, and both the tab and its panel are hidden.
void TfraMediaGruppeEnhet_Enkel::showAnalogTab() {
  const int index = ui->pgcDetaljer->indexOf(ui->tabAnalogtFoto);
  const bool has = dsetAnalogtFoto->active() && !dsetAnalogtFoto->isEmpty();
  // Without an analog photograph the tab goes out of sight rather than staying as an empty title.
  ui->pgcDetaljer->setTabText(index, QStringLiteral("Analoge data"));
  ui->pgcDetaljer->setTabVisible(index, has);
  ui->pnlAnalogInspektor->setVisible(has);
  m_links->loadChecks();
}

// ---- Saving --------------------------------------------------------------------------------------

bool TfraMediaGruppeEnhet_Enkel::HasPendingChanges() { return m_services && SaveHasWork(*m_services, this); }

// Moves typed edits into the session's transaction without committing, for a host that saves for
// itself. Before init there is nothing to post.
void TfraMediaGruppeEnhet_Enkel::PostEdits() {
  if (m_services) m_services->PostPendingEdits(this);
}

// Cancels what is typed but not posted, then reads the list again. It does not roll back: work
// already posted disappears from the list only if the host has rolled its transaction back first.
void TfraMediaGruppeEnhet_Enkel::DiscardEdits() {
  if (!m_services) return;
  m_services->CancelPendingEdits(this);
  PendingWorkDiscarded();
}

// To be called after the rollback, because the list is read again at once and shows what the
// transaction holds at that moment. The details follow through their masters.
void TfraMediaGruppeEnhet_Enkel::PendingWorkDiscarded() {
  m_koblingerEndret = false;
  // The host rolled its transaction back: the list shows what the server holds again.
  if (m_initialised && dsetOriginalKilde->active()) {
    dsetOriginalKilde->close();
    dsetOriginalKilde->open();
  }
  updateActions();
}

// Posts before committing. If a post is refused, the exception leaves here before the commit, and
// m_koblingerEndret stays set. The commit covers the whole session, including what the host has
// waiting in it.
void TfraMediaGruppeEnhet_Enkel::Lagre() {
  OXA_ASSERT(m_services != nullptr);
  m_services->PostPendingEdits(this);
  m_services->Commit();
  m_koblingerEndret = false;
  updateActions();
}

void TfraMediaGruppeEnhet_Enkel::askSaveIfPending() {
  if (!m_services) return;
  // Only for what the frame holds itself: its edits, and links it changed while the transaction
  // they wait in is open. What else the host holds in that transaction (a new object it has just
  // made and now shows) is the host's to settle, and the host asks before it shows another.
  bool egne = m_koblingerEndret;
  // If it cannot be found out whether edits are pending, the answer is taken as yes: a needless
  // question costs less than lost work.
  try {
    egne = egne || m_services->HasPendingChanges(this, false);
  } catch (const std::exception&) {
    egne = true;
  }
  if (!egne) return;
  // If the user cancels, the abort passes through here, so the flag and the shown key are kept.
  // Both other answers settle the transaction, and no changed links are left waiting.
  const bool spurt = AskToSavePendingWork(FormSaveQuestion());
  m_koblingerEndret = false;
  if (spurt) updateActions();
}

// Unlike askSaveIfPending, this does not first test whether the pending work is the frame's own.
// The question is handed over as a function and is put as part of the closing.
void TfraMediaGruppeEnhet_Enkel::ParentWindowClosing(TCloseAction& action) {
  TOxaObjectViewerFrame::ParentWindowClosing(action);
  AskOnClosing(action, [this] { AskToSavePendingWork(FormSaveQuestion()); });
  updateActions();
}

// Works out the buttons from the present state and can be called at any time, also before init.
// Removing, deleting and choosing the default need a photograph in the list, saving needs pending
// work, and adding needs an object in the host.
void TfraMediaGruppeEnhet_Enkel::updateActions() {
  const bool any = m_initialised && dsetOriginalKilde->active() && !dsetOriginalKilde->isEmpty();
  ui->acSettDefaultFoto->setEnabled(any);
  ui->acFjernKobling->setEnabled(any);
  ui->acSlettFoto->setEnabled(any);
  ui->acLagre->setEnabled(HasPendingChanges());
  bool host = false;
  // This runs from dataset signals, so an error in the host must not get out. It counts as having
  // no current object.
  try {
    host = m_vert && m_vert->HasCurrentObject();
  } catch (const std::exception&) {
    host = false;
  }
  ui->acNyttFoto->setEnabled(m_initialised && host);
}

// The shell around the commands. An exception ends here instead of passing out through a Qt
// signal, and the buttons are updated after a failure too, since part of the command may have been
// carried out.
void TfraMediaGruppeEnhet_Enkel::run(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    ReportError(e);
  }
  updateActions();
}

// ---- The operations ------------------------------------------------------------------------------

TMediaServer& TfraMediaGruppeEnhet_Enkel::mediaServer() {
  // Made on first use and then kept. The upload listener is given a pointer to it, so it must not
  // be replaced while a listener lives.
  if (!m_mediaServer) m_mediaServer = std::make_unique<TMediaServer>();
  // Bound to the session each time: the host may have been given another.
  m_mediaServer->SetDBServices(m_services);
  return *m_mediaServer;
}

// Returns the id of the row the user stands on. An empty or closed list and a row without an id
// both end in the caller's text, so a command can use the result without checking it.
qint64 TfraMediaGruppeEnhet_Enkel::currentPhotograph(const QString& noneText) const {
  if (!dsetOriginalKilde->active() || dsetOriginalKilde->isEmpty()) throw Exception(noneText);
  const db::Field& id = dsetOriginalKilde->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID"));
  if (id.isNull()) throw Exception(noneText);
  return id.asInteger();
}

// Returns the host's key as a number after making sure that the host and the frame show the same
// object. With an emptyText, an empty key is an ordinary message to the user; without one it is an
// assertion failure.
qint64 TfraMediaGruppeEnhet_Enkel::checkedHostKey(const QString& emptyText) const {
  OXA_ASSERT(m_vert != nullptr);
  QString key;
  m_vert->GetCurrentObjectID(key);
  if (key.isEmpty()) {
    if (emptyText.isEmpty()) OXA_ASSERT_MSG(false, QStringLiteral("Verten viser ikke noe objekt"));
    throw Exception(emptyText);
  }
  // Without this test a command could change the link between a photograph shown here and a
  // different object that the host has moved on to.
  OXA_ASSERT_MSG(key == m_key, QStringLiteral("Verten viser et annet objekt enn fotografiene hører til"));
  bool ok = false;
  const qint64 id = key.toLongLong(&ok);
  if (!ok) throw Exception(QStringLiteral("Objektets nøkkel er ikke et heltall: ") + key);
  return id;
}

// Saves the host's object, lets the user add pictures in a dialog and then refreshes the host. The
// checks come first, so nothing is saved when the command cannot go on.
void TfraMediaGruppeEnhet_Enkel::nyttFoto() {
  OXA_ASSERT(m_vert != nullptr);
  if (!m_vert->HasCurrentObject())
    throw Exception(QStringLiteral("Du må først opprette et kort før du kan legge bilder til det."));
  QString key;
  m_vert->GetCurrentObjectID(key);
  OXA_ASSERT_MSG(key == m_key, QStringLiteral("Verten viser et annet objekt enn fotografiene hører til"));
  // The pictures are filed on the stored object: a new one is saved first.
  m_vert->SaveChanges();
  // The host's kind decides how the pictures are filed. For a collection object the card table is
  // passed along and may be null.
  if (m_samlingsobjektTabell)
    TfrmBildeInnlegging::LeggInnBilderForSamlingsobjekt(m_services, m_samlingsobjektTabell, key, window(),
                                                        m_mediakortTabell);
  else TfrmBildeInnlegging::LeggInnBilderForMediakort(m_services, m_mediakortTabell, key, window());
  // The list is not read again in this method; that is left to the host's refresh.
  m_vert->RefreshObject();
}

// Finds the photograph and the host's key before asking, so the user is not asked to confirm
// something that cannot be done.
void TfraMediaGruppeEnhet_Enkel::fjernKobling() {
  const qint64 enhet = currentPhotograph(QStringLiteral("Fant ingen gjeldende mediagruppe/foto!"));
  const qint64 rad = checkedHostKey(QString());
  if (!ConfirmYesNoCancel(
          QStringLiteral("Er du sikker på at du ønsker å fjerne dette fotografiet fra dette arkivkortet?")))
    return;
  // Goes with the next save of the window, as the user's other changes do.
  mediaServer().FJERN_MEDIAGRUPPE_FRA_EOBJEKT(double(enhet), double(LinkTableID()), double(rad));
  // The server call changes no dataset of the frame. This flag is what makes askSaveIfPending
  // aware of the removed link; without it another object could be shown with no question.
  m_koblingerEndret = true;
  m_vert->RefreshObject();
}

// No confirmation here, as nothing is removed. The list is sorted with the default photograph
// first, so the chosen one moves to the top when it is read again.
void TfraMediaGruppeEnhet_Enkel::settDefaultFoto() {
  const qint64 enhet = currentPhotograph(QStringLiteral("Fant ingen gjeldende mediagruppe/foto!"));
  const qint64 rad = checkedHostKey(QString());
  // The package calls take the ids as double, which holds whole numbers exactly up to 2^53.
  mediaServer().SET_DEF_MEDIAGRUPPE_EOBJEKT(double(enhet), double(LinkTableID()), double(rad));
  m_koblingerEndret = true;
  m_vert->RefreshObject();
}

// Removes the photograph after a question that tells what else it is linked to. Like the other
// changes to links, it waits in the transaction and sets m_koblingerEndret.
void TfraMediaGruppeEnhet_Enkel::slettFoto() {
  const qint64 enhet = currentPhotograph(QStringLiteral("Kan ikke fjerne foto, marker først et foto å fjerne."));
  const qint64 rad = checkedHostKey(QStringLiteral("Kan ikke fjerne noe foto, har ikke noe gjeldende kort."));
  // What else holds the photograph: the server removes the photograph itself only when nothing else
  // does, so the user hears beforehand what stays.
  const QStringList links = MediagruppeAndreKoblinger(*m_services, enhet, LinkTableID(), rad);
  QString question = QStringLiteral("Er du HELT sikker på at du ønsker å slette dette fotografiet fra databasen?");
  if (!links.isEmpty())
    question += QStringLiteral("\n\nFotografiet er også koblet til: ") + links.join(QStringLiteral(", ")) +
                QStringLiteral(".\nDet fjernes derfor bare fra dette kortet, og blir liggende i databasen for de "
                               "andre.");
  bool yes = false;
  // Cancelling the question arrives as an abort. It is caught here and ends the command quietly,
  // just as "Nei" does.
  try {
    yes = ConfirmYesNoCancel(question);
  } catch (const EAbort&) {
    return;
  }
  if (!yes) return;
  {
    // The wait indication lasts as long as this variable. The block ends it before the list is
    // read again and the host is refreshed.
    auto wait = TOxaWaitManager::CreateWait();
    mediaServer().SLETT_MEDIAGRUPPE(double(enhet), double(LinkTableID()), double(rad));
    m_koblingerEndret = true;
  }
  // The key is the one already shown, so ViewObject asks no question; it posts and reads the list
  // again without the deleted row.
  ViewObject(m_key, nullptr);
  m_vert->RefreshObject();
}

// Opens the file of the current version row. An empty list gives the user a message, while a row
// without a file id is passed over in silence.
void TfraMediaGruppeEnhet_Enkel::visMediafil() {
  if (!dsetOpptak_Mediaobjekt->active() || dsetOpptak_Mediaobjekt->isEmpty())
    throw Exception(QStringLiteral("Ingen rad å vise."));
  const db::Field& id = dsetOpptak_Mediaobjekt->fieldByName(QStringLiteral("MEDIAFIL_ID"));
  if (id.isNull()) return;
  TfrmImageViewer::VisMediafil(m_services, id.asInteger());
}

// ---- The automatic upload ------------------------------------------------------------------------

QString TfraMediaGruppeEnhet_Enkel::vertensViewerId() const {
  // Finds a class name for the host, trying three ways in turn: the control of an object viewer,
  // the host as a QObject, and last the C++ type name, whose form depends on the compiler.
  OXA_ASSERT(m_vert != nullptr);
  QString name;
  if (auto* viewer = dynamic_cast<IOXAObjectViewer*>(m_vert); viewer && viewer->GetControl())
    name = QString::fromLatin1(viewer->GetControl()->metaObject()->className());
  else if (auto* object = dynamic_cast<QObject*>(m_vert)) name = QString::fromLatin1(object->metaObject()->className());
  else name = QString::fromLatin1(typeid(*m_vert).name());
  // Cuts off the namespaces: in "oxa::TfrmKort" the last "::" is at 3, and the text from 5 is
  // "TfrmKort". A name without "::" is returned whole.
  const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
  return colons >= 0 ? name.mid(colons + 2) : name;
}

// Ctrl matters just for a click that switches the upload on. If it is already on, the click
// switches it off with or without Ctrl.
void TfraMediaGruppeEnhet_Enkel::autoopplastingKlikket(bool on) {
  if (on && QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier)) {
    // Ctrl+click: the settings, and the upload stays off.
    {
      // The click has already checked the box. It is cleared without signals, and m_autoPaa still
      // says off.
      const QSignalBlocker block(ui->chkAutoopplasting);
      ui->chkAutoopplasting->setChecked(false);
    }
    OXA_ASSERT(m_autoOppsett != nullptr);
    m_autoOppsett->RedigerOppsett(window());
    return;
  }
  settAutoopplasting(on);
}

// Switches the upload on or off and builds the listener anew each time, so it also serves to
// restart it after new settings. If the upload cannot run, the box stays checked, a warning icon
// gives the reason in its tooltip, and there is no listener.
void TfraMediaGruppeEnhet_Enkel::settAutoopplasting(bool on) {
  // Remembers what the user asked for, even if the upload turns out not to be able to run.
  // instillinger uses it to try again.
  m_autoPaa = on;
  {
    const QSignalBlocker block(ui->chkAutoopplasting);
    ui->chkAutoopplasting->setChecked(on);
  }
  for (QAction* a : {ui->acInstillinger, ui->acFremkallingsprogram, ui->acLogg}) a->setVisible(on);
  ui->tbLogg->setVisible(on);
  ui->btnAutoStatus->setVisible(on);
  // The old listener goes before a new one is made, so two are not at work at the same time.
  m_lytter.reset();
  if (!on) return;
  QString melding = m_autoFeil;
  // If the stored settings could not be read, KanAutoOpplaste is not called, and melding keeps the
  // reading error. Otherwise KanAutoOpplaste can fill in its own reason.
  const bool klar = m_autoFeil.isEmpty() && m_autoOppsett->KanAutoOpplaste(melding);
  if (!klar) {
    ui->btnAutoStatus->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    ui->btnAutoStatus->setToolTip(melding);
    return;
  }
  ui->btnAutoStatus->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  ui->btnAutoStatus->setToolTip(QString());
  // Made once and kept when the listener goes, because a timer started by planlegg may still refer
  // to it.
  if (!m_vertForLytter) m_vertForLytter = std::make_unique<VertForLytter>(this);
  // The listener borrows both pointers, so the adapter and the media server must outlive it.
  m_lytter = m_autoOppsett->LagKatalogLytter(m_vertForLytter.get(), false, &mediaServer());
  auto* signaler = qobject_cast<TOxaAutoOpplastingSignaler*>(m_lytter->Signaler());
  OXA_ASSERT(signaler != nullptr);
  // The photographer sees which object each file went to, without opening the log.
  connect(signaler, &TOxaAutoOpplastingSignaler::Overfort, this, [this](const QString& fil, const QString& objektId) {
    // Sets the icon back as well, since an earlier file may have left the warning there.
    ui->btnAutoStatus->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    // The two texts are put in with one arg call. A file name that itself contains "%2" is
    // therefore not taken for the place of the object id.
    ui->btnAutoStatus->setToolTip(QStringLiteral("Sist overført: %1 til objekt %2").arg(fil, objektId));
  });
  connect(signaler, &TOxaAutoOpplastingSignaler::Feilet, this, [this](const QString& fil, const QString& feil) {
    ui->btnAutoStatus->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    ui->btnAutoStatus->setToolTip(QStringLiteral("Ikke overført: %1: %2").arg(fil, feil));
  });
  // Takes files that were already waiting when the upload was switched on. It comes after the
  // connections, so their results reach the status button too.
  m_lytter->CheckDevelopedFiles();
}

void TfraMediaGruppeEnhet_Enkel::instillinger() {
  OXA_ASSERT(m_autoOppsett != nullptr);
  // False means that there is nothing new to apply, and a running listener is left alone.
  if (!m_autoOppsett->RedigerOppsett(window())) return;
  // The listener took the old settings over: a new one with the new.
  settAutoopplasting(m_autoPaa);
}

// Lets the user pick one picture file. The filter is built from the formats this Qt installation
// can read: with png and jpg it becomes "Bildefiler (*.png *.jpg)". The result is empty if the
// user cancels.
QString TfraMediaGruppeEnhet_Enkel::VelgBildefil() {
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats())
    patterns << QStringLiteral("*.") + QString::fromLatin1(format);
  return QFileDialog::getOpenFileName(this, QString(), QString(),
                                      QStringLiteral("Bildefiler (") + patterns.join(QLatin1Char(' ')) +
                                          QLatin1Char(')'));
}

// Builds the data for a drag of the marked photographs, or returns null if there is nothing to
// drag. The caller owns the result; the drag filter hands it on to QDrag.
QMimeData* TfraMediaGruppeEnhet_Enkel::StartPhotographsDrag() {
  if (!m_initialised || !dsetOriginalKilde->active()) return nullptr;
  // These are record numbers, not ids. The ids are read by record number below, so the current row
  // does not have to be moved.
  const QList<int> marked = ui->grdMediagrupper->selectedRecords();
  if (marked.isEmpty()) return nullptr;
  auto* object = new TOxaTableObjectsDragObject(this, m_mediagruppeTabell);
  const int field = dsetOriginalKilde->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).index();
  for (int record : marked) object->GetObjectIDs()->append(dsetOriginalKilde->valueAt(record, field).toString());
  auto* data = new QMimeData;
  data->setData(kTableObjectsMime, QByteArray::number(QCoreApplication::applicationPid()));
  // The ids also travel as plain text: the photographs 12 and 15 give "12,15".
  data->setText(object->GetObjectIDs()->join(QLatin1Char(',')));
  return data;
}

// Looks up the person universe of the photograph the user stands on, anew at each call, since
// another row may give another answer. Without a photograph it raises an exception.
QVariant TfraMediaGruppeEnhet_Enkel::GetPersonuniversFormgruppe() {
  if (!dsetOriginalKilde->active() || dsetOriginalKilde->isEmpty())
    throw Exception(QStringLiteral("Må ha mediagruppe for denne operasjonen"));
  const qint64 enhet = currentPhotograph(QStringLiteral("Må ha mediagruppe for denne operasjonen"));
  TMediaBase mediaBase;
  mediaBase.SetDBServices(m_services);
  return mediaBase.GET_PERSONUNIVERSFORMGRUPPE(int(enhet));
}

// ---- The media-card table of a collection-object host --------------------------------------------

QString MediakortTabellInnstilling(TOxaMetaData_Table* samlingsobjektTabell) {
  // Builds the setting's name from the table's full name in upper case. "Felles.Gjenstand" gives
  // "Mediakorttabell.FELLES.GJENSTAND", however the model writes the name.
  OXA_ASSERT(samlingsobjektTabell != nullptr);
  return QStringLiteral("Mediakorttabell.") + samlingsobjektTabell->GetFullName().toUpper();
}

// Reads which media-card table belongs to a collection-object table. Null is an ordinary answer
// and means that the setting could not be read, is empty or names a table the model does not have.
// The first and last of these are printed in the debug window.
TOxaMetaData_Table* MediakortTabellForSamlingsobjekt(IOxaDBServices& services,
                                                     TOxaMetaData_Table* samlingsobjektTabell) {
  const QString innstilling = MediakortTabellInnstilling(samlingsobjektTabell);
  QString navn;
  try {
    TPackageCall call(MustGetDBSession(&services), QStringLiteral("PK_REGISTER"), QStringLiteral("READASSTRING"));
    call.in(QStringLiteral("P_NAVN"), innstilling, db::DataType::Text).returns(db::DataType::Text).readOnly();
    // Trimmed so that a value of blanks counts as not set.
    navn = call.execute().result().toString().trimmed();
  } catch (const std::exception& e) {
    // The "Velg" dialog then starts on its first row.
    DebugWindow().Print(
        QStringLiteral("Innstillingen %1 kunne ikke leses: %2").arg(innstilling, MediagruppeFeiltekst(e)));
    return nullptr;
  }
  if (navn.isEmpty()) return nullptr;
  // The value may be written with or without an owner. "OXA_X.KORT" has its dot at 5 and is split
  // into the owner "OXA_X" and the table "KORT"; plain "KORT" gives -1 and is looked up with an
  // empty owner.
  const qsizetype dot = navn.indexOf(u'.');
  TOxaMetaData_Table* tabell = samlingsobjektTabell->GetMetaData()->FindTableByName(dot < 0 ? navn : navn.mid(dot + 1),
                                                                                    dot < 0 ? QString()
                                                                                            : navn.left(dot));
  if (!tabell)
    DebugWindow().Print(
        QStringLiteral("Innstillingen %1 nevner tabellen %2, som modellen ikke har").arg(innstilling, navn));
  return tabell;
}

// ---- Making the frame in a host ------------------------------------------------------------------

namespace {

// Puts a new frame into the host's panel, which becomes its parent and so its owner. A layout the
// panel already has is used as it is; otherwise one without margins is made, so that the frame
// fills the panel.
TfraMediaGruppeEnhet_Enkel* placeIn(QWidget* panel) {
  OXA_ASSERT(panel != nullptr);
  auto* frame = new TfraMediaGruppeEnhet_Enkel(panel);
  if (!panel->layout()) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  panel->layout()->addWidget(frame);
  return frame;
}

}  // namespace

// Creates and initialises a frame in one step for a host of collection objects. The caller gets a
// frame that is ready to show keys, owned by the panel, or an exception and no frame.
TfraMediaGruppeEnhet_Enkel* LagMediaGruppeEnhetForSamlingsobjekt(QWidget* panel,
                                                                 std::shared_ptr<IOxaDBServices> services,
                                                                 TOxaMetaData_Table* samlingsobjektTabell,
                                                                 IOxaPhotoUploading_ExternalObjectViewer* vert,
                                                                 TOxaMetaData_Table* mediakortTabell) {
  TfraMediaGruppeEnhet_Enkel* frame = placeIn(panel);
  try {
    frame->InitForSamlingsobjekt(std::move(services), samlingsobjektTabell, vert, mediakortTabell);
  } catch (...) {
    // Without this a half-initialised frame would remain visible in the panel. Deleting the frame
    // also takes it out of the layout, and the error goes on to the caller.
    delete frame;
    throw;
  }
  return frame;
}

// The same for a host of media cards, with the same ownership and the same behaviour on failure.
TfraMediaGruppeEnhet_Enkel* LagMediaGruppeEnhetForMediakort(QWidget* panel, std::shared_ptr<IOxaDBServices> services,
                                                            TOxaMetaData_Table* mediakortTabell,
                                                            IOxaPhotoUploading_ExternalObjectViewer* vert) {
  TfraMediaGruppeEnhet_Enkel* frame = placeIn(panel);
  try {
    frame->InitForMediakort(std::move(services), mediakortTabell, vert);
  } catch (...) {
    delete frame;
    throw;
  }
  return frame;
}

}  // namespace oxa
