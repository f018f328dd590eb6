/*
 * Shows one work of art in a form and lets the user edit, create, delete and copy into it, for an
 * art collection or a historical one as the variant says. The constructor builds the form and its
 * commands, InitForTable defines the data sets and ties them to the controls, and
 * ConnectToDatabase adds what needs a session; a work can be shown after that. ViewObject then
 * reads a work by its key through readWork, and loadControls and UpdateActions carry the result to
 * the screen. Edits go from the controls into the shared data sets, where they stay pending until
 * saved or dropped.
 */
#include "OXAV_Kunstverk.h"

#include "Fra_MediaGruppeEnhet_Enkel.h"

#include "ui_OXAV_Kunstverk.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "F_KunsthistoriePerson.h"
#include "F_Kopieringsoppsett.h"
#include "L1SqlNames.h"
#include "L1basis.h"
#include "L1misc.h"
#include "MediaGruppeFelles.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_SearchDialog.h"
#include "U_Package_Kunstsamling.h"
#include "db/DataSet.h"
#include "db/Query.h"
#include "widgets/DataNavigator.h"
#include "widgets/PlainCellDelegate.h"
#include "widgets/DataSetModel.h"

#include <QtCore/QDate>
#include <QtGui/QKeyEvent>
#include <QtCore/QTimer>
#include <QtGui/QTextCursor>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTableView>

namespace oxa {

namespace {

// Ctrl+Del in a lookup box clears the field.
class ClearOnCtrlDel : public QObject {
 public:
  ClearOnCtrlDel(QObject* parent, std::function<void()> clear) : QObject(parent), m_clear(std::move(clear)) {}
  // Returning true keeps the key press from the combo box, so it can't act on it as well. The
  // modifiers must equal Ctrl exactly: Ctrl+Shift+Del goes on to the box as usual, and so does
  // Ctrl+Del on the numeric keypad, which carries a keypad modifier too.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
        m_clear();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> m_clear;
};

}  // namespace

// No data set exists yet at this point, so nothing here may touch one. Handlers connected here
// that need the data or the copy set-ups look them up when they run, not when they are connected.
TOxavKunstverk::TOxavKunstverk(QWidget* parent, const QString& designName, Variant variant)
    : TframeVerkFelles(parent, designName), ui(std::make_unique<Ui::TOxavKunstverk>()), m_variant(variant) {
  auto* form = new QWidget(ClientPanel());
  ui->setupUi(form);
  // The tool bar and the copy set-ups stand beside the thumbnail.
  placeForm(form, ui->pnlVerktoy);
  ui->pgcSider->setCurrentIndex(0);
  ui->btnRedigerKopieringsoppsett->setDefaultAction(ui->acRedigerKopieringsoppsett);
  ui->btnKopierFraOppsett->setDefaultAction(ui->acKopierFraOppsett);
  // "..." says nothing beside a combo box; the editor's button shows a set-up's picture and its hint.
  ui->acRedigerKopieringsoppsett->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  ui->btnRedigerKopieringsoppsett->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ui->btnKopierFraOppsett->setToolButtonStyle(Qt::ToolButtonTextOnly);
  setMinimumWidth(730);

  setUpWorkActions({ui->acNyttVerk, ui->acLagre, ui->acRefresh, ui->acSlettVerk, ui->acKopierFraOppsett,
                    ui->acRedigerKopieringsoppsett},
                   ui->acNyttVerk, ui->acLagre, ui->acRefresh, ui->acSlettVerk);
  // F5 goes to one action in each variant: delete in the historical collection, refresh in the
  // other. Qt triggers neither of two enabled actions that share a key in the same window, so a
  // further action can't take F5 beside the one chosen here.
  if (m_variant.historical) ui->acSlettVerk->setShortcut(QKeySequence(Qt::Key_F5));
  else ui->acRefresh->setShortcut(QKeySequence(Qt::Key_F5));
  connect(ui->acKopierFraOppsett, &QAction::triggered, this, [this] { runCommand([this] { KopierFraOppsett(); }); });
  connect(ui->acRedigerKopieringsoppsett, &QAction::triggered, this, [this] {
    runCommand([this] {
      // UpdateActions keeps this action disabled while there is no CopySetup, so the assertion
      // states what the enabled button already implies.
      OXA_ASSERT(CopySetup != nullptr);
      CopySetup->EditSetups();
    });
  });
  if (!m_variant.historical) {
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
      QMenu menu(this);
      menu.addAction(ui->acNyttVerk);
      menu.addAction(ui->acLagre);
      menu.addAction(ui->acRefresh);
      menu.exec(mapToGlobal(at));
    });
  }
  // The years of the historical collection are the artists'; the room is the art collection's.
  ui->lblAarstall->setVisible(!m_variant.historical);
  ui->edtAarstall->setVisible(!m_variant.historical);
  ui->lblAarstallTil->setVisible(!m_variant.historical);
  ui->edtAarstallTil->setVisible(!m_variant.historical);
  ui->lblRomNr->setVisible(!m_variant.historical);
  ui->edtRomNr->setVisible(!m_variant.historical);
  // The art collection's "Datering" is a memo with a hint; the historical one's has a label.
  if (!m_variant.historical) ui->lblDatering->setText(QString());
  // Eleven optional characters.
  ui->edtRegNr->setMaxLength(11);
}

