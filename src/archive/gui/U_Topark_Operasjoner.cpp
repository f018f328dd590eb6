/*
 * Offers two operations on marked documents: one opens a window with all documents of the same
 * case, the other counts distinct documents and their pages. Both take the marked objects and the
 * database services from the operation arguments, and every document number passes through
 * ToparkDokNr before it is used. The case operation looks up the case, lets the user choose when
 * there are several, and leaves the window to VisDokumenterForSak. The count runs as a job that
 * must leave the session's transaction state as it found it. Handlers can be registered with
 * services of their own or created without them.
 */
#include "U_Topark_Operasjoner.h"

#include "F_NyObjektRedigering.h"
#include "F_VelgFraDataset.h"
#include "L1DebugWindow.h"
#include "L1SqlNames.h"
#include "L1basis.h"
#include "OXA_Application.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_InterfacedMetaController.h"
#include "OXA_MetaController.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectLists.h"
#include "OXA_SimpleQueryList.h"
#include "U_Topark.h"
#include "db/DataSet.h"
#include "db/Session.h"

#include <QtCore/QRegularExpression>

namespace oxa {

namespace {

// The schema of the table as it goes into SQL: a plain name, or the internal error.
QString schemaOf(TOxaMetaData_Table* table, const QString& where) {
  OXA_ASSERT(table != nullptr);
  const QString schema = table->SKJEMA();
  if (schema.isEmpty())
    RaiseInternalError(QStringLiteral("Behøver Skjemanavn i metabasen for tabellen:") + table->NAVN(), where);
  // The schema is concatenated into the SQL text, since a bind variable cannot stand for an
  // identifier. This check is what keeps anything but a plain name out of the statements.
  if (!IsPlainSqlName(schema))
    RaiseInternalError(QStringLiteral("Ugyldig skjemanavn i metabasen for tabellen ") + table->NAVN() +
                           QStringLiteral(": ") + schema,
                       where);
  return schema;
}

// Keeps a list alive as long as the window that shows it.
class ListeHolder final : public QObject {
 public:
  // As a QObject child of the window, the holder is deleted when the window is destroyed, and its
  // share of the list goes with it.
  ListeHolder(QObject* window, std::shared_ptr<IOxaDBList> list) : QObject(window), m_list(std::move(list)) {}

