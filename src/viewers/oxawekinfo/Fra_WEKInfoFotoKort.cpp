/*
 * Shows and edits one photo card with its latest classification and the persons, places, themes
 * and genres tied to it. A card is shown through visKort, which holds the field links while
 * lesKort reads the card and aapneKlassifikasjon opens the classification and its rows. Edits wait
 * in the data sets and the session's transaction for lagre, while a missing classification and a
 * deletion are settled at once. The constructor makes the data sets, and ConnectToDatabase must
 * then fill the lookups. The flags m_viser and m_laster tell the handlers that the program, not
 * the user, is changing things.
 */
#include "Fra_WEKInfoFotoKort.h"

#include "FotoKortFelles.h"
#include "ViewerFelles.h"

#include "ui_Fra_WEKInfoFotoKort.h"

#include "ErrorRoutine.h"
#include "F_Kopieringsoppsett.h"
#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "L1PackageCall.h"
#include "L1SqlNames.h"
#include "L1basis.h"
#include "L1misc.h"
#include "MediaGruppeFelles.h"
#include "OXA_Basis.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaDataModel.h"
#include "OXA_SearchDialog.h"
#include "U_BildeInnleggingKjoring.h"
#include "db/DataSet.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "widgets/DataGrid.h"
#include "widgets/DataNavigator.h"

#include <QtCore/QDate>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QTreeWidget>

#include <map>