// Defined here, where the generated form class is complete; the unique pointer to it can't be
// destroyed where that class is merely declared.
TOxavKunstverk::~TOxavKunstverk() = default;

QAction* TOxavKunstverk::ActionNyttVerk() const { return ui->acNyttVerk; }
QAction* TOxavKunstverk::ActionLagre() const { return ui->acLagre; }
QAction* TOxavKunstverk::ActionRefresh() const { return ui->acRefresh; }
QAction* TOxavKunstverk::ActionSlettVerk() const { return ui->acSlettVerk; }
QAction* TOxavKunstverk::ActionKopierFraOppsett() const { return ui->acKopierFraOppsett; }

// The order matters: the schema is read before any SQL is built with it, the work and
// classification sets exist before the details that name them as master, and the lookups exist
// before the combo boxes bound to them. The grids, navigators and person search come last because
// they take the finished data sets. The rows of a work are read later, by readWork.
void TOxavKunstverk::InitForTable(TOXA_MetaController* metaController, int tableID) {
  TframeVerkFelles::InitForTable(metaController, tableID);
  const QString s = readSchema();
  makeWorkSets(QStringLiteral("verk"));

  // The artists belong to the work, not to one classification: the master is the classification
  // set, but the rows are matched on its VERKSIDENT. The iconography and material rows below are
  // matched on KLASSIFIKASJONS_IDENT instead, so they change with the classification. The schema
  // text ends in its dot, so with "abc." the placeholder gives "abc.VERK_PERSON".
  dsetKlassifikasjonsPersonForFoto =
      detail(QStringLiteral("dsetKlassifikasjonsPersonForFoto"),
             QStringLiteral(
                 "SELECT VERK_PERSON.VERK_PERSON_ID::text ROWID, VERK_PERSON.VERK_PERSON_ID, VERK_PERSON.VERKSIDENT, "
                 "person.navn, verk_person.person_id, verk_person.aarstall, verk_person.aarstall_til, "
                 "verk_person.kommentar FROM %1VERK_PERSON VERK_PERSON JOIN %1PERSON PERSON "
                 "ON VERK_PERSON.person_id=PERSON.person_id WHERE VERK_PERSON.verksident=:verksident "
                 "ORDER BY VERK_PERSON.VERK_PERSON_ID")
                 .arg(s),
             QStringLiteral("verk_person"), QStringLiteral("VERK_PERSON_ID"), dsetKlassifikasjon,
             QStringLiteral("VERKSIDENT"), QStringLiteral("verksident"));
  dsetKlassIkonografi =
      detail(QStringLiteral("dsetKlassIkonografi"),
             QStringLiteral("SELECT ki.klass_ikonografi_id::text rowid, ki.* FROM %1v_klassifikasjon_ikonografi ki "
                            "where klassifikasjons_id=:klassifikasjons_id order by klass_ikonografi_id")
                 .arg(s),
             QStringLiteral("v_klassifikasjon_ikonografi"), QStringLiteral("KLASS_IKONOGRAFI_ID"), dsetKlassifikasjon,
             QStringLiteral("KLASSIFIKASJONS_IDENT"), QStringLiteral("klassifikasjons_id"));
  dsetKlassMateriale = detail(QStringLiteral("dsetKlassMateriale"),
                              QStringLiteral(
                                  "SELECT km.klass_materiale_id::text rowid, km.* FROM %1v_klassifikasjon_materiale km "
                                  "where klassifikasjons_id=:klassifikasjons_id order by klass_materiale_id")
                                  .arg(s),
                              QStringLiteral("v_klassifikasjon_materiale"), QStringLiteral("KLASS_MATERIALE_ID"),
                              dsetKlassifikasjon, QStringLiteral("KLASSIFIKASJONS_IDENT"),
                              QStringLiteral("klassifikasjons_id"));

  // The code is put in brackets after the type: type "Maleri" with code "OM" reads "Maleri (OM)".
  // With a null code the whole bracket expression becomes null and coalesce turns it into an empty
  // text, leaving "Maleri" without empty brackets. The %1 is left in place here because lookupSet
  // fills in the schema.
  db::DataSet* types =
      lookupSet(QStringLiteral("dsetKunstverkType"),
                QStringLiteral("SELECT kunstverk_type_id, kunstverk_type || coalesce(' (' || teknikk_kode || ')', '') "
                               "kunstverk_type FROM %1kunstverk_type order by kunstverk_type"));
  db::DataSet* genres = lookupSet(QStringLiteral("dsetSjanger"),
                                  QStringLiteral("SELECT * from %1sjanger order by sjanger_navn"));
  lookUpIconographyAndMaterials();
  db::DataSet* provenance = lookupSet(QStringLiteral("dsetProvenienstype"),
                                      QStringLiteral("SELECT * FROM %1provenienstype order by provenienstype"));
  db::DataSet* conditions = lookupSet(QStringLiteral("dsetTilstand"),
                                      QStringLiteral("SELECT * FROM %1tilstand order by tilstandstype"));
  // Each variant reads its places from its own table, but both name the shown text "tekst", so a
  // single binding below serves both. Just the key column differs; the chosen key is stored in the
  // classification's OPPBEVARINGSSTED_ID either way.
  db::DataSet* places =
      m_variant.historical
          ? lookupSet(QStringLiteral("dsetSted"),
                      QStringLiteral("SELECT sted_id, lokalitet tekst FROM %1sted order by lokalitet"))
          : lookupSet(QStringLiteral("dsetOppbevaringssted"),
                      QStringLiteral("SELECT oppbevaringssted_id, Bygning || coalesce(' rom ' || rom, '') tekst "
                                     "FROM %1oppbevaringssted order by bygning, rom, adresse"));
  lookupSet(QStringLiteral("dsetSamling"), QStringLiteral("SELECT * FROM %1samling order by samling"));
  lookupSet(QStringLiteral("dsetSkole"), QStringLiteral("SELECT * FROM %1skole order by navn"));

  bindClearableLookup(ui->cboKunstverkType, types, QStringLiteral("KUNSTVERK_TYPE_ID"),
                      QStringLiteral("KUNSTVERK_TYPE"), QStringLiteral("KUNSTVERK_TYPE_ID"));
  bindClearableLookup(ui->cboSjanger, genres, QStringLiteral("SJANGER_ID"), QStringLiteral("SJANGER_NAVN"),
                      QStringLiteral("SJANGER_ID"));
  bindClearableLookup(ui->cboProvenienstype, provenance, QStringLiteral("PROVENIENSTYPE_ID"),
                      QStringLiteral("PROVENIENSTYPE"), QStringLiteral("PROVENIENSTYPE_ID"));
  bindClearableLookup(ui->cboTilstand, conditions, QStringLiteral("TILSTAND_ID"), QStringLiteral("TILSTANDSTYPE"),
                      QStringLiteral("TILSTAND_ID"));
  bindClearableLookup(ui->cboOppbevaringssted, places,
                      m_variant.historical ? QStringLiteral("STED_ID") : QStringLiteral("OPPBEVARINGSSTED_ID"),
                      QStringLiteral("TEKST"), QStringLiteral("OPPBEVARINGSSTED_ID"));

  m_verkLinks = new TOxaFieldLinks(dsetVerk, this);
  m_verkLinks->link(ui->edtRegNr, QStringLiteral("REGNR"));
  m_verkLinks->link(ui->edtRegistrertAv, QStringLiteral("REGISTRERT_AV"));
  m_verkLinks->link(ui->dteRegistrertDato, QStringLiteral("REGISTRERT_DATO"));
  m_klassLinks = new TOxaFieldLinks(dsetKlassifikasjon, this);
  // Each control here must be a QLineEdit or a QPlainTextEdit. The loop below tests for the first
  // and casts everything else to the second without a check, so another kind of widget in this
  // table would be undefined behaviour.
  const std::pair<QWidget*, const char*> fields[] = {{ui->memTittel, "TITTEL"},
                                                     {ui->edtSignaturInfo, "SIGNATUR_INFO"},
                                                     {ui->memKunstverkTypeInfo, "KUNSTVERK_TYPE_INFO"},
                                                     {ui->edtAarstall, "AARSTALL"},
                                                     {ui->edtAarstallTil, "AARSTALL_TIL"},
                                                     {ui->memDatering, "DATERING"},
                                                     {ui->memMotiv, "MOTIV"},
                                                     {ui->memMaterialeTeknikkInfo, "MATERIALE_TEKNIKK_INFO"},
                                                     {ui->edtRomNr, "ROMNR"},
                                                     {ui->memOppbevaringsstedInfo, "OPPBEVARINGSSTED_INFO"},
                                                     {ui->memProveniensInfo, "PROVENIENS_INFO"},
                                                     {ui->memIkonografiInfo, "IKONOGRAFI_INFO"},
                                                     {ui->memMaalInfo, "MAAL_INFO"},
                                                     {ui->edtMedRammeH, "MAAL_H_MED_RAMME"},
                                                     {ui->edtMedRammeB, "MAAL_B_MED_RAMME"},
                                                     {ui->edtMedRammeD, "MAAL_D_MED_RAMME"},
                                                     {ui->edtUtenRammeH, "MAAL_H_UTEN_RAMME"},
                                                     {ui->edtUtenRammeB, "MAAL_B_UTEN_RAMME"},
                                                     {ui->edtUtenRammeD, "MAAL_D_UTEN_RAMME"},
                                                     {ui->edtLysmaalH, "LYSMAAL_H"},
                                                     {ui->edtLysmaalB, "LYSMAAL_B"},
                                                     {ui->edtGammeltRegNr, "GAMMELT_REGNR"},
                                                     {ui->memHistorikk, "HISTORIKK"},
                                                     {ui->memTilstand, "TILSTAND"}};
  for (const auto& [control, field] : fields) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) m_klassLinks->link(edit, QLatin1String(field));
    else {
      auto* memo = static_cast<QPlainTextEdit*>(control);
      // Remembered with its field name so that limitMemoLengths can look up the length once the
      // model is at hand. Line edits aren't remembered, so they get no limit that way.
      m_memoFields.emplace_back(memo, QLatin1String(field));
      // Text beyond the field's length in the model is cut off as it is typed.
      connect(memo, &QPlainTextEdit::textChanged, this, [memo] {
        // The property is missing until limitMemoLengths sets it and then reads as 0, which means
        // no limit. With a limit of 10, a text of 12 characters is replaced by its first 10.
        // Setting the text fires textChanged again, but the nested call finds 10 characters, not
        // more than 10, and stops. Characters are lost from the end even when the typing was in
        // the middle, and the cursor is moved to the end.
        const int limit = memo->property("oxaMaxLength").toInt();
        if (limit > 0 && memo->toPlainText().size() > limit) {
          const QString cut = memo->toPlainText().left(limit);
          memo->setPlainText(cut);
          QTextCursor cursor = memo->textCursor();
          cursor.movePosition(QTextCursor::End);
          memo->setTextCursor(cursor);
        }
      });
      m_klassLinks->link(memo, QLatin1String(field));
    }
  }

  // "Ferdig": checked on a work without a date dates it today.
  connect(ui->chkFerdig, &QCheckBox::clicked, this, [this](bool checked) {
    if (m_loading) return;
    runCommand([&] {
      RunWithRefusalInWords([&] {
        // The row must be in edit state before a field is set. Both fields change in the same
        // edit, so the mark and its date are posted or dropped together.
        dsetVerk->edit();
        dsetVerk->fieldByName(QStringLiteral("REGISTRERT"))
            .setValue(checked ? QStringLiteral("1") : QStringLiteral("0"));
        // A date already there is kept, so marking an older work as finished doesn't move it to
        // today. Removing the mark leaves the date alone as well. A new date is stored with the
        // time 00:00.
        if (checked && dsetVerk->fieldByName(QStringLiteral("REGISTRERT_DATO")).isNull())
          dsetVerk->fieldByName(QStringLiteral("REGISTRERT_DATO"))
              .setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
      });
    });
    // Loaded again from the data set so that a date filled in just now appears in its field, and
    // the check box shows what the data set really holds.
    loadControls();
  });
  // "Signert" in three states: "1", "0" and empty.
  connect(ui->chkSignert, &QCheckBox::stateChanged, this, [this](int state) {
    // Unlike clicked, stateChanged is also emitted when code sets the state. Without this test,
    // loading a work could put its classification into edit state and make it look changed by the
    // user.
    if (m_loading) return;
    runCommand([&] {
      RunWithRefusalInWords([&] {
        dsetKlassifikasjon->edit();
        dsetKlassifikasjon->fieldByName(QStringLiteral("SIGNERT"))
            .setValue(state == Qt::Checked     ? QVariant(QStringLiteral("1"))
                      : state == Qt::Unchecked ? QVariant(QStringLiteral("0"))
                                               : QVariant());
      });
    });
  });
  // Typing the initials gives capitals.
  connect(ui->edtRegistrertAv, &QLineEdit::textEdited, this, [this](const QString& text) {
    // Typing "ab" leaves "AB" in the field. setText moves the cursor to the end, so its position
    // is put back; otherwise a letter typed in the middle would throw the user to the end of the
    // text.
    if (text != text.toUpper()) {
      const int at = ui->edtRegistrertAv->cursorPosition();
      ui->edtRegistrertAv->setText(text.toUpper());
      ui->edtRegistrertAv->setCursorPosition(at);
      // setText doesn't emit textEdited, so the signal is sent by hand to give its listeners the
      // capitals. This handler is then called a second time, with a text equal to its own upper
      // case, and does nothing.
      Q_EMIT ui->edtRegistrertAv->textEdited(text.toUpper());
    }
  });

  // Keys and ids are hidden, the rest get the form's captions.
  static const std::vector<std::pair<const char*, const char*>> captions = {{"NAVN", "Navn"},
                                                                            {"KOMMENTAR", "Kommentar"},
                                                                            {"AARSTALL", "Årstall"},
                                                                            {"AARSTALL_TIL", "Årstall (til)"},
                                                                            {"Klass_Iko_Ikonografi", "Ikonografi"},
                                                                            {"Klass_Materiale_Materiale", "Materiale"},
                                                                            {"SPESIFISERING", "Spesifisering"}};
  // The returned function owns its copy of the names, so it stays valid however long the grid
  // keeps it after this method has returned. Case is ignored because the field names are written
  // in mixed case, as the captions above show.
  const auto hiding = [](QStringList names) {
    return [names = std::move(names)](const QString& field) { return names.contains(field, Qt::CaseInsensitive); };
  };
  // The year columns are shown in the historical collection, where the form's own year fields are
  // hidden, and hidden in the art collection, where the form shows them. A change to one of the
  // two places needs the matching change in the other.
  setUpGrid(ui->grdKunstnere, dsetKlassifikasjonsPersonForFoto, captions,
            hiding(m_variant.historical ? QStringList{QStringLiteral("VERK_PERSON_ID"), QStringLiteral("VERKSIDENT"),
                                                      QStringLiteral("PERSON_ID")}
                                        : QStringList{QStringLiteral("VERK_PERSON_ID"), QStringLiteral("VERKSIDENT"),
                                                      QStringLiteral("PERSON_ID"), QStringLiteral("AARSTALL"),
                                                      QStringLiteral("AARSTALL_TIL")}));
  setUpGrid(ui->grdIkonografi, dsetKlassIkonografi, captions,
            hiding({QStringLiteral("KLASS_IKONOGRAFI_ID"), QStringLiteral("KLASSIFIKASJONS_ID"),
                    QStringLiteral("IKONOGRAFI_ID")}));
  setUpGrid(ui->grdMateriale, dsetKlassMateriale, captions,
            hiding({QStringLiteral("KLASS_MATERIALE_ID"), QStringLiteral("KLASSIFIKASJONS_ID"),
                    QStringLiteral("MATERIAL_TEKNIKK_ID")}));
  setUpNavigators({{ui->navKunstnere, dsetKlassifikasjonsPersonForFoto},
                   {ui->navIkonografi, dsetKlassIkonografi},
                   {ui->navMateriale, dsetKlassMateriale}},
                  {widgets::DataNavigator::Prior, widgets::DataNavigator::Next, widgets::DataNavigator::Insert,
                   widgets::DataNavigator::Delete, widgets::DataNavigator::Post, widgets::DataNavigator::Cancel,
                   widgets::DataNavigator::Refresh});

  // Must follow setUpNavigators, since it replaces what the Insert button of the artists'
  // navigator does.
  setupPersonPick();
  // An artist row without its person is refused in the viewer's words.
  KrevPersonOgRolle(dsetKlassifikasjonsPersonForFoto);
}