 private:
  std::shared_ptr<IOxaDBList> m_list;
};

}  // namespace

// Turns the text of an object ID into a document number, or throws. Up to 15 digits are accepted,
// with space around them, so the conversion cannot overflow a qint64: " 0042 " gives 42, while "",
// "-5", "12a" and "0" all end as 0 and raise the exception.
qint64 ToparkDokNr(const QString& id) {
  static const QRegularExpression whole(QStringLiteral("^\\s*[0-9]{1,15}\\s*$"));
  const qint64 n = whole.match(id).hasMatch() ? id.trimmed().toLongLong() : 0;
  if (n <= 0) throw Exception(QStringLiteral("Ugyldig dokumentnummer: ") + id);
  return n;
}

std::shared_ptr<IOxaDBServices> TToparkOperationBase::ServicesFor(IOxaOperationArguments& arguments) const {
  // The services of the window that runs the operation come first; those given at registration are
  // only the fallback. A handler created without services therefore depends on the arguments to
  // bring them.
  std::shared_ptr<IOxaDBServices> services = arguments.GetDBServices();
  if (!services) services = m_services;
  OXA_ASSERT_MSG(services != nullptr,
                 QStringLiteral("Operasjonen trenger databasetjenestene til vinduet som kjører den"));
  return services;
}

// ---- The documents of the same case ---------------------------------------------------------------

void TOperation_VisDokumenterForSammeSak::Execute(std::shared_ptr<IOxaOperationArguments> arguments) {
  OXA_ASSERT(arguments != nullptr);
  const std::shared_ptr<IOxaDBServices> services = ServicesFor(*arguments);
  std::shared_ptr<IOxaTableObjectIterator> objects = arguments->GetTargetObjects();
  OXA_ASSERT(objects != nullptr);
  qint64 sak = 0;
  TOxaMetaData_Table* table = nullptr;
  {
    auto wait = TOxaWaitManager::CreateWait();
    if (!objects->First()) throw Exception(QStringLiteral("Dokument ikke valgt."));
    // Taken while the iterator stands on the first object, because the search for further
    // documents below moves it on.
    table = objects->CurrentTable();
    OXA_ASSERT(table != nullptr);
    const QString prefix = schemaOf(table, QStringLiteral("Topark_VisDokumenterForSammeSak")) + QLatin1Char('.');
    const qint64 dokNr = ToparkDokNr(objects->CurrentObjectID());
    // Several marked: the first is the one, and the user hears so.
    bool flere = false;
    // Looks only for a second, different document and stops at the first one found. The text
    // comparison spares the parsing of plain repeats, and the numeric one catches other spellings:
    // 42, 42, 0042 is still one document, 42, 57 is several. An invalid number met on the way
    // throws.
    while (!flere && objects->Next())
      flere = !objects->Eof() && objects->CurrentObjectID().trimmed() != QString::number(dokNr) &&
              ToparkDokNr(objects->CurrentObjectID()) != dokNr;
    if (flere) {
      wait->RestoreCursor();
      PresentMessage(TL1MessageKind::Information,
                     QStringLiteral("Flere dokumenter er merket. Sakene til det første (doknr %1) brukes.").arg(dokNr));
    }
    db::DataSet saker;
    services->AssignConnectionTo(&saker);
    saker.setReadOnly(true);
    // The LEFT JOINs keep a case that has no event, with an empty description. DISTINCT is needed
    // because several logical documents of one physical document may belong to the same case,
    // which would otherwise be offered more than once.
    saker.setSql(
        QStringLiteral("SELECT DISTINCT SAK_I_DOKUMENT.SAK_ID, HENDELSE.BESKRIVELSE HENDELSE FROM ") + prefix +
        QStringLiteral("SAK_I_DOKUMENT JOIN ") + prefix +
        QStringLiteral("LOGISK_DOKUMENT ON LOGISK_DOKUMENT.ID=SAK_I_DOKUMENT.LOGISK_DOKUMENT_ID LEFT JOIN ") + prefix +
        QStringLiteral("SAK ON SAK_I_DOKUMENT.SAK_ID=SAK.ID LEFT JOIN ") + prefix +
        QStringLiteral("HENDELSE ON SAK.ID_HENDELSE = HENDELSE.ID WHERE LOGISK_DOKUMENT.FYSISK_DOKUMENT_NR=:doknr "
                       "AND SAK_I_DOKUMENT.SAK_ID IS NOT NULL ORDER BY 1"));
    saker.declareVariable(QStringLiteral("doknr"), db::DataType::Integer);
    saker.setVariable(QStringLiteral("doknr"), dokNr);
    saker.open();
    saker.fetchAll();
    if (saker.isEmpty()) throw Exception(QStringLiteral("Merkelig situasjon. Fant ikke saker for dette dokumentet."));
    if (saker.recordCount() > 1) {
      wait->RestoreCursor();
      saker.first();
      if (!VelgFraDatasett(QStringLiteral("Velg sak"), &saker)) throw Exception(QStringLiteral("Valg av sak avbrutt"));
    }
    // Reads the row the data set stands on: the only one, or the one current after the user's
    // choice. A cancelled choice has thrown before this point.
    sak = saker.fieldByName(QStringLiteral("SAK_ID")).asInteger();
  }
  // Called after the block, so that the query and the wait object are gone before the window
  // opens.
  VisDokumenterForSak(sak, services, table);
}

QString ToparkSakListeSQL(TOxaMetaData_Table* table, qint64 sakId) {
  const QString s = schemaOf(table, QStringLiteral("VisDokumenterForSak"));
  // The case is a number, written as one.
  return QStringLiteral("SELECT FYSISK_DOKUMENT.DOKNR FROM ") + s + QStringLiteral(".SAK_I_DOKUMENT, ") + s +
         QStringLiteral(".LOGISK_DOKUMENT, ") + s + QStringLiteral(".FYSISK_DOKUMENT ") +
         QStringLiteral("WHERE FYSISK_DOKUMENT.DOKNR=LOGISK_DOKUMENT.FYSISK_DOKUMENT_NR AND "
                        "LOGISK_DOKUMENT.ID=SAK_I_DOKUMENT.LOGISK_DOKUMENT_ID AND SAK_I_DOKUMENT.SAK_ID =") +
         QString::number(sakId);
}

void VisDokumenterForSak(qint64 sakId, const std::shared_ptr<IOxaDBServices>& services, TOxaMetaData_Table* table) {
  OXA_ASSERT(table != nullptr);
  // Must come before the schema is used below: ToparkSakListeSQL checks the name through schemaOf,
  // and the description query relies on that check when it concatenates the same schema.
  const QString sql = ToparkSakListeSQL(table, sakId);
  const QString s = table->SKJEMA();
  QString navn = QStringLiteral("Dokumenter vedrørende sak ") + QString::number(sakId);
  // The services serve only the title, so without them the window still opens. With a description
  // the title reads like "Dokumenter vedrørende sak 17  (Innbrudd)"; with none the parentheses are
  // left out.
  if (services) {
    const QString beskrivelse = services->SelectString(
        QStringLiteral("SELECT beskrivelse from ") + s + QStringLiteral(".hendelse, ") + s +
            QStringLiteral(".sak where sak.ID_HENDELSE = hendelse.ID and sak.id=") + QString::number(sakId),
        QString());
    if (!beskrivelse.isEmpty()) navn += QStringLiteral("  (") + beskrivelse + QLatin1Char(')');
  }
  auto liste = std::make_shared<TOxaSimpleQueryDBList>(table->TABELL_ID(), sql, navn);
  OXA_ASSERT(HasApplication());
  std::shared_ptr<IOXAMetaControllerEx> controller = GetApplication()->GetMetaController();
  OXA_ASSERT(controller != nullptr && controller->GetMetaController() != nullptr);
  TfrmObjektRedigering* window = TfrmObjektRedigering::BrowseList(controller->GetMetaController(), liste.get());
  // BrowseList gets a bare pointer, so something must own the list after this function returns.
  // The window owns the holder as its parent, hence no delete here; without a window the list goes
  // with the local pointer.
  if (window) new ListeHolder(window, liste);
}

// ---- The count ---------------------------------------------------------------------------------

void TOperation_TellFysiskeDokumenterOgSider::Execute(std::shared_ptr<IOxaOperationArguments> arguments) {
  OXA_ASSERT(arguments != nullptr);
  TOperationJob_TellFysiskeDokumenterOgSider job(ServicesFor(*arguments), arguments);
  job.Run();
}

TOperationJob_TellFysiskeDokumenterOgSider::TOperationJob_TellFysiskeDokumenterOgSider(
    std::shared_ptr<IOxaDBServices> services, std::shared_ptr<IOxaOperationArguments> arguments)
    : m_services(std::move(services)), m_arguments(std::move(arguments)), m_topark(std::make_unique<TTopark>()) {
  // The members are used from here on, as the parameters have been moved from and are empty.
  OXA_ASSERT(m_services != nullptr);
  m_topark->SetDBServices(m_services);
}

TOperationJob_TellFysiskeDokumenterOgSider::~TOperationJob_TellFysiskeDokumenterOgSider() = default;

void TOperationJob_TellFysiskeDokumenterOgSider::Run() {
  OXA_ASSERT(m_arguments != nullptr);
  // A job counts once. Numbers left from an earlier run would make CountDocument skip those
  // documents, while both totals start again from 0.
  OXA_ASSERT(m_counted.isEmpty());
  {
    auto wait = TOxaWaitManager::CreateWait();
    // The count only reads, but a package call opens a transaction as a change would: a window
    // that had none is left with none, so that it has nothing to save or lose afterwards.
    db::Session* session = FindDBSession(m_services.get());
    // Works through its destructor, so the rollback also happens when a count throws halfway.
    // hadTransaction is read before the first count; a transaction the window already had is left
    // open with its changes.
    struct Undo {
      std::shared_ptr<IOxaDBServices> services;
      db::Session* session;
      bool hadTransaction;
      ~Undo() {
        // An exception leaving a destructor would end the program, so a failed rollback stops
        // here.
        try {
          if (session && !hadTransaction && session->inTransaction()) services->Rollback();
        } catch (const std::exception&) {
          // Nothing was written; a connection gone has ended the transaction with it.
        }
      }
    } undo{m_services, session, session && session->inTransaction()};
    std::shared_ptr<IOxaTableObjectIterator> objects = m_arguments->GetTargetObjects();
    OXA_ASSERT(objects != nullptr);
    m_antall = 0;
    m_sider = 0;
    // With no objects the result is 0 documents and 0 pages. An invalid number ends the whole
    // count with an exception, and no partial result is shown.
    for (objects->First(); !objects->Eof(); objects->Next()) CountDocument(objects->CurrentObjectID());
  }
  // Shown after the block, when the transaction has been dealt with, so none opened by the count
  // stays open while the message waits for the user.
  ShowResult();
}

void TOperationJob_TellFysiskeDokumenterOgSider::CountDocument(const QString& dokNr) {
  const qint64 n = ToparkDokNr(dokNr);
  // Repeats are recognised by number, not by text. Documents 42 with 3 pages, 57 with 5 and then
  // "042" give 2 documents and 8 pages.
  if (m_counted.contains(n)) return;
  m_counted.insert(n);
  ++m_antall;
  // A result that cannot be read as a number converts to 0, so the document is counted but adds no
  // pages.
  m_sider += int(m_topark->BeregnAntallSider(n).toDouble());
}

QString TOperationJob_TellFysiskeDokumenterOgSider::ResultText() const {
  return QStringLiteral("Antall unike fysiske dokumenter: ") + QString::number(m_antall) +
         QStringLiteral("\r\n\r\nAntall sider på disse: ") + QString::number(m_sider);
}

void TOperationJob_TellFysiskeDokumenterOgSider::ShowResult() {
  PresentMessage(TL1MessageKind::Information, ResultText());
}

// ---- Registration ---------------------------------------------------------------------------------

void RegisterToparkOperations(IOxaOperationSystem* operationSystem, TOxaMetaData_Table* table,
                              std::shared_ptr<IOxaDBServices> services) {
  OXA_ASSERT(operationSystem != nullptr);
  OXA_ASSERT(table != nullptr);
  // The operations keep the table's name as the metadata writes it.
  operationSystem->RegisterOperationHandler(table->SKJEMA(), table->NAVN(),
                                            QString::fromLatin1(kToparkVisDokumenterForSammeSak),
                                            std::make_shared<TOperation_VisDokumenterForSammeSak>(services));
  operationSystem->RegisterOperationHandler(table->SKJEMA(), table->NAVN(),
                                            QString::fromLatin1(kToparkTellFysiskeDokumenterOgSider),
                                            std::make_shared<TOperation_TellFysiskeDokumenterOgSider>(services));
}

// These handlers carry no services, unlike the registered ones, so the arguments of each run must
// supply them or the assertion in ServicesFor fails.
QList<QPair<QString, std::shared_ptr<IOxaOperationHandler>>> ToparkOperasjonsHandlere() {
  return {{QString::fromLatin1(kToparkVisDokumenterForSammeSak),
           std::make_shared<TOperation_VisDokumenterForSammeSak>()},
          {QString::fromLatin1(kToparkTellFysiskeDokumenterOgSider),
           std::make_shared<TOperation_TellFysiskeDokumenterOgSider>()}};
}

}  // namespace oxa