namespace oxa {

namespace {

const QString kPakke = QStringLiteral("FOTO_KORT_PAKKE");

}  // namespace

TframeWEKInfoFotoKort::TframeWEKInfoFotoKort(QWidget* parent)
    : TframeObjektMedMediaObjekter(parent, QStringLiteral("frameWEKInfoFotoKort")),
      ui(std::make_unique<Ui::TframeWEKInfoFotoKort>()) {
  // The form is laid out as one piece; its card fields go beside the thumbnail, the rest under it.
  auto* form = new QWidget(this);
  // The designed form is set up on an inner widget, so its actions become children of that widget
  // and not of the viewer. That is why they are added to the viewer one by one below.
  ui->setupUi(form);
  PlasserFotoSkjema(*this, form, ui->pnlVerktoy, ui->pnlKort, ui->pnlKlient);
  // The keys belong to the viewer wherever the focus is in it.
  for (QAction* a : form->findChildren<QAction*>(Qt::FindDirectChildrenOnly)) addAction(a);
  ui->tbKnapperad->addSeparator();
  ui->tbKnapperad->addAction(GotoPrevAction());
  ui->tbKnapperad->addAction(GotoNextAction());
  // "..." says nothing beside a combo box; the editor's button shows a set-up's picture and its hint.
  ui->acRedigerKopiOppsett->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  ui->btnRedigerKopiOppsett->setDefaultAction(ui->acRedigerKopiOppsett);
  ui->btnKopier->setDefaultAction(ui->acKopier);
  ui->btnRedigerKopiOppsett->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ui->btnKopier->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The copying panel and the web access fields start hidden. ConnectToDatabase shows them when
  // the settings for the card's schema call for them.
  ui->pnlKopiering->hide();
  ui->acRedigerKopiOppsett->setEnabled(false);
  ui->lblWebtilgangsstatus->hide();
  ui->cboWebtilgangsstatus->hide();

  // Must come before the connections below and before settOppPersoner, which use the data set
  // pointers created here.
  lagDatasett();
  // "Lagre" follows what is pending as the user types and picks.
  for (db::DataSet* ds : {dsetKort, dsetKlassifikasjon, dsetKlassifikasjonsPersonForFoto, dsetStedForKlassifikasjon,
                          dsetTemaForKlassifikasjon, dsetSjangerForKlassifikasjon})
    connect(ds, &db::DataSet::stateChanged, this, [this] {
      // Showing a card changes the state of several data sets in a row. visKort refreshes the
      // buttons itself when it is done, so the changes in between are passed over.
      if (!m_viser) UpdateActions();
    });

  connect(ui->acNyttVerk, &QAction::triggered, this, [this] { run([this] { nyttKort(); }); });
  connect(ui->acNyeVerk, &QAction::triggered, this, [this] { run([this] { nyeKort(); }); });
  connect(ui->acLagre, &QAction::triggered, this, [this] { run([this] { lagre(); }); });
  connect(ui->acRefresh, &QAction::triggered, this, [this] {
    run([this] {
      // The same card is read again from the server. The question about unsaved changes comes
      // first, since reading again would replace what was typed.
      visKort(m_key, true);
      TellBrowserObjectReadAgain(m_key);
    });
  });
  connect(ui->acSlettVerk, &QAction::triggered, this, [this] { run([this] { slettKort(); }); });
  connect(ui->acKopier, &QAction::triggered, this, [this] { run([this] { limInn(); }); });
  connect(ui->acRedigerKopiOppsett, &QAction::triggered, this, [this] {
    run([this] {
      OXA_ASSERT(m_kopieringsoppsett != nullptr);
      m_kopieringsoppsett->EditSetups();
    });
  });
  connect(ui->cboKopieringsoppsett, &QComboBox::currentIndexChanged, this, [this] { UpdateActions(); });
  settOppPersoner();
  connect(ui->btnLeggTilSteder, &QPushButton::clicked, this, [this] { run([this] { leggTilSteder(); }); });
  connect(ui->btnFjernSted, &QPushButton::clicked, this,
          [this] { run([this] { fjernRad(dsetStedForKlassifikasjon); }); });
  connect(ui->btnLeggTilTema, &QPushButton::clicked, this, [this] { run([this] { leggTilTema(); }); });
  connect(ui->trvTema, &QTreeWidget::itemActivated, this, [this] { run([this] { leggTilTema(); }); });
  connect(ui->btnFjernTema, &QPushButton::clicked, this,
          [this] { run([this] { fjernRad(dsetTemaForKlassifikasjon); }); });
  connect(ui->btnLeggTilSjanger, &QPushButton::clicked, this, [this] { run([this] { leggTilSjanger(); }); });
  connect(ui->btnFjernSjanger, &QPushButton::clicked, this,
          [this] { run([this] { fjernRad(dsetSjangerForKlassifikasjon); }); });
  // The second handler on this box. bindCheck connected the first one in lagDatasett, and Qt calls
  // them in that order, so REGISTRERT is written before the date is looked at.
  connect(ui->chkRegistrert, &QCheckBox::toggled, this, [this](bool on) {
    if (!m_laster) run([this, on] { registrertEndret(on); });
  });
  UpdateActions();
}

TframeWEKInfoFotoKort::~TframeWEKInfoFotoKort() = default;

QAction* TframeWEKInfoFotoKort::ActionLagre() const { return ui->acLagre; }
QAction* TframeWEKInfoFotoKort::ActionRefresh() const { return ui->acRefresh; }
QAction* TframeWEKInfoFotoKort::ActionSlett() const { return ui->acSlettVerk; }
QAction* TframeWEKInfoFotoKort::ActionNytt() const { return ui->acNyttVerk; }
QAction* TframeWEKInfoFotoKort::ActionNye() const { return ui->acNyeVerk; }
QAction* TframeWEKInfoFotoKort::ActionKopier() const { return ui->acKopier; }

// The buttons are brought up to date after the command, because it may have changed the card
// shown, the pending work or whether there is a classification.
void TframeWEKInfoFotoKort::run(const std::function<void()>& command) {
  RunHandled(command);
  UpdateActions();
}

// Creates the data sets, ties them to the controls and gives the grids their columns; opening them
// is left to ConnectToDatabase and lesKort. The card is read by foto_kort_id, while the
// classification and its four detail sets are read by klassifikasjons_id. The sets that take edits
// are given the name of the table they belong to as the last argument, and the pure lookups are
// not.
void TframeWEKInfoFotoKort::lagDatasett() {
  const auto lag = [this](const QString& navn, const QString& sql, const QString& tabell = {}) {
    return LagFotoDataSet(this, navn, sql, tabell);
  };
  dsetKort = lag(QStringLiteral("dsetKort"),
                 QStringLiteral("select foto_kort.* from foto_kort where foto_kort_id=:foto_kort_id"),
                 QStringLiteral("foto_kort"));
  dsetKort->declareVariable(QStringLiteral("foto_kort_id"), db::DataType::Integer);
  dsetKlassifikasjon = lag(QStringLiteral("dsetKlassifikasjon"),
                           QStringLiteral("select foto_klassifikasjon.* from foto_klassifikasjon "
                                          "where klassifikasjons_id=:klassifikasjons_id"),
                           QStringLiteral("foto_klassifikasjon"));
  // The inner join shows a role row together with its person. The place and theme queries below
  // use a left join instead, so such a row is still listed when the place or theme it points to is
  // not found.
  dsetKlassifikasjonsPersonForFoto =
      lag(QStringLiteral("dsetKlassifikasjonsPersonForFoto"),
          QStringLiteral("SELECT t.klassifikasjons_id, t.PERSONROLLE_ID, t.person_id, PERSON.navn, PERSON.adresse "
                         "FROM KLASSIFIKASJON_PERSON_ROLLE t JOIN PERSON ON t.person_id=PERSON.person_id "
                         "WHERE t.klassifikasjons_id=:klassifikasjons_id ORDER BY PERSON.navn"),
          QStringLiteral("klassifikasjon_person_rolle"));
  dsetStedForKlassifikasjon =
      lag(QStringLiteral("dsetStedForKlassifikasjon"),
          QStringLiteral("SELECT ks.*, s.nasjon, s.fylke, s.kommune, s.gaardsnavn, s.gnr, s.bnr, s.lokalitet, "
                         "s.omraade, s.prestegjeld, s.adresse FROM KLASSIFIKASJON_sted ks\n"
                         "LEFT JOIN sted s ON ks.sted_ID=s.sted_id WHERE ks.klassifikasjons_id=:klassifikasjons_id "
                         "ORDER BY s.lokalitet"),
          QStringLiteral("klassifikasjon_sted"));
  dsetTemaForKlassifikasjon =
      lag(QStringLiteral("dsetTemaForKlassifikasjon"),
          QStringLiteral("SELECT kt.*, t.tema FROM KLASSIFIKASJON_tema kt\nLEFT JOIN tema t ON kt.TEMA_ID=t.TEMA_ID "
                         "WHERE kt.klassifikasjons_id=:klassifikasjons_id ORDER BY t.tema"),
          QStringLiteral("klassifikasjon_tema"));
  dsetSjangerForKlassifikasjon =
      lag(QStringLiteral("dsetSjangerForKlassifikasjon"),
          QStringLiteral("SELECT t1.* FROM KLASSIFIKASJON_sjanger t1 where t1.klassifikasjons_id=:klassifikasjons_id "
                         "ORDER BY t1.sjanger_id"),
          QStringLiteral("klassifikasjon_sjanger"));
  for (db::DataSet* ds : {dsetKlassifikasjon, dsetKlassifikasjonsPersonForFoto, dsetStedForKlassifikasjon,
                          dsetTemaForKlassifikasjon, dsetSjangerForKlassifikasjon})
    ds->declareVariable(QStringLiteral("klassifikasjons_id"), db::DataType::Integer);
  // A row made in a detail (by hand or pasted) belongs to the classification shown.
  for (db::DataSet* ds : {dsetKlassifikasjonsPersonForFoto, dsetStedForKlassifikasjon, dsetTemaForKlassifikasjon,
                          dsetSjangerForKlassifikasjon})
    ds->hooks().onNewRecord = [this](db::DataSet& d) {
      // The ID is read when the row is made, not when the hook is set, so one hook serves whatever
      // card is shown. With no classification open it would be 0, which is why the ways to add a
      // row assert an ID above 0 first.
      d.fieldByName(QStringLiteral("KLASSIFIKASJONS_ID")).setValue(klassifikasjonsID());
    };

  dsetTema = lag(QStringLiteral("dsetTema"), QStringLiteral("select tema.* from tema order by tema"));
  dsetSjanger = lag(QStringLiteral("dsetSjanger"), QStringLiteral("select * from sjanger order by sjanger_navn"));
  dsetPersonRolle = lag(QStringLiteral("dsetPersonRolle"), QStringLiteral("SELECT * FROM PERSONROLLE order by navn"));
  dsetBruker = lag(QStringLiteral("dsetBruker"), QStringLiteral("select * from bruker order by navn"));
  // Found by table and row together. ConnectToDatabase sets the table from the viewer's own meta
  // table, and lesKort sets the row for the card. lesKort then takes the media unit for the
  // thumbnail from here when the card itself has none.
  dsetOriginalKilde = lag(QStringLiteral("dsetOriginalKilde"),
                          QStringLiteral("select * from felles__original_kilde where "
                                         "TABELL_ID_BESKRIVELSE=:TABELL_ID_BESKRIVELSE and "
                                         "RAD_ID_BESKRIVELSE=:RAD_ID_BESKRIVELSE"));
  dsetOriginalKilde->declareVariable(QStringLiteral("TABELL_ID_BESKRIVELSE"), db::DataType::Integer);
  dsetOriginalKilde->declareVariable(QStringLiteral("RAD_ID_BESKRIVELSE"), db::DataType::Integer);
  dsetWebtilgangsstatus = lag(QStringLiteral("dsetWebtilgangsstatus"),
                              QStringLiteral("select webtilgangsstatus_id, webtilgangsstatus from webtilgangsstatus "
                                             "order by webtilgangsstatus_id"));

  // Text and date fields go through the field links. Check boxes and combo boxes need their values
  // translated and are tied by bindCheck and bindChoice instead; lastKontroller loads both kinds.
  m_kortLinks = new TOxaFieldLinks(dsetKort, this);
  m_kortLinks->link(ui->edtTittel, QStringLiteral("TITTEL"));
  m_kortLinks->link(ui->edtTilvekstnr, QStringLiteral("TILVEKSTNR"));
  m_kortLinks->link(ui->edtSamling, QStringLiteral("SAMLING"));
  m_kortLinks->link(ui->edtFilnavn, QStringLiteral("FILNAVN"));
  m_kortLinks->link(ui->dteRegistrertDato, QStringLiteral("REGISTRERT_DATO"));
  m_kortLinks->link(ui->edtOpprettetDato, QStringLiteral("OPPRETTET_DATO"));
  m_kortLinks->link(ui->edtOpprettetAv, QStringLiteral("OPPRETTET_AV"));
  m_klassLinks = new TOxaFieldLinks(dsetKlassifikasjon, this);
  m_klassLinks->link(ui->memMotivbeskrivelse, QStringLiteral("MOTIVBESKRIVELSE"));
  m_klassLinks->link(ui->memAnnenInformasjon, QStringLiteral("ANNEN_INFORMASJON"));
  m_klassLinks->link(ui->edtDateringDato, QStringLiteral("DATERING_DATO"));
  m_klassLinks->link(ui->dteDateringFra, QStringLiteral("DATERING_FRA"));
  m_klassLinks->link(ui->dteDateringTil, QStringLiteral("DATERING_TIL"));
  m_klassLinks->link(ui->edtDateringKomm, QStringLiteral("DATERING_KOMM"));
  m_klassLinks->link(ui->edtStedkommentar, QStringLiteral("STEDKOMMENTAR"));
  bindCheck(ui->chkRegistrert, dsetKort, QStringLiteral("REGISTRERT"));
  bindCheck(ui->chkWebpubliseres, dsetKort, QStringLiteral("KAN_WEBPUBLISERES"));
  bindChoice(ui->cboRegistrertAv, dsetKort, QStringLiteral("REGISTRERT_AV"));
  bindChoice(ui->cboWebtilgangsstatus, dsetKort, QStringLiteral("WEBTILGANGSSTATUS_ID"));

  using widgets::GridColumnKind;
  const auto kolonne = [](widgets::DataGrid* g, const QString& felt, const QString& tekst) {
    g->setColumnCaption(g->addColumn(GridColumnKind::Text, felt), tekst);
  };
  ui->grdPersoner->setDataSet(dsetKlassifikasjonsPersonForFoto);
  kolonne(ui->grdPersoner, QStringLiteral("NAVN"), QStringLiteral("Navn"));
  // RolleNavn is a lookup field that does not exist yet; ConnectToDatabase adds it to the data set
  // under this name. The same goes for SjangerNavn in the genre grid, so the names must match in
  // both places.
  kolonne(ui->grdPersoner, QStringLiteral("RolleNavn"), QStringLiteral("Rolle"));
  kolonne(ui->grdPersoner, QStringLiteral("ADRESSE"), QStringLiteral("Adresse"));
  ui->grdSteder->setDataSet(dsetStedForKlassifikasjon);
  const std::pair<const char*, const char*> steder[] = {
      {"NASJON", "Nasjon"},        {"FYLKE", "Fylke"},    {"KOMMUNE", "Kommune"},
      {"GAARDSNAVN", "Gårdsnavn"}, {"GNR", "G.Nr"},       {"BNR", "B.Nr"},
      {"LOKALITET", "Lokalitet"},  {"OMRAADE", "Område"}, {"PRESTEGJELD", "Prestegjeld"}};
  // The captions contain Norwegian letters such as "Gårdsnavn" and must be read as UTF-8. The
  // field names are plain ASCII.
  for (const auto& [felt, tekst] : steder) kolonne(ui->grdSteder, QString::fromLatin1(felt), QString::fromUtf8(tekst));
  ui->grdTema->setDataSet(dsetTemaForKlassifikasjon);
  kolonne(ui->grdTema, QStringLiteral("TEMA"), QStringLiteral("Kortets temaer"));
  ui->grdSjanger->setDataSet(dsetSjangerForKlassifikasjon);
  kolonne(ui->grdSjanger, QStringLiteral("SjangerNavn"), QStringLiteral("Sjangernavn"));
}

// Ties a box to a field that holds "1" for checked. The loader stored in m_lastere brings the
// field to the box, where any other value shows as unchecked, and the handler writes "1" or "0"
// back. With no record the box is cleared and disabled.
void TframeWEKInfoFotoKort::bindCheck(QCheckBox* box, db::DataSet* ds, const QString& field) {
  m_lastere.push_back([this, box, ds, field] {
    const bool aapen = ds->active() && !ds->isEmpty();
    box->setChecked(aapen && ds->fieldByName(field).asString() == QLatin1String("1"));
    box->setEnabled(aapen);
  });
  connect(box, &QCheckBox::toggled, this, [this, box, ds, field](bool on) {
    // setChecked in the loader also emits toggled. Without this return, showing a card could write
    // to the record and put it in edit with nothing changed by the user.
    if (m_laster) return;
    try {
      skrivFelt(ds, field, on ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const std::exception& e) {
      ReportError(e);
      // The box has already changed on the screen when the write is refused, so the controls are
      // loaded again to show what the record holds.
      lastKontroller();
    }
    UpdateActions();
  });
}

// Ties a combo box to an ID field; the items carry the IDs as data, filled in by
// ConnectToDatabase. An ID that is not in the list gives index -1 from findData, and the box is
// shown blank. A null field is looked up as 0 and is blank too, unless an item has the ID 0.
void TframeWEKInfoFotoKort::bindChoice(QComboBox* combo, db::DataSet* ds, const QString& field) {
  m_lastere.push_back([combo, ds, field] {
    const bool aapen = ds->active() && !ds->isEmpty();
    combo->setCurrentIndex(aapen ? combo->findData(ds->fieldByName(field).value().toLongLong()) : -1);
    combo->setEnabled(aapen);
  });
  // The signal activated comes from the user's choice and not from setCurrentIndex, so this
  // handler needs no check of m_laster.
  connect(combo, &QComboBox::activated, this, [this, combo, ds, field](int index) {
    try {
      skrivFelt(ds, field, combo->itemData(index));
    } catch (const std::exception& e) {
      ReportError(e);
      lastKontroller();
    }
    UpdateActions();
  });
}

// Writes one value into the current record and leaves it unposted, to wait for the save. With the
// data set closed or empty there is nothing to write to, and the call does nothing.
void TframeWEKInfoFotoKort::skrivFelt(db::DataSet* ds, const QString& field, const QVariant& value) {
  if (!ds->active() || ds->isEmpty()) return;
  // An edit locks the row; a refusal leaves the record as it was.
  RunWithRefusalInWords([&] {
    // A record that is already in edit or insert takes the value as it stands; a new edit() is
    // wanted just from Browse.
    if (ds->state() == db::DataSetState::Browse) ds->edit();
    ds->fieldByName(field).setValue(value);
  });
}

// Brings the values of the card and the classification out to the controls. m_laster is set
// throughout, so the check box handlers do not take the loading for the user's clicks. Call it
// after a change the controls have not seen themselves, such as a new card, a paste or a refused
// write.
void TframeWEKInfoFotoKort::lastKontroller() {
  m_laster = true;
  m_kortLinks->load();
  m_klassLinks->load();
  for (const auto& laster : m_lastere) laster();
  m_laster = false;
}

// Gives 0 when no classification is open or found. The callers test for a value above 0 before
// they add rows or enable the buttons, and aapneKlassifikasjon binds the 0 to the detail queries.
qint64 TframeWEKInfoFotoKort::klassifikasjonsID() const {
  if (!dsetKlassifikasjon->active() || dsetKlassifikasjon->isEmpty()) return 0;
  return dsetKlassifikasjon->fieldByName(QStringLiteral("KLASSIFIKASJONS_ID")).asInteger();
}

// Chooses how the viewer looks from the schema its table lives in. For the schema OXA_WEK the
// set-up type is looked up under FotoKortKopioppsett_OXA_WEK, with FOTO_KORT_WEK passed along;
// other schemas pass an empty string. An empty type leaves the copying panel hidden. The two other
// settings name a schema, and their mode is on when that is this one, whatever the case of the
// letters.
void TframeWEKInfoFotoKort::lesInnstillinger() {
  const QString skjema = MetaTable()->SKJEMA().toUpper();
  auto& services = *GetDBServices();
  m_innstillinger = {};
  m_innstillinger.kopioppsettType = ViewerInnstilling(services, QStringLiteral("FotoKortKopioppsett_") + skjema,
                                                      skjema == QLatin1String("OXA_WEK")
                                                          ? QStringLiteral("FOTO_KORT_WEK")
                                                          : QString());
  const QString kunst = ViewerInnstilling(services, QStringLiteral("FotoKortKunstskjema"), QString());
  m_innstillinger.redusert = !kunst.isEmpty() && kunst.compare(skjema, Qt::CaseInsensitive) == 0;
  const QString web = ViewerInnstilling(services, QStringLiteral("FotoKortWebtilgangSkjema"),
                                        QStringLiteral("OXA_WEK"));
  m_innstillinger.webtilgang = !web.isEmpty() && web.compare(skjema, Qt::CaseInsensitive) == 0;
}

void TframeWEKInfoFotoKort::SessionReconnected() {
  TframeObjektMedMediaObjekter::SessionReconnected();
  // The data sets have given up what was typed before the loss and read the server's rows.
  lastKontroller();
  UpdateActions();
}

// Made to be run again on a new connection. The lookups are closed and read anew, and the lists
// and the tree are cleared before they are filled. The media groups, the lookup fields and the
// copying set-up are made when they are missing and otherwise kept.
void TframeWEKInfoFotoKort::ConnectToDatabase() {
  OXA_ASSERT(MetaTable() != nullptr);
  TframeObjektMedMediaObjekter::ConnectToDatabase();
  const auto services = GetDBServices();
  OXA_ASSERT(services != nullptr);
  if (auto* plain = findChild<QToolBar*>(QStringLiteral("ControlBar"))) plain->hide();
  lesInnstillinger();
  dsetOriginalKilde->setVariable(QStringLiteral("TABELL_ID_BESKRIVELSE"), MetaTable()->TABELL_ID());
  if (!m_mediagrupper)
    m_mediagrupper = LagMediaGruppeEnhetForMediakort(ui->pnlMediaGruppe, services, MetaTable(), this);

  // The lookups of the grids, read once.
  for (db::DataSet* ds : {dsetPersonRolle, dsetSjanger, dsetTema, dsetBruker}) {
    ds->close();
    ds->open();
    ds->fetchAll();
  }
  // The role's name is not stored in the row. It is found in dsetPersonRolle through
  // PERSONROLLE_ID, so that set is opened and fetched above first. The check keeps a second
  // connection from adding the field twice.
  if (!dsetKlassifikasjonsPersonForFoto->findField(QStringLiteral("RolleNavn")))
    dsetKlassifikasjonsPersonForFoto->addLookupField(QStringLiteral("RolleNavn"), QStringLiteral("PERSONROLLE_ID"),
                                                     dsetPersonRolle, QStringLiteral("PERSONROLLE_ID"),
                                                     QStringLiteral("NAVN"));
  if (!dsetSjangerForKlassifikasjon->findField(QStringLiteral("SjangerNavn")))
    dsetSjangerForKlassifikasjon->addLookupField(QStringLiteral("SjangerNavn"), QStringLiteral("SJANGER_ID"),
                                                 dsetSjanger, QStringLiteral("SJANGER_ID"),
                                                 QStringLiteral("SJANGER_NAVN"));
  ui->cboSjanger->clear();
  for (dsetSjanger->first(); !dsetSjanger->eof(); dsetSjanger->next())
    ui->cboSjanger->addItem(dsetSjanger->fieldByName(QStringLiteral("SJANGER_NAVN")).asString(),
                            dsetSjanger->fieldByName(QStringLiteral("SJANGER_ID")).asInteger());
  ui->cboRegistrertAv->clear();
  for (dsetBruker->first(); !dsetBruker->eof(); dsetBruker->next())
    ui->cboRegistrertAv->addItem(dsetBruker->fieldByName(QStringLiteral("NAVN")).asString(),
                                 dsetBruker->fieldByName(QStringLiteral("BRUKER_ID")).asInteger());
  // The theme tree: each theme under its super-theme.
  ui->trvTema->clear();
  // The tree is built in two passes, because the themes come sorted by name and one may come
  // before its super-theme. Say "Båt" has ID 2 and super-theme 5, and "Fiske" has ID 5 and
  // super-theme 0. "Båt" is read first, when no node 5 exists; the second pass then puts it under
  // "Fiske", which goes to the top level.
  std::map<qint64, QTreeWidgetItem*> noder;
  std::vector<std::pair<qint64, qint64>> foreldre;
  for (dsetTema->first(); !dsetTema->eof(); dsetTema->next()) {
    const qint64 id = dsetTema->fieldByName(QStringLiteral("TEMA_ID")).asInteger();
    auto* node = new QTreeWidgetItem(QStringList(dsetTema->fieldByName(QStringLiteral("TEMA")).asString()));
    node->setData(0, Qt::UserRole, id);
    noder[id] = node;
    foreldre.emplace_back(id, dsetTema->fieldByName(QStringLiteral("TEMA_ID_SUPER")).asInteger());
  }
  for (const auto& [id, super] : foreldre) {
    auto forelder = noder.find(super);
    // A theme goes to the top level when it has no super-theme, when its super-theme was not read,
    // or when it names itself, since a node cannot be its own child.
    if (super != 0 && forelder != noder.end() && forelder->first != id) forelder->second->addChild(noder[id]);
    else ui->trvTema->addTopLevelItem(noder[id]);
  }
  ui->trvTema->expandAll();

  // The set-up list is tied to this viewer's data sets by table name, for lesKort to read from and
  // limInn to write to. The card and the classification are single records; the four others hold a
  // list of rows and are registered with the opposite flags.
  if (!m_innstillinger.kopioppsettType.isEmpty() && !m_kopieringsoppsett) {
    m_kopieringsoppsett = CreateKopieringsoppsettCombobox(m_innstillinger.kopioppsettType, ui->cboKopieringsoppsett,
                                                          services);
    m_kopieringsoppsett->AddDataset(QStringLiteral("FOTO_KORT"), false, true, dsetKort);
    m_kopieringsoppsett->AddDataset(QStringLiteral("FOTO_KLASSIFIKASJON"), false, true, dsetKlassifikasjon);
    m_kopieringsoppsett->AddDataset(QStringLiteral("KLASSIFIKASJON_SJANGER"), true, false,
                                    dsetSjangerForKlassifikasjon);
    m_kopieringsoppsett->AddDataset(QStringLiteral("KLASSIFIKASJON_STED"), true, false, dsetStedForKlassifikasjon);
    m_kopieringsoppsett->AddDataset(QStringLiteral("KLASSIFIKASJON_TEMA"), true, false, dsetTemaForKlassifikasjon);
    m_kopieringsoppsett->AddDataset(QStringLiteral("KLASSIFIKASJON_PERSON_ROLLE"), true, false,
                                    dsetKlassifikasjonsPersonForFoto);
    ui->pnlKopiering->show();
    ui->acRedigerKopiOppsett->setEnabled(true);
  }
  // Forgets which card was last read for copying, so the next card that is left is read even if it
  // has the same ID as before.
  m_sistLesteKortID = 0;

  if (m_innstillinger.redusert) {
    // The art collection's photographs: only the accession number, as "Reg. Nr".
    for (QWidget* w : ui->pnlKort->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->hide();
    ui->lblTilvekstnr->show();
    ui->edtTilvekstnr->show();
    ui->lblTilvekstnr->setText(QStringLiteral("Reg. Nr"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->lblAnnenInformasjon, ui->memAnnenInformasjon, ui->grpDatering})
      w->hide();
    // removeTab takes the page out without deleting it, so the grids and buttons on it can still
    // be used by the rest of the class. On a later connection indexOf gives -1, and removeTab does
    // nothing with that.
    ui->pgcKlassifikasjon->removeTab(ui->pgcKlassifikasjon->indexOf(ui->tabSjanger));
    ui->pgcKlassifikasjon->removeTab(ui->pgcKlassifikasjon->indexOf(ui->tabTema));
  }
  if (m_innstillinger.webtilgang) {
    dsetWebtilgangsstatus->close();
    dsetWebtilgangsstatus->open();
    ui->cboWebtilgangsstatus->clear();
    for (dsetWebtilgangsstatus->first(); !dsetWebtilgangsstatus->eof(); dsetWebtilgangsstatus->next())
      ui->cboWebtilgangsstatus->addItem(
          dsetWebtilgangsstatus->fieldByName(QStringLiteral("WEBTILGANGSSTATUS")).asString(),
          dsetWebtilgangsstatus->fieldByName(QStringLiteral("WEBTILGANGSSTATUS_ID")).asInteger());
    ui->lblWebtilgangsstatus->show();
    ui->cboWebtilgangsstatus->show();
  }
  // The combo boxes were emptied and filled again above and have lost their choice, so the values
  // are looked up in the records once more.
  lastKontroller();
  UpdateActions();
}

// There are three outcomes: 0 while the data set is not open, an exception when it is open but has
// no card, and otherwise the card's ID. A caller that must manage without a card has to catch
// EOxaNoCurrentRecordError, as GetCurrentObjectID and UpdateActions do.
qint64 TframeWEKInfoFotoKort::GetFotoKortID() const {
  if (!dsetKort->active()) return 0;
  if (dsetKort->isEmpty() || dsetKort->fieldByName(QStringLiteral("FOTO_KORT_ID")).isNull())
    throw EOxaNoCurrentRecordError(QStringLiteral("ingen gjeldende foto_kort_id"));
  return dsetKort->fieldByName(QStringLiteral("FOTO_KORT_ID")).asInteger();
}

// Both ways of having no card, the 0 and the exception, become an empty string here.
void TframeWEKInfoFotoKort::GetCurrentObjectID(QString& id) {
  try {
    const qint64 n = GetFotoKortID();
    id = n == 0 ? QString() : QString::number(n);
  } catch (const EOxaNoCurrentRecordError&) {
    id.clear();
  }
}

// While nyttKort is at work, the new card is itself pending work. The question about saving is
// then left out, so that showing the card does not ask about the card just made.
void TframeWEKInfoFotoKort::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) {
  visKort(key, !m_nyttKort);
}

// The frame around lesKort. If showing a card leads to showing another one, the inner call goes
// straight to lesKort, and the outer one alone releases the links and refreshes the buttons.
// spoersmaal tells whether to ask about unsaved changes first.
void TframeWEKInfoFotoKort::visKort(const QString& key, bool spoersmaal) {
  if (m_viser) {
    lesKort(key, spoersmaal);
    return;
  }
  // The controls and the actions follow what was shown, once, also when showing failed half-way.
  m_viser = true;
  m_kortLinks->hold();
  m_klassLinks->hold();
  const auto ferdig = [this] {
    m_viser = false;
    m_kortLinks->release();
    m_klassLinks->release();
    UpdateActions();
  };
  try {
    lesKort(key, spoersmaal);
  } catch (...) {
    ferdig();
    throw;
  }
  ferdig();
}

// Reads the card, sees to it that it has a classification and then fills the rest of the viewer.
// The question about unsaved work stands before everything that reads, so an exception from it
// leaves the old card as it was.
void TframeWEKInfoFotoKort::lesKort(const QString& key, bool spoersmaal) {
  OXA_ASSERT(GetDBServices() != nullptr);
  if (spoersmaal) AskSaveIfModified();
  bool ok = false;
  const qint64 id = key.toLongLong(&ok);
  // An empty key, as slettKort sends after a deletion, or one that is not a number becomes 0.
  const qint64 nr = ok ? id : 0;

  // The card being left is what "Lim inn" pastes on the next one.
  if (m_kopieringsoppsett) {
    QString vist;
    GetCurrentObjectID(vist);
    const qint64 vistID = vist.toLongLong();
    // The rows must be read before the data sets are reopened below, while they still hold the old
    // card. Going from card 12 to card 15, vistID is 12 and nr is 15, so card 12 is read and
    // remembered. Refreshing card 15 gives 15 for both, and card 12 stays the one to paste from.
    // With no card shown vistID is 0 and nothing is read.
    if (vistID != 0 && vistID != m_sistLesteKortID && nr != vistID) {
      m_kopieringsoppsett->ReadRows();
      m_sistLesteKortID = vistID;
    }
  }

  auto vent = TL1WaitCursor::CreateProcess();
  // A classification made while showing is made and committed on its own, once.
  bool klassifikasjonLaget = false;
  // Goes round at most twice. A card with a classification leaves at the break in the first round.
  // Otherwise the package makes one, and the second round reads the card again to pick up
  // SISTE_KLASSIFIKASJON. If that is still null, klassifikasjonLaget ends the loop instead of
  // making another.
  for (;;) {
    // Read again in place, with no empty card shown between.
    dsetOriginalKilde->setVariable(QStringLiteral("RAD_ID_BESKRIVELSE"), nr);
    dsetKort->setVariable(QStringLiteral("foto_kort_id"), nr);
    db::DataSet::reopenTogether({dsetOriginalKilde, dsetKort});
    const bool utenKlassifikasjon = !key.isEmpty() && !dsetKort->isEmpty() &&
                                    dsetKort->fieldByName(QStringLiteral("SISTE_KLASSIFIKASJON")).isNull();
    if (!utenKlassifikasjon) break;
    // Without a classification the card is still shown, and the user told why.
    const auto visUtenKlassifikasjon = [&] {
      m_key = key;
      aapneKlassifikasjon();
      lastKontroller();
      if (m_mediagrupper) m_mediagrupper->VisMediaGrupper(key);
    };
    // A card that nyttKort has just made is excepted, because it is pending itself and is meant to
    // be committed together with its classification.
    if (!m_nyttKort && HasPendingWork()) {
      // Made and committed on its own, never with what the user has pending: at the next showing
      // with nothing pending.
      visUtenKlassifikasjon();
      return;
    }
    if (klassifikasjonLaget) {
      visUtenKlassifikasjon();
      // Told, not thrown: the card is shown, and whoever asked for it brings it in front.
      ReportError(
          Exception(QStringLiteral("Pakken %1 satte ikke SISTE_KLASSIFIKASJON for fotokort %2.").arg(kPakke, key)));
      return;
    }
    try {
      // The package call is run for its effect, and the ID it returns is not used here. The new ID
      // is taken from the card when it is read again in the next round.
      TPackageCall call(MustGetDBSession(GetDBServices().get()), kPakke, QStringLiteral("NEW_KLASSIFIKASJON"));
      call.in(QStringLiteral("V_FOTO_KORT_ID"), nr, db::DataType::Integer).returns(db::DataType::Integer).execute();
      GetDBServices()->Commit();
    } catch (...) {
      // The rollback also takes back a card that nyttKort made in the same transaction. The card
      // is therefore read again before it is shown: an existing card is still there, while a new
      // one is gone and leaves the viewer empty. The error then goes on to the caller.
      GetDBServices()->Rollback();
      dsetKort->close();
      dsetKort->open();
      visUtenKlassifikasjon();
      throw;
    }
    klassifikasjonLaget = true;
  }
  // The key is changed after the card has been read. If the reading fails, "Angre" and refresh
  // still go back to the card before.
  m_key = key;
  aapneKlassifikasjon();

  // The card's own media unit goes first. When it has none, the unit of its original source is
  // used, and with neither the thumbnail is asked for with 0.
  qint64 enhet = dsetKort->isEmpty() ? 0 : dsetKort->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).asInteger();
  if (enhet == 0 && !dsetOriginalKilde->isEmpty())
    enhet = dsetOriginalKilde->fieldByName(QStringLiteral("MEDIAGRUPPE_ENHETS_ID")).asInteger();
  ShowMediagruppeThumbnail(enhet);
  lastKontroller();
  if (m_mediagrupper) m_mediagrupper->VisMediaGrupper(key);
}

// Opens the classification the card points to and then the four detail sets. A missing card or a
// null SISTE_KLASSIFIKASJON is bound as 0.
void TframeWEKInfoFotoKort::aapneKlassifikasjon() {
  const QVariant klass = dsetKort->isEmpty() ? QVariant(qint64(0))
                                             : dsetKort->fieldByName(QStringLiteral("SISTE_KLASSIFIKASJON")).value();
  dsetKlassifikasjon->setVariable(QStringLiteral("klassifikasjons_id"), klass.isNull() ? QVariant(qint64(0)) : klass);
  db::DataSet::reopenTogether({dsetKlassifikasjon});
  const QList<db::DataSet*> details{dsetSjangerForKlassifikasjon, dsetTemaForKlassifikasjon,
                                    dsetKlassifikasjonsPersonForFoto, dsetStedForKlassifikasjon};
  // The ID is taken from the classification just opened and not from klass. If the card points to
  // one that is not found, the details get 0 and do not show rows without their classification.
  // This is also why the classification must be opened first.
  for (db::DataSet* ds : details) ds->setVariable(QStringLiteral("klassifikasjons_id"), klassifikasjonsID());
  db::DataSet::reopenTogether(details);
}

void TframeWEKInfoFotoKort::SaveChanges() { SavePendingWork(); }

void TframeWEKInfoFotoKort::lagre() {
  LagreFotoKort(*this, [this] { lastKontroller(); });
}

// The pending work is thrown away before the card is read again, so there is nothing left to ask
// about and the question is turned off.
void TframeWEKInfoFotoKort::ForkastEndringer() {
  DiscardPendingWork();
  visKort(m_key, false);
}

// Having no card, whether told by 0 or by an exception, leaves vist false. Pasting needs a list of
// set-ups, a chosen set-up and a card. The buttons for places, themes and genres follow the
// classification instead, since lesKort can show a card that has none.
void TframeWEKInfoFotoKort::UpdateActions() {
  bool vist = false;
  try {
    vist = GetFotoKortID() > 0;
  } catch (const EOxaNoCurrentRecordError&) {
  }
  const auto services = GetDBServices();
  ui->acLagre->setEnabled(services && SaveHasWork(*services, this));
  ui->acRefresh->setEnabled(vist);
  ui->acSlettVerk->setEnabled(vist);
  ui->acKopier->setEnabled(m_kopieringsoppsett && m_kopieringsoppsett->HasSelectedSetup() && vist);
  const bool klass = klassifikasjonsID() > 0;
  ui->navPersoner->updateButtons();
  for (QWidget* w : std::initializer_list<QWidget*>{ui->btnLeggTilSteder, ui->btnFjernSted, ui->btnLeggTilTema,
                                                    ui->btnFjernTema, ui->btnLeggTilSjanger, ui->btnFjernSjanger})
    w->setEnabled(klass);
}

// Makes an empty card on the server and shows it. The ID goes in as null and comes back in the
// same parameter, filled by the package. The wait cursor ends with its block, before visKort puts
// up one of its own.
void TframeWEKInfoFotoKort::nyttKort() {
  MakeNewObject([this] {
    QVariant id;
    {
      auto vent = TL1WaitCursor::CreateProcess();
      TPackageCall call(MustGetDBSession(GetDBServices().get()), kPakke, QStringLiteral("NEW_EMPTY_KORT"));
      call.inOut(QStringLiteral("V_FOTO_KORT_ID"), QVariant(), db::DataType::Integer)
          .in(QStringLiteral("V_ANNEN_ARKIVIDENT"), QVariant(), db::DataType::Text)
          .execute();
      id = call.value(QStringLiteral("V_FOTO_KORT_ID"));
    }
    OXA_ASSERT_MSG(!id.isNull(), QStringLiteral("NEW_EMPTY_KORT ga ikke noe kort"));
    // The flag tells lesKort to make the classification although the card is still pending, and
    // ViewObject not to ask about saving. It has to be cleared on failure too, or later cards
    // would be shown without the question.
    m_nyttKort = true;
    try {
      // Showing gives the card its classification and commits both.
      visKort(QString::number(id.toLongLong()), false);
    } catch (...) {
      m_nyttKort = false;
      throw;
    }
    m_nyttKort = false;
  });
  ui->edtTittel->setFocus();
}

void TframeWEKInfoFotoKort::nyeKort() { NyeFotoKort(*this); }

void TframeWEKInfoFotoKort::slettKort() {
  // The ID is taken before the user is asked, and the same value goes to the package. With no
  // current card the call throws here, before any question. Afterwards an empty key clears the
  // viewer if the card was deleted; otherwise the same card is read again.
  const qint64 id = GetFotoKortID();
  OXA_ASSERT(id > 0);
  // The card goes in a transaction of its own: what else the window held is asked about first.
  SlettFotoKort(
      [&] {
        return DeleteInOwnTransaction(SaveQuestion(),
                                      QStringLiteral("Er du HELT sikker på at du ønsker å slette dette kortet?"), [&] {
                                        TPackageCall call(MustGetDBSession(GetDBServices().get()), kPakke,
                                                          QStringLiteral("FJERN_KORT"));
                                        call.in(QStringLiteral("V_FOTO_KORT_ID"), id, db::DataType::Integer).execute();
                                      });
      },
      [this](bool slettet) { visKort(slettet ? QString() : m_key, false); });
}

// Pastes the rows of the card that was left last into the one shown, by the chosen set-up. The
// detail rows get their classification from the onNewRecord hook, so there must be one before the
// paste starts.
void TframeWEKInfoFotoKort::limInn() {
  OXA_ASSERT(m_kopieringsoppsett != nullptr);
  OXA_ASSERT_MSG(klassifikasjonsID() > 0, QStringLiteral("Kortet har ingen klassifikasjon å lime inn i"));
  try {
    RunWithRefusalInWords([this] { m_kopieringsoppsett->WriteToDatasets(); });
    // A single pasted row stays open in its data set; it goes in with the others.
    for (db::DataSet* ds : {dsetSjangerForKlassifikasjon, dsetStedForKlassifikasjon, dsetTemaForKlassifikasjon,
                            dsetKlassifikasjonsPersonForFoto})
      if (ds->state() == db::DataSetState::Insert) ds->post();
  } catch (const std::exception& e) {
    // A row still open for insert would stay half made in its grid, so it is cancelled before the
    // error is passed on. KastOmRegistrertFraFoer may throw an error of its own; if it returns,
    // the first one is thrown again.
    for (db::DataSet* ds : {dsetSjangerForKlassifikasjon, dsetStedForKlassifikasjon, dsetTemaForKlassifikasjon,
                            dsetKlassifikasjonsPersonForFoto})
      if (ds->state() == db::DataSetState::Insert) ds->cancel();
    KastOmRegistrertFraFoer(e);
    throw;
  }
  // The grids show columns joined in from other tables, such as the name of a theme or the
  // municipality of a place. Reading the rows again brings these in for the pasted rows as well.
  for (db::DataSet* ds : {dsetSjangerForKlassifikasjon, dsetStedForKlassifikasjon, dsetTemaForKlassifikasjon,
                          dsetKlassifikasjonsPersonForFoto})
    ds->refresh();
  lastKontroller();
}

// fill sets just the key of the theme or genre. The classification's ID is put in by the
// onNewRecord hook, and the assertion keeps it from being 0.
void TframeWEKInfoFotoKort::postDetalj(db::DataSet* ds, const std::function<void()>& fill) {
  OXA_ASSERT(klassifikasjonsID() > 0);
  PostFotoRad(ds, fill);
}

// Sets up the person grid: the search for a person, the making of a new one, the role list and the
// navigator. It is called from the constructor, before there is a connection, so what needs the
// database is given as functions to be run later.
void TframeWEKInfoFotoKort::settOppPersoner() {
  db::DataSet* ds = dsetKlassifikasjonsPersonForFoto;
  TPersonSoekOppsett soek;
  soek.caption = QStringLiteral("Legg til person tilknyttet kortet");
  soek.headers = {{QStringLiteral("NAVN"), QStringLiteral("Navn")},
                  {QStringLiteral("ADRESSE"), QStringLiteral("Adresse")}};
  soek.hidden = {QStringLiteral("PERSON_ID")};
  soek.configure = [](TOxaSearchDialog& dialog) { dialog.SetSearchTextLabel(QStringLiteral("Søke&tekst")); };
  // The typed text is bound; the user's own wildcards stay wildcards.
  soek.query = [](QString& text, QString& sql, QVariantMap& binds) {
    // An empty search text lists the whole person table by name.
    if (text.isEmpty()) {
      sql = QStringLiteral("SELECT person_id, Navn, adresse from person ORDER BY NAVN");
      return;
    }
    sql = QStringLiteral("SELECT person_id, Navn, adresse from person WHERE Upper(NAVN) LIKE :tekst ORDER BY NAVN");
    // Both the name and the text are in upper case, so the search does not depend on the case
    // typed. "hans" is bound as %HANS% and finds "Johansen" as well.
    binds.insert(QStringLiteral("tekst"), QString(QLatin1Char('%') + text.toUpper() + QLatin1Char('%')));
  };
  soek.newPerson = [this](QWidget* parent, QString& navn) -> QVariant {
    QInputDialog input(parent);
    input.setWindowTitle(QStringLiteral("Legge til ny person i referansetabellen"));
    input.setLabelText(QStringLiteral("Navn"));
    input.setTextValue(navn);
    // A cancelled dialog and a blank name both return an invalid value, and no person is made.
    if (ExecModalDialog(input) != QDialog::Accepted || input.textValue().trimmed().isEmpty()) return {};
    // In the window's transaction: saved with the row that names the person.
    db::Query insert(MustGetDBSession(GetDBServices().get()));
    // The sequence gives the new ID, and RETURNING brings it back from the same statement, so no
    // second query is needed. navn is also set to the trimmed name, so the caller sees the name
    // that was stored.
    insert.setSql(QStringLiteral("INSERT INTO PERSON (PERSON_ID, NAVN) VALUES (nextval('person_id_seq'), :navn) "
                                 "RETURNING person_id"));
    insert.declareVariable(QStringLiteral("navn"), db::DataType::Text);
    insert.setVariable(QStringLiteral("navn"), input.textValue().trimmed());
    insert.execute();
    navn = input.textValue().trimmed();
    return insert.fieldAsInteger(0);
  };
  // The address is the person's, shown, not written.
  ds->hooks().afterOpen = [](db::DataSet& d) {
    if (db::Field* f = d.findField(QStringLiteral("ADRESSE"))) f->setReadOnly(true);
  };
  widgets::DataGrid* grid = ui->grdPersoner;
  // The services are handed over as a function, since they are fetched when a search is made and
  // not now. Picks are sent through run below, so that errors and buttons are handled as for the
  // other commands.
  m_personer = new TOxaPersonGridDatasetAndSearchDialogController([this] { return GetDBServices(); }, grid,
                                                                  std::move(soek), QStringLiteral("NAVN"),
                                                                  QStringLiteral("PERSON_ID"), ds, this);
  m_personer->Runner = [this](const std::function<void()>& pick) { run(pick); };
  // The name is typed as a search, the role chosen from its list; each row is posted as it is left
  // and waits in the transaction for "Lagre".
  m_personer->SetNameCellSearch(true);
  grid->setEditable(true);
  // The grid writes its cells on its own, outside run, so a refusal has to be reported here and
  // the buttons refreshed here.
  connect(grid, &widgets::DataGrid::writeRefused, this, [this](const QString& message) {
    ReportError(Exception(message));
    UpdateActions();
  });
  QStyledItemDelegate* rolle = LagOppslagsDelegat(this, dsetPersonRolle, QStringLiteral("NAVN"));
  // A delegate is set by column position, and the position of RolleNavn may change with the
  // columns. It is therefore looked up again at columnsChanged, and nothing is set while the
  // column is missing.
  const auto plasserRolle = [grid, rolle] {
    const int col = grid->findColumnByField(QStringLiteral("RolleNavn"));
    if (col >= 0) grid->view()->setItemDelegateForColumn(col, rolle);
  };
  connect(grid, &widgets::DataGrid::columnsChanged, this, plasserRolle);
  plasserRolle();
  ui->navPersoner->setDataSet(ds);
  ui->navPersoner->setVisibleButtons({widgets::DataNavigator::Insert, widgets::DataNavigator::Delete,
                                      widgets::DataNavigator::Post, widgets::DataNavigator::Cancel,
                                      widgets::DataNavigator::Refresh});
  // The navigator's commands run as the viewer's own do. A failing one gets the same treatment as
  // in limInn: KastOmRegistrertFraFoer may put an error of its own in place of the first.
  ui->navPersoner->setRunner([this](const std::function<void()>& command) {
    run([&] {
      try {
        RunWithRefusalInWords(command);
      } catch (const std::exception& e) {
        KastOmRegistrertFraFoer(e);
        throw;
      }
    });
  });
  // "+" makes the row and searches for its person at once; the role is chosen in the row.
  QToolButton* insert = ui->navPersoner->button(widgets::DataNavigator::Insert);
  // Takes away the handler the navigator has put on its own insert button. With both connected,
  // one click would run the navigator's insert as well as the one below.
  disconnect(insert, &QToolButton::clicked, nullptr, nullptr);
  connect(insert, &QToolButton::clicked, this, [this, ds] {
    run([this, ds] {
      OXA_ASSERT(klassifikasjonsID() > 0);
      // The row is made first, so the person picked has a row to go into. PickFrom is then given
      // an empty text, since nothing has been typed yet.
      RunWithRefusalInWords([ds] { ds->append(); });
      ui->grdPersoner->setFocus(Qt::OtherFocusReason);
      m_personer->PickFrom(QString(), false);
    });
  });
}

// Shared by the remove buttons for places, themes and genres; the row removed is the current one
// in the data set given.
void TframeWEKInfoFotoKort::fjernRad(db::DataSet* ds) {
  if (!ds->active() || ds->isEmpty()) return;
  // The removal waits for "Lagre" with the rest.
  RunWithRefusalInWords([ds] { ds->deleteRecord(); });
}

// Lets the user choose places in the schema of the viewer's own table. False means that the dialog
// was not accepted. If it was accepted but gives no list, stedIDer is left as the caller had it,
// which for leggTilSteder is empty.
bool TframeWEKInfoFotoKort::VelgSteder(QStringList& stedIDer) {
  TOxaMetaData_Table* sted = MetaTable()->GetMetaData()->FindTableByName(QStringLiteral("STED"), MetaTable()->SKJEMA());
  OXA_ASSERT_MSG(sted != nullptr, QStringLiteral("Fant ikke tabellen STED i skjemaet ") + MetaTable()->SKJEMA());
  auto selector = CreateObjectSelector(sted, GetDBServices());
  selector->SetMultiSelect(true);
  selector->SetReadOnly(true);
  if (!selector->Execute()) return false;
  if (auto valgt = selector->ExtractSelectedIDs()) stedIDer = *valgt;
  return true;
}

void TframeWEKInfoFotoKort::leggTilSteder() {
  OXA_ASSERT(klassifikasjonsID() > 0);
  QStringList ider;
  if (!VelgSteder(ider)) return;
  const qint64 klass = klassifikasjonsID();
  // All or none: a failing place undoes the ones before it, and what was pending stays.
  try {
    // PickIntoRows gets the inserts, the data set they concern and a function that describes the
    // places chosen. The rows are inserted with SQL and not through the data set, so the place
    // columns of the grid have to come from a new reading.
    PickIntoRows(
        [&] {
          // With places 4, 9 and 11 chosen and 9 refused, the exception leaves the loop: 11 is not
          // tried, and 4 is taken back.
          for (const QString& id : ider) {
            bool ok = false;
            const qint64 sted = id.toLongLong(&ok);
            if (!ok) throw Exception(QStringLiteral("Ugyldig sted: ") + id);
            db::Query insert(MustGetDBSession(GetDBServices().get()));
            insert.setSql(
                QStringLiteral("insert into KLASSIFIKASJON_STED (KLASSIFIKASJONS_ID, STED_ID) Values (:klass, :sted)"));
            insert.declareVariable(QStringLiteral("klass"), db::DataType::Integer);
            insert.declareVariable(QStringLiteral("sted"), db::DataType::Integer);
            insert.setVariable(QStringLiteral("klass"), klass);
            insert.setVariable(QStringLiteral("sted"), sted);
            insert.execute();
          }
        },
        {dsetStedForKlassifikasjon},
        [&] {
          return LinksTo(QStringLiteral("stedet"),
                         QStringLiteral("select sted_id::text, lokalitet from STED where sted_id in (%1)"), ider);
        });
  } catch (const std::exception& e) {
    KastOmRegistrertFraFoer(e);
    throw;
  }
}

void TframeWEKInfoFotoKort::leggTilTema() {
  QTreeWidgetItem* node = ui->trvTema->currentItem();
  // The theme's ID was stored on the node by ConnectToDatabase. No chosen node gives 0, which the
  // assertion stops. Both the button and activating a theme in the tree lead here.
  const qint64 tema = node ? node->data(0, Qt::UserRole).toLongLong() : 0;
  OXA_ASSERT_MSG(tema != 0, QStringLiteral("Velg et tema i treet"));
  postDetalj(dsetTemaForKlassifikasjon,
             [&] { dsetTemaForKlassifikasjon->fieldByName(QStringLiteral("TEMA_ID")).setValue(tema); });
}

void TframeWEKInfoFotoKort::leggTilSjanger() {
  // No choice is a normal state for the user to be in, for instance with an empty genre list, so
  // it is told in words. The box carries SJANGER_ID as data, and that is what the new row gets.
  if (ui->cboSjanger->currentIndex() < 0) throw Exception(QStringLiteral("Velg en sjanger først."));
  const QVariant sjanger = ui->cboSjanger->currentData();
  postDetalj(dsetSjangerForKlassifikasjon,
             [&] { dsetSjangerForKlassifikasjon->fieldByName(QStringLiteral("SJANGER_ID")).setValue(sjanger); });
}

// Fills in the registration date when the box is checked. A date already there is kept, and
// unchecking does not remove it.
void TframeWEKInfoFotoKort::registrertEndret(bool checked) {
  // Checked with no date: today.
  if (checked && dsetKort->active() && !dsetKort->isEmpty() &&
      dsetKort->fieldByName(QStringLiteral("REGISTRERT_DATO")).isNull()) {
    // The time is set to midnight, so the field holds the day alone. The date control does not
    // notice a write made straight to the field, and so the controls are loaded afterwards.
    skrivFelt(dsetKort, QStringLiteral("REGISTRERT_DATO"), QDateTime(QDate::currentDate(), QTime(0, 0)));
    lastKontroller();
  }
}

}  // namespace oxa