void TOxavKunstverk::setupPersonPick() {
  setUpPersonSearch(ui->grdKunstnere, KunsthistoriePersonSoek([this] { return GetDBServices(); }, m_schema, true));
  // setUpPersonSearch has to come first, as m_personer is used straight after it. A pick made
  // through the runner is dropped without a work, because an artist row would then have nothing to
  // belong to.
  m_personer->Runner = [this](const std::function<void()>& pick) {
    runCommand([&] {
      if (HasWork()) pick();
    });
  };
  m_personer->OnPicked = [this] { FillLandskodeFromPerson(); };
  // "+" adds an artist row only with a person picked for it: the row needs one to be saved.
  QToolButton* insert = ui->navKunstnere->button(widgets::DataNavigator::Insert);
  // Removes every receiver of the button's clicked signal, the navigator's own included. Left
  // connected, the navigator would insert a blank row beside the one made by the person search. It
  // has to stand before the connect below, or it would remove that one too.
  disconnect(insert, &QToolButton::clicked, nullptr, nullptr);
  connect(insert, &QToolButton::clicked, this, [this] { runCommand([this] { PickPersonForRow(QString(), true); }); });
}

// Answers false without opening the search when there is no work or the artist rows aren't open.
// Otherwise the answer is the search's own. The "+" button calls it with an empty text and newRow
// set.
bool TOxavKunstverk::PickPersonForRow(const QString& text, bool newRow) {
  if (!HasWork() || !dsetKlassifikasjonsPersonForFoto->active()) return false;
  return m_personer->PickFrom(text, newRow);
}

