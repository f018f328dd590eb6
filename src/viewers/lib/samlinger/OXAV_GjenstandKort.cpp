#include "OXAV_GjenstandKort.h"

#include "ErrorRoutine.h"
#include "Exception.h"
#include "Fra_MediaGruppeEnhet_Enkel.h"
#include "Fra_MiniBilde.h"
#include "L1misc.h"
#include "OXA_BasisDialogs.h"
#include "OXA_DBControls.h"
#include "OXA_DOABasis.h"
#include "OXA_ObjectHTML.h"
#include "OXA_MetaDataModel.h"
#include "db/DataSet.h"

#include <QtCore/QDate>
#include <QtGui/QAction>
#include <QtGui/QValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {

// Initials are written in capitals, whatever the user types.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

}  // namespace

TOXAV_GjenstandKort::TOXAV_GjenstandKort(QWidget* parent, const QString& designName, const QString& table,
                                         const QString& sequence)
    : TframeObjektMedMediaObjekter(parent, designName), m_table(table), m_sequence(sequence) {
  dsetGjenstand = new db::DataSet(this);
  dsetGjenstand->setObjectName(QStringLiteral("dsetGjenstand"));
  dsetGjenstand->declareVariable(QStringLiteral("GJENSTAND_ID"), db::DataType::Integer);
  // The row waits in the window's session until "Lagre".
  dsetGjenstand->setCommitOnPost(false);
  dsetGjenstand->setKeyFields(QStringLiteral("GJENSTAND_ID"));
  dsetGjenstand->hooks().onNewRecord = [](db::DataSet& ds) {
    ds.fieldByName(QStringLiteral("REGISTRERINGSDATO")).setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
  };
  RenameTable(table, sequence);

  auto make = [this](const QString& name, const QString& text, const QString& hint) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setToolTip(hint.isEmpty() ? text : hint);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    return action;
  };
  actNy = make(QStringLiteral("actNy"), QStringLiteral("Ny"), {});
  actNy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  actLagre = make(QStringLiteral("actLagre"), QStringLiteral("Lagre"), {});
  actLagre->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  actAngre = make(QStringLiteral("actAngre"), QStringLiteral("Angre"),
                  QStringLiteral("Tilbakestiller oppdateringer på dette kortet"));
  actOppfrisk = make(QStringLiteral("actOppfrisk"), QStringLiteral("Oppfrisk"), {});
  actUtskrift = make(QStringLiteral("actUtskrift"), QStringLiteral("Utskrift"), {});
  GotoPrevAction()->setText(QStringLiteral("Forrige"));
  GotoNextAction()->setText(QStringLiteral("Neste"));
  if (auto* bar = findChild<QToolBar*>(QStringLiteral("ControlBar"))) {
    QAction* first = bar->actions().value(0);
    for (QAction* a : {actNy, actLagre, actAngre, actOppfrisk}) bar->insertAction(first, a);
    bar->addAction(actUtskrift);
  }
  connect(actNy, &QAction::triggered, this, [this] { runCommand([this] { newObject(); }); });
  connect(actLagre, &QAction::triggered, this, [this] { runCommand([this] { SaveChanges(); }); });
  connect(actAngre, &QAction::triggered, this, [this] { runCommand([this] { undo(); }); });
  // Showing the same object again asks nothing by itself (the photographs' frame does so after a
  // link changed); "Oppfrisk" asks first.
  connect(actOppfrisk, &QAction::triggered, this, [this] {
    runCommand([this] {
      AskSaveIfModified();
      RefreshObject();
    });
  });
  connect(actUtskrift, &QAction::triggered, this, [this] { runCommand([this] { printPage(); }); });
}

TOXAV_GjenstandKort::~TOXAV_GjenstandKort() = default;

QString TOXAV_GjenstandKort::sql() const {
  // The row's key is its ROWID, as text.
  return QStringLiteral("select gjenstand_id::text as rowid, %1.* from %1 where gjenstand_id=:gjenstand_id")
      .arg(m_table);
}