void TOxavKunstverk::FillLandskodeFromPerson() {
  FyllLandskodeFraPerson(*GetDBServices(), m_schema, dsetKlassifikasjonsPersonForFoto, dsetKlassifikasjon);
}

// Binds the drop-down as bindLookup does and adds a way back to no value. The filter is a child of
// the combo box and goes with it; the field name is captured by value because the filter outlives
// this call. Clearing makes the field null, and the controls are then loaded again so that the box
// no longer shows the old choice.
void TOxavKunstverk::bindClearableLookup(QComboBox* combo, db::DataSet* lookup, const QString& keyField,
                                         const QString& textField, const QString& field) {
  bindLookup(combo, lookup, keyField, textField, field);
  combo->installEventFilter(new ClearOnCtrlDel(combo, [this, field] {
    runCommand([&] {
      RunWithRefusalInWords([&] {
        dsetKlassifikasjon->edit();
        dsetKlassifikasjon->fieldByName(field).clear();
      });
    });
    loadControls();
  }));
}

// Carries values from the data sets to the controls, never the other way. m_loading is raised for
// the whole pass, and the check boxes' signals are blocked too, so that filling a control isn't
// taken for an edit.
void TOxavKunstverk::loadControls() {
  m_loading = true;
  m_verkLinks->load();
  m_klassLinks->load();
  // The two are tested apart because a work can be there without a classification. "Ferdig" then
  // stays usable, as it belongs to the work, while "Signert" and the drop-downs are disabled.
  const bool work = HasWork();
  const bool klass = dsetKlassifikasjon->active() && !dsetKlassifikasjon->isEmpty();
  {
    const QSignalBlocker block(ui->chkFerdig);
    ui->chkFerdig->setEnabled(work);
    // Without a work the first test ends the expression, so the field isn't read from an empty
    // data set.
    ui->chkFerdig->setChecked(work &&
                              dsetVerk->fieldByName(QStringLiteral("REGISTRERT")).asString() == QStringLiteral("1"));
  }
  {
    const QSignalBlocker block(ui->chkSignert);
    ui->chkSignert->setEnabled(klass);
    const QString signert = klass ? dsetKlassifikasjon->fieldByName(QStringLiteral("SIGNERT")).asString() : QString();
    // The third state stands for an empty field and for any value other than "1" and "0". With no
    // classification the text is empty and gives the same state, on a disabled box.
    ui->chkSignert->setCheckState(signert == QStringLiteral("1")   ? Qt::Checked
                                  : signert == QStringLiteral("0") ? Qt::Unchecked
                                                                   : Qt::PartiallyChecked);
  }
  loadLookupControls(klass);
  m_loading = false;
}

// Can run before the connection and after the copy set-ups failed, so CopySetup is tested before
// it is used. The assertions in the copy commands rely on the tests made here: copying needs a
// set-up list, a work and a selected set-up, and editing the set-ups needs the list alone.
void TOxavKunstverk::UpdateActions() {
  const bool work = HasWork();
  ui->acRefresh->setEnabled(work);
  ui->acSlettVerk->setEnabled(work);
  // The window's open transaction too (a photograph unlinked in the frame): the save question's.
  ui->acLagre->setEnabled(IsModified());
  ui->acKopierFraOppsett->setEnabled(CopySetup && work && CopySetup->HasSelectedSetup());
  ui->acRedigerKopieringsoppsett->setEnabled(CopySetup != nullptr);
}

void TOxavKunstverk::SessionReconnected() {
  TframeVerkFelles::SessionReconnected();
  // The data sets have given up what was typed before the loss and read the server's rows.
  loadControls();
  UpdateActions();
}

// Needs InitForTable to have run, since the data sets are handed to the copy set-ups here. The
// photograph frame is made once and kept if the method runs again, while the memo limits and the
// copy set-ups are made anew each time.
void TOxavKunstverk::ConnectToDatabase() {
  OXA_ASSERT(GetDBServices() != nullptr);
  OXA_ASSERT(MetaTable() != nullptr);
  TframeVerkFelles::ConnectToDatabase();
  connectWorkSets();
  // The work's photographs, for this viewer's table as a collection-object table.
  if (!m_mediagrupper)
    m_mediagrupper = LagMediaGruppeEnhetForSamlingsobjekt(ui->pnlMediaGruppe, GetDBServices(), MetaTable(), this);
  limitMemoLengths();
  setupCopySetup();
  UpdateActions();
}