void TOXAV_GjenstandKort::RenameTable(const QString& table, const QString& sequence) {
  m_table = table;
  m_sequence = sequence;
  dsetGjenstand->setSql(sql());
  dsetGjenstand->setUpdatingTable(m_table);
  dsetGjenstand->setSequenceField(QStringLiteral("GJENSTAND_ID"), m_sequence);
}

void TOXAV_GjenstandKort::SetUpCard(QWidget* form) {
  m_form = form;
  auto* client = new QVBoxLayout(ClientPanel());
  client->setContentsMargins(0, 0, 0, 0);
  client->addWidget(form);
  m_html = form->findChild<TOxaObjectViewHTML*>(QStringLiteral("OxaObjectViewHTML"));
  m_museumsnr = form->findChild<QLineEdit*>(QStringLiteral("edtMuseumsnr"));
  m_links = new TOxaFieldLinks(dsetGjenstand, this);
  for (QWidget* w : form->findChildren<QWidget*>()) {
    const QString field = w->property("dataField").toString();
    if (field.isEmpty()) continue;
    // A control the form shows disabled only shows what the server keeps: it stays readable but
    // takes no typing (the links enable every control of a shown row).
    if (!w->isEnabled()) {
      if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setReadOnly(true);
      if (auto* date = qobject_cast<QDateEdit*>(w)) date->setReadOnly(true);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      if (w->property("upperCase").toBool()) edit->setValidator(new UpperCaseValidator(edit));
      m_links->link(edit, field);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
      m_links->link(memo, field);
    } else if (auto* date = qobject_cast<QDateEdit*>(w)) {
      m_links->link(date, field);
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
      m_links->link(box, field);
    }
  }
  // The head goes beside the thumbnail once its controls are bound.
  if (auto* head = form->findChild<QWidget*>(QStringLiteral("pnlHead"))) {
    auto* top = new QVBoxLayout(TopRightPanel());
    top->setContentsMargins(4, 2, 4, 2);
    top->addWidget(head);
  }
}

void TOXAV_GjenstandKort::InitForTable(TOXA_MetaController* metaController, int tableID) {
  TframeObjektMedMediaObjekter::InitForTable(metaController, tableID);
  m_metaController = metaController;
}

void TOXAV_GjenstandKort::ConnectToDatabase() {
  // The base gives the session to every data set of the viewer and makes the thumbnail.
  TframeObjektMedMediaObjekter::ConnectToDatabase();
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  OXA_ASSERT(services != nullptr);
  // The actions follow the session as the session tells its work, whatever changed it (a typed
  // edit, a photograph unlinked).
  QObject::disconnect(m_workWatch);
  m_workWatch = WatchPendingWork(*services, this, [this] { UpdateActions(); });
  dsetGjenstand->close();
  dsetGjenstand->setVariable(QStringLiteral("GJENSTAND_ID"), QVariant());
  dsetGjenstand->open();
  if (m_html) {
    OXA_ASSERT_MSG(m_metaController != nullptr, QStringLiteral("Fremviseren har ingen metakontroller"));
    m_html->SetDBServices(services);
    m_html->SetTableID(MetaTable() ? MetaTable()->TABELL_ID() : 0);
    m_html->SetMetaController(m_metaController);
  }
  if (!m_mediagrupper && m_form) {
    // The media cards new photographs go on are those the collection's set-up names.
    if (auto* panel = m_form->findChild<QWidget*>(QStringLiteral("pnlMediaGruppe")))
      m_mediagrupper = LagMediaGruppeEnhetForSamlingsobjekt(panel, services, MetaTable(), this);
  }
  UpdateActions();
}

void TOXAV_GjenstandKort::ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument>) {
  if (!m_shown || key != m_shownKey) {
    AskSaveIfModified();
  } else if (const std::shared_ptr<IOxaDBServices> services = GetDBServices()) {
    // The same object again (a photograph unlinked or added): what was typed stays pending.
    services->PostPendingEdits(this);
  }
  m_shown = true;
  m_shownKey = key;
  m_unsavedRowShown = false;
  dsetGjenstand->close();
  dsetGjenstand->setVariable(QStringLiteral("GJENSTAND_ID"), key.isEmpty() ? QVariant() : QVariant(key.toLongLong()));
  dsetGjenstand->open();
  if (m_html && !key.isEmpty()) m_html->SetObjectKey(key);
  if (MiniBilde()) MiniBilde()->ShowFromField(dsetGjenstand, QStringLiteral("MEDIAGRUPPE_ENHETS_ID"));
  if (m_mediagrupper) m_mediagrupper->VisMediaGrupper(shownObjectKey());
  UpdateActions();
}