// Copies the field lengths from the model to the memos, where the textChanged handler reads them.
// A field the model doesn't know, or one with length 0, leaves its memo without a limit. If the
// whole table is missing the user is told, and the viewer goes on with unlimited memos.
void TOxavKunstverk::limitMemoLengths() {
  TOxaMetaData_Table* table = MetaTable()->GetMetaData()->FindTableByName(QStringLiteral("VERK_KLASSIFIKASJON"),
                                                                          MetaTable()->SKJEMA());
  if (!table) {
    ShowMessage(QStringLiteral("Intern feil: Klarte ikke finne metatabell VERK_KLASSIFIKASJON"));
    return;
  }
  for (const auto& [memo, field] : m_memoFields) {
    const TOxaMetaData_Field* f = table->FindFieldByName(field);
    if (f && f->GetDataLength() > 0) memo->setProperty("oxaMaxLength", f->GetDataLength());
  }
}

void TOxavKunstverk::setupCopySetup() {
  // The type names the collection's city; the demo's is Bergen.
  const QString typeName = QStringLiteral("Kunstsamling, Bergen");
  try {
    CopySetup = CreateKopieringsoppsettCombobox(typeName, ui->cboKopiOppsett, GetDBServices());
  } catch (const std::exception& e) {
    // The viewer works on without copy set-ups.
    CopySetup.reset();
    ui->cboKopiOppsett->setEnabled(false);
    ui->cboKopiOppsett->setToolTip(QString::fromUtf8(e.what()));
    return;
  }
  // "Kopier fra oppsett" follows the set-up picked.
  connect(ui->cboKopiOppsett, &QComboBox::currentIndexChanged, this, &TOxavKunstverk::UpdateActions,
          Qt::UniqueConnection);
  CopySetup->AddDataset(QStringLiteral("VERK"), false, true, dsetVerk);
  CopySetup->AddDataset(QStringLiteral("VERK_KLASSIFIKASJON"), false, true, dsetKlassifikasjon);
  CopySetup->AddDataset(QStringLiteral("VERK_PERSON"), true, false, dsetKlassifikasjonsPersonForFoto);
  // The new set-up object hasn't read rows from any work yet, so the next change of work must not
  // be skipped as already read.
  LastCopiedVerksident = 0;
}

// The package object is made at the first use and owned by the viewer. Session and schema are set
// on every call, so after a reconnection the next command uses the current session instead of one
// kept from before.
kunstsamling::TKunsthistorie* TOxavKunstverk::Package() {
  OXA_ASSERT(GetDBServices() != nullptr);
  if (!m_package) m_package = new kunstsamling::TKunsthistorie(this);
  m_package->SetSession(MustGetDBSession(GetDBServices().get()));
  m_package->SetSchema(m_schema);
  return m_package;
}

// Answers false while there are no services, which lets UpdateActions ask before the viewer is
// connected.
bool TOxavKunstverk::IsModified() {
  const auto services = GetDBServices();
  return services && SaveHasWork(*services, this);
}

void TOxavKunstverk::CancelAndRollback() { DiscardPendingWork(); }

// A call that arrives while a work is being read just reads its own work; the outer call owns the
// holding and does the release. Otherwise the inner call would release the links and navigators
// while the outer one is still changing the data sets.
void TOxavKunstverk::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) {
  if (m_reading) {
    readWork(key);
    return;
  }
  // The controls and the actions follow what was read, once, also when reading failed half-way.
  m_reading = true;
  m_verkLinks->hold();
  m_klassLinks->hold();
  widgets::DataNavigator* const navigators[] = {ui->navKunstnere, ui->navIkonografi, ui->navMateriale};
  for (widgets::DataNavigator* navigator : navigators) navigator->hold();
  // Runs on both ways out, after success and before an exception is passed on, so each hold gets
  // its release. m_reading is lowered before UpdateActions, so the actions are set with the
  // reading already over.
  const auto done = [this, &navigators] {
    m_reading = false;
    m_verkLinks->release();
    m_klassLinks->release();
    for (widgets::DataNavigator* navigator : navigators) navigator->release();
    UpdateActions();
  };
  try {
    readWork(key);
  } catch (...) {
    done();
    throw;
  }
  done();
}