QString TOXAV_GjenstandKort::shownObjectKey() const {
  if (!dsetGjenstand->active() || dsetGjenstand->isEmpty()) return {};
  const db::Field& key = dsetGjenstand->fieldByName(QStringLiteral("GJENSTAND_ID"));
  return key.isNull() ? QString() : key.asString();
}

void TOXAV_GjenstandKort::GetCurrentObjectID(QString& id) {
  id.clear();
  if (!dsetGjenstand->active() || dsetGjenstand->isEmpty()) return;
  const db::Field& key = dsetGjenstand->fieldByName(QStringLiteral("GJENSTAND_ID"));
  if (key.isNull()) return;
  id = key.asString();
  if (id == QLatin1String("0"))
    throw Exception(QStringLiteral("Gjenstanden har nøkkelen 0, som ikke er en gyldig gjenstand i %1.").arg(m_table));
}

bool TOXAV_GjenstandKort::HasCurrentObject() {
  QString id;
  GetCurrentObjectID(id);
  return !id.isEmpty();
}

void TOXAV_GjenstandKort::SaveChanges() {
  SavePendingWork();
  followRow(true);
  UpdateActions();
}

void TOXAV_GjenstandKort::undo() {
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  if (!services) return;
  // The same pending as the save question's: the viewer's edits and the window's transaction.
  DiscardPendingWork();
  // A new row that was dropped leaves nothing to show; a changed one shows as stored.
  if (dsetGjenstand->active() && !dsetGjenstand->isEmpty()) dsetGjenstand->refreshRecord();
  if (MiniBilde()) MiniBilde()->ShowFromField(dsetGjenstand, QStringLiteral("MEDIAGRUPPE_ENHETS_ID"));
  m_links->load();
  followRow(true);
}

void TOXAV_GjenstandKort::newObject() {
  AskSaveIfModified();
  if (!dsetGjenstand->active()) dsetGjenstand->open();
  dsetGjenstand->insert();
  followRow(false);
  if (m_museumsnr) m_museumsnr->setFocus();
}

void TOXAV_GjenstandKort::followRow(bool stored) {
  const QString key = shownObjectKey();
  const bool moved = m_mediagrupper && m_mediagrupper->ShownKey() != key;
  if (!moved && !(stored && m_unsavedRowShown)) return;
  // A page asked for before the row was stored showed no object: asked again once it is.
  if (m_html && !key.isEmpty()) {
    if (m_html->ObjectKey() == key) m_html->ShowObject();
    else m_html->SetObjectKey(key);
  }
  if (MiniBilde()) MiniBilde()->ShowFromField(dsetGjenstand, QStringLiteral("MEDIAGRUPPE_ENHETS_ID"));
  if (m_mediagrupper) m_mediagrupper->VisMediaGrupper(key);
  m_unsavedRowShown = !stored;
}

void TOXAV_GjenstandKort::printPage() {
  AskSaveIfModified();
  if (!m_html) return;
  m_html->ShowObject();
  m_html->Print();
}

void TOXAV_GjenstandKort::runCommand(const std::function<void()>& command) {
  RunHandled([&] { RunWithRefusalInWords(command); });
  UpdateActions();
}

void TOXAV_GjenstandKort::UpdateActions() {
  const std::shared_ptr<IOxaDBServices> services = GetDBServices();
  // Neither asks the server in a way that raises: a connection the server ended keeps its work.
  const bool pending = services &&
                       (SaveHasWork(*services, this) || (m_mediagrupper && m_mediagrupper->HasPendingChanges()));
  actLagre->setEnabled(pending);
  actAngre->setEnabled(pending);
  actNy->setEnabled(services != nullptr);
  actOppfrisk->setEnabled(services != nullptr);
  actUtskrift->setEnabled(services != nullptr && m_html != nullptr);
}

}  // namespace oxa