void TOxavKunstverk::readWork(const QString& key) {
  const qint64 requested = beginReading(key);
  // The rows of the work the user leaves are what "Lim inn" pastes next.
  if (CopySetup && HasWork()) {
    const qint64 current = GetCurrentVerksident();
    // Must happen before the data sets are reopened, while they still hold the work being left.
    // Going from work 41 to 57 reads the rows of 41 and remembers 41; refreshing 57 reads nothing,
    // since the requested id equals the current one; going on from 57 to 60 reads the rows of 57.
    if (current != 0 && current != LastCopiedVerksident && requested != current) {
      CopySetup->ReadRows();
      LastCopiedVerksident = current;
    }
  }
  // Read again in place: the work's details follow it, with no empty work shown between.
  dsetOriginalKilde->setVariable(QStringLiteral("RAD_ID_BESKRIVELSE"), requested);
  // Both data sets take the same id under different variable names. Both variables are set before
  // the common reopening, so the original source and the work can't come from different ids.
  dsetVerk->setVariable(QStringLiteral("verksident"), requested);
  db::DataSet::reopenTogether({dsetOriginalKilde, dsetVerk});
  // The lists must be open before showWorkRead loads the controls, as the drop-downs find their
  // texts in them.
  loadLookups();
  // Opened with the work: the details follow their masters from now on.
  db::DataSet::openTogether(
      {dsetKlassifikasjon, dsetKlassifikasjonsPersonForFoto, dsetKlassIkonografi, dsetKlassMateriale});
  showWorkRead();
}

// The package call is handed over as a function, so makeNewWork decides when it runs and receives
// the id of the new work from it.
void TOxavKunstverk::NyttVerk() {
  makeNewWork([this] { return Package()->NewEmptyArkivkort(QVariant()); });
}

void TOxavKunstverk::SlettVerk() {
  deleteWork([this](qint64 id) { Package()->FjernArkivkort(id); });
}

void TOxavKunstverk::KopierFraOppsett() {
  OXA_ASSERT(CopySetup != nullptr && HasWork());
  RunWithRefusalInWords([&] { CopySetup->WriteToDatasets(); });
  // The copied values went into the data sets behind the controls' backs, so the form has to be
  // loaded again to show them.
  loadControls();
}

}  // namespace oxa
