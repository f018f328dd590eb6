/*
 * Loads copy set-ups from the database and their XML, writes them as XML, and uses them to move
 * chosen fields between registered data sets. Callers register data sets with AddDataset, call
 * ReadRows with a set-up id while the source object is current, and then WriteToDatasets once the
 * target is. ReadRows loads the set-up when the id changes, pairs its tables with the registered
 * names and gives each pair a row duplicator with the chosen columns. Table and field entries are
 * owned by their lists, so clearing a list ends the pointers handed out, while metadata objects
 * and data sets are only borrowed.
 */
#include "OXA_Kopieringsoppsett_Imp.h"

#include "L1DebugWindow.h"
#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData.h"
#include "OXA_MetaDataModel.h"
#include "OXA_Writer.h"
#include "OXA_XDom.h"
#include "Oxa_ManualXMLWriter.h"
#include "db/DataSet.h"
#include "db/Query.h"

#include <QtXml/QDomDocument>
#include <QtXml/QDomNodeList>

namespace oxa {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// An attribute value in double quotes, escaped so that any name gives well-formed XML.
QString attributeText(const QString& value) {
  // EscapeText comes first, since escaping & after these replacements would damage the references
  // they insert. A quote would end the attribute, and an XML parser turns a plain tab or line feed
  // in an attribute into a blank, so all three become references: a"b gives "a&quot;b".
  QString text = TOxaManualXMLWriter::EscapeText(value);
  text.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
  text.replace(QLatin1Char('\t'), QStringLiteral("&#9;"));
  text.replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

IOxaMetaDataConnection& connectionOf(TOXA_MetaController* controller) {
  OXA_ASSERT(controller && controller->GetMetaData());
  auto connection = controller->GetMetaData()->GetDatabaseConnection();
  OXA_ASSERT_MSG(connection, QStringLiteral("MetaControlleren har ingen databaseforbindelse"));
  return *connection;
}

}  // namespace

// ---- Unit routines -------------------------------------------------------------------------------

int Oxa_FinnKopieringsoppsettType(IOxaDBServices& services, const QString& typeName, bool mustExist) {
  // The name is bound, never pasted into the statement; % and _ in it still match as patterns.
  db::Query query(MustGetDBSession(&services));
  query.setSql(
      QStringLiteral("SELECT type_id from oxa_metadata.kopi_oppsett__type where upper(navn) like upper(:navn)"));
  query.declareVariable(QStringLiteral("navn"), db::DataType::Text);
  query.setVariable(QStringLiteral("navn"), typeName);
  query.execute();
  // No row and a null id both give -1. When a pattern matches several types, the first row
  // delivered decides, as the statement sets no order.
  const int id = (query.eof() || query.fieldIsNull(0)) ? -1 : int(query.fieldAsInteger(0));
  if (id == -1 && mustExist)
    RaiseInternalError(QStringLiteral("Ukjent kopi-oppsettstype: ") + typeName,
                       QStringLiteral("Oxa_FinnKopieringsoppsettType"));
  return id;
}

void Oxa_FyllKopieringsoppsettListe(IOxaDBServices& services, int typeID, QList<TOxaKopieringsoppsettValg>& strings) {
  // Built aside and assigned at the end, so the caller's list is unchanged if the query raises.
  QList<TOxaKopieringsoppsettValg> list;
  list.append({QStringLiteral("..blank.."), 0});
  QStringList names;
  QList<int> ids;
  services.FillStrings(
      QStringLiteral("select navn, kopi_oppsett_id from kopi_oppsett__oppsett where type_id=%1").arg(typeID), names,
      true, -1, &ids);
  // names and ids run in parallel: names A and B with ids 7 and 9 give "..blank.." 0, A 7, B 9.
  // value() covers an id list shorter than the names.
  for (int i = 0; i < names.size(); ++i) list.append({names.at(i), ids.value(i, -1)});
  strings = list;
}

// ---- Fields -----------------------------------------------------------------------------------------

TOxaKopieringsoppsett_Felt::TOxaKopieringsoppsett_Felt(TOxaKopieringsoppsett_Tabell* table, TOxaMetaData_Field* field)
    : m_field(field), m_table(table) {
  OXA_ASSERT(table);
  OXA_ASSERT(field);
}

void TOxaKopieringsoppsett_Felt::SkrivXML(IoxaWriterWithIndentHandling& writer) {
  writer.WriteLn(QStringLiteral("<felt navn=") + attributeText(m_field->NAVN()) + QStringLiteral("/>"));
}

// Adding a field twice gives two entries, and Finn then returns the first. The returned pointer
// stays valid while the list grows, because the vector holds pointers to the entries and not the
// entries themselves.
TOxaKopieringsoppsett_Felt* TOxaKopieringsoppsett_Felter::LeggTil(TOxaKopieringsoppsett_Tabell* table,
                                                                  TOxaMetaData_Field* field) {
  OXA_ASSERT(table);
  OXA_ASSERT(field);
  m_items.push_back(std::make_unique<TOxaKopieringsoppsett_Felt>(table, field));
  return m_items.back().get();
}

TOxaKopieringsoppsett_Felt* TOxaKopieringsoppsett_Felter::Finn(const TOxaMetaData_Field* field) const {
  for (const auto& item : m_items)
    if (item->Field() == field) return item.get();
  return nullptr;
}

// ---- Tables -------------------------------------------------------------------------------------------

TOxaKopieringsoppsett_Tabell::TOxaKopieringsoppsett_Tabell(TOxaMetaData_Table* table) : m_table(table) {
  OXA_ASSERT(table);
  m_name = table->GetNameWithoutSchema();
}

// Appends to the fields already listed, so calling it on an entry that has been filled lists them
// again.
void TOxaKopieringsoppsett_Tabell::LeggTilKopierbareFelt() {
  for (int i = 0; i < m_table->FieldCount(); ++i) {
    TOxaMetaData_Field* field = m_table->GetField(i);
    if (field->IncludeInCopying()) m_fields.LeggTil(this, field);
  }
}

void TOxaKopieringsoppsett_Tabell::LesFelterFraTabellElement(const QDomElement& element) {
  OXA_ASSERT(!element.isNull());
  // Finds elements at any depth below the table element, and the tag name is case-sensitive, so an
  // element written as Felt is passed over.
  const QDomNodeList fields = element.elementsByTagName(QStringLiteral("felt"));
  for (int i = 0; i < fields.count(); ++i) {
    const QString name = OXA_XDom::GetAttributeValue(fields.at(i).toElement(), QStringLiteral("navn"), {});
    if (name.isEmpty())
      RaiseInternalError(QStringLiteral("Manglende Feltnavn for <Felt> element"),
                         QStringLiteral("TOxaKopieringsoppsett_Tabell.LesFelterFraTabellElement"));
    // An unknown field is reported and left out, while the rest of the set-up still loads: of A, B
    // and C with B unknown, A and C remain. Writing the set-up afterwards therefore drops B from
    // the XML.
    if (TOxaMetaData_Field* field = m_table->FindFieldByName(name)) m_fields.LeggTil(this, field);
    else
      ShowMetaDataNotice(QStringLiteral("Fant ikke meta-felt: ") + name +
                         QStringLiteral(" i metabasen. Dette for tabellen: ") + m_table->NAVN());
  }
}

// Name and schema go into separate attributes because LesOppsettFraOppsettElement passes them
// separately to the table lookup.
void TOxaKopieringsoppsett_Tabell::SkrivXML(IoxaWriterWithIndentHandling& writer) {
  writer.WriteLn(QStringLiteral("<tabell navn=") + attributeText(m_name) + QStringLiteral(" skjema=") +
                 attributeText(m_table->SKJEMA()) + QLatin1Char('>'));
  writer.Indent();
  for (int i = 0; i < m_fields.Antall(); ++i) m_fields.Felt(i)->SkrivXML(writer);
  writer.Unindent();
  writer.WriteLn(QStringLiteral("</tabell>"));
}

// These names become the columns of the row duplicator in SetTable, so an entry without fields
// copies nothing.
QStringList TOxaKopieringsoppsett_Tabell::FeltNavn() const {
  QStringList names;
  for (int i = 0; i < m_fields.Antall(); ++i) names << m_fields.Felt(i)->Field()->NAVN();
  return names;
}

TOxaKopieringsoppsett_Tabeller::TOxaKopieringsoppsett_Tabeller(TOXA_MetaController* metaController)
    : m_metaController(metaController) {
  OXA_ASSERT(metaController);
}

TOxaKopieringsoppsett_Tabell* TOxaKopieringsoppsett_Tabeller::LeggTilTabellID(int tableID) {
  OXA_ASSERT(m_metaController->GetMetaData());
  TOxaMetaData_Table* table = m_metaController->GetMetaData()->FindTableByID(tableID);
  // The next line dereferences the table in the entry's constructor, so it relies on this call not
  // returning.
  if (!table) RaiseInternalError(QStringLiteral("Klarte ikke finne tabell_id med ID= %1").arg(tableID));
  return LeggTilTabell(table);
}

// Does not look for an existing entry: a table added twice is listed twice, and both finders
// return the first.
TOxaKopieringsoppsett_Tabell* TOxaKopieringsoppsett_Tabeller::LeggTilTabell(TOxaMetaData_Table* table) {
  m_items.push_back(std::make_unique<TOxaKopieringsoppsett_Tabell>(table));
  return m_items.back().get();
}

TOxaKopieringsoppsett_Tabell* TOxaKopieringsoppsett_Tabeller::FinnTabellNavn(const QString& name) const {
  for (const auto& item : m_items)
    if (QString::compare(item->Navn(), name, Qt::CaseInsensitive) == 0) return item.get();
  return nullptr;
}

// Compares addresses, not names, so the table must come from the same metadata object as the
// entries.
TOxaKopieringsoppsett_Tabell* TOxaKopieringsoppsett_Tabeller::FinnTabell(const TOxaMetaData_Table* table) const {
  for (const auto& item : m_items)
    if (item->Table() == table) return item.get();
  return nullptr;
}

void TOxaKopieringsoppsett_Tabeller::LesOppsettFraOppsettElement(const QDomElement& element) {
  OXA_ASSERT(!element.isNull());
  OXA_ASSERT(m_metaController && m_metaController->GetMetaData());
  const QString where = QStringLiteral("TOxaKopieringsoppsett_Tabeller.LesOppsettFraOppsettElement");
  // The old entries go before the first table is read. If a later element raises, the list holds
  // the tables read up to then, not the former set-up.
  Nullstill();
  const QDomNodeList tables = element.elementsByTagName(QStringLiteral("tabell"));
  for (int i = 0; i < tables.count(); ++i) {
    const QDomElement tableElement = tables.at(i).toElement();
    const QString name = OXA_XDom::GetAttributeValue(tableElement, QStringLiteral("navn"), {});
    if (name.isEmpty()) RaiseInternalError(QStringLiteral("Manglende Tabellnavn for <Tabell> element"), where);
    const QString schema = OXA_XDom::GetAttributeValue(tableElement, QStringLiteral("skjema"), {});
    TOxaMetaData_Table* table = m_metaController->GetMetaData()->FindTableByName(name, schema);
    // Stricter than for fields: a table missing from the metadata stops the whole reading, since
    // its fields could not be looked up at all.
    if (!table)
      RaiseInternalError(QStringLiteral("Fant ikke meta-tabell: ") + name + QStringLiteral(" i metabasen."), where);
    LeggTilTabell(table)->LesFelterFraTabellElement(tableElement);
  }
}

// ---- The type ------------------------------------------------------------------------------------------

TOxaKopieringsoppsettType::TOxaKopieringsoppsettType(TOXA_MetaController* metaController)
    : m_metaController(metaController) {
  OXA_ASSERT(metaController);
  m_tables = std::make_unique<TOxaKopieringsoppsett_Tabeller>(metaController);
}

void TOxaKopieringsoppsettType::NullstillTabeller() {
  // Puts a new object in place of the old one, so references obtained earlier from Tabeller() must
  // not be used after this. m_tables is never left null.
  m_tables = std::make_unique<TOxaKopieringsoppsett_Tabeller>(m_metaController);
}

// Fills the type from two queries: first its tables, each with every field marked for copying,
// then its own row. An id without a row in the type table raises only after the table list and
// m_typeID have been replaced.
void TOxaKopieringsoppsettType::LesFraID(int typeID) {
  IOxaMetaDataConnection& connection = connectionOf(m_metaController);
  NullstillTabeller();
  m_typeID = typeID;
  auto tables = connection.OpenRows(
      QStringLiteral("SELECT TABELL_ID FROM KOPI_OPPSETT__TABELL_FOR_TYPE WHERE TYPE_ID=%1").arg(typeID));
  for (; !tables->Eof(); tables->Next())
    m_tables->LeggTilTabellID(int(tables->AsInteger(QStringLiteral("TABELL_ID"))))->LeggTilKopierbareFelt();
  auto type = connection.OpenRows(QStringLiteral("SELECT * FROM KOPI_OPPSETT__TYPE WHERE TYPE_ID=%1").arg(typeID));
  if (type->Eof())
    RaiseInternalError(
        QStringLiteral("Fant ikke oppsettType med type_id= %1 KOPI_OPPSETT__TYPE meta-tabellen.").arg(typeID));
  m_defaultSetupID = int(type->AsInteger(QStringLiteral("DEFAULT_OPPSETT_ID")));
  m_name = type->AsString(QStringLiteral("NAVN"));
  m_description = type->AsString(QStringLiteral("BESKRIVELSE"));
  // Only the exact text "1" counts as true; an empty value or any other text gives false.
  m_flat = type->AsString(QStringLiteral("VIS_UTFLATET")) == QLatin1String("1");
}

// ---- The set-up -----------------------------------------------------------------------------------------

TOxaKopieringsoppsett::TOxaKopieringsoppsett(TOXA_MetaController* metaController,
                                             std::shared_ptr<IOxaDBServices> services)
    : m_metaController(metaController), m_services(std::move(services)) {
  OXA_ASSERT(metaController);
  OXA_ASSERT(m_services);
  m_tables = std::make_unique<TOxaKopieringsoppsett_Tabeller>(metaController);
}

void TOxaKopieringsoppsett::LesFraID(int setupID) {
  OXA_ASSERT(m_services);
  std::unique_ptr<db::DataSet> dataSet(m_services->OpenDataSet(
      QStringLiteral("SELECT * FROM KOPI_OPPSETT__OPPSETT WHERE KOPI_OPPSETT_ID=%1").arg(setupID)));
  // Checked here so that the message can name the id; LesFraDataset knows only the current row.
  if (dataSet->isEmpty())
    RaiseInternalError(
        QStringLiteral("Fant ikke oppsett med kopi_oppsett_id= %1 KOPI_OPPSETT__OPPSETT meta-tabellen.").arg(setupID));
  LesFraDataset(*dataSet);
}

// Reads the row the data set stands on and does not move it, so a caller can position a list of
// set-ups and load from it.
void TOxaKopieringsoppsett::LesFraDataset(db::DataSet& dataSet) {
  // Both ends at once mean an empty data set.
  if (dataSet.eof() && dataSet.bof())
    RaiseInternalError(QStringLiteral("Ingen gjeldende post i oppsettdatasett."),
                       QStringLiteral("TOxaKopieringsoppsettLesFraDataset"));
  const int id = int(dataSet.fieldByName(QStringLiteral("KOPI_OPPSETT_ID")).asInteger());
  // The XML is read before the id, name and description are assigned, so these keep their former
  // values if the XML raises.
  LesFraXML(dataSet.fieldByName(QStringLiteral("KOPI_OPPSETT_INNHOLD")).asString());
  OppsettID = id;
  Navn = dataSet.fieldByName(QStringLiteral("NAVN")).asString();
  Beskrivelse = dataSet.fieldByName(QStringLiteral("BESKRIVELSE")).asString();
}

// Replaces only the tables and their fields; OppsettID, Navn and Beskrivelse stay as they are.
void TOxaKopieringsoppsett::LesFraXML(const QString& text) {
  // Blank text is a valid set-up that copies nothing, so it clears the tables without going
  // through the parser.
  if (text.trimmed().isEmpty()) {
    Nullstill();
    return;
  }
  const QDomDocument document = OXA_XDom::ParseDocument(text);
  const QDomElement root = document.documentElement();
  // Raised before the tables are cleared, so the entries already held survive. The name of the
  // root element is not checked.
  if (root.isNull())
    RaiseInternalError(QStringLiteral("XML kopi-oppsett hovedelement."),
                       QStringLiteral("TOxaKopieringsoppsett.LesFraXML"));
  m_tables->LesOppsettFraOppsettElement(root);
}

// The id, name and description are not part of the XML; they live in their own columns. A set-up
// without tables gives just the opening and closing lines.
void TOxaKopieringsoppsett::SkrivXML(IoxaWriterWithIndentHandling& writer) {
  writer.WriteLn(QStringLiteral("<oppsett>"));
  writer.Indent();
  for (int i = 0; i < m_tables->Antall(); ++i) m_tables->Tabell(i)->SkrivXML(writer);
  writer.Unindent();
  writer.WriteLn(QStringLiteral("</oppsett>"));
}

QString TOxaKopieringsoppsett::HentXML() {
  auto writer = std::make_shared<ToxaWriterWithIndentHandlingImp>();
  writer->SetIndentString(QStringLiteral("   "));
  SkrivXML(*writer);
  // The writer hands back bytes, decoded here as UTF-8 so that Norwegian letters in names come
  // through whole.
  return QString::fromUtf8(writer->GetText());
}

// ---- Row duplicators -----------------------------------------------------------------------------------

TOxaKopieringsoppsett_RowDuplicators_Item::TOxaKopieringsoppsett_RowDuplicators_Item(const QString& tableNameOrAlias,
                                                                                     bool editCurrentRow,
                                                                                     db::DataSet* dataSet,
                                                                                     bool readAllRows)
    : m_name(tableNameOrAlias), m_dataSet(dataSet), m_readAllRows(readAllRows), m_editCurrentRow(editCurrentRow) {
  OXA_ASSERT(dataSet);
  // Has no columns yet, and Active is still false, so reading and writing pass this item by until
  // SetTable gives it a table with fields.
  m_duplicator = CreateRowDuplicator(editCurrentRow);
}

void TOxaKopieringsoppsett_RowDuplicators_Item::SetTable(TOxaKopieringsoppsett_Tabell* table) {
  OXA_ASSERT(table);
  // Columns can only be added to a duplicator here, so a new one is made for each set-up;
  // otherwise the columns of the previous set-up would be copied too. Rows read earlier go with
  // the old one, so ReadRows must follow before anything is written.
  m_duplicator = CreateRowDuplicator(m_editCurrentRow);
  m_duplicator->AddColumns(table->FeltNavn());
  Active = table->Felter().Antall() > 0;
}

void TOxaKopieringsoppsett_RowDuplicators_Item::ReadRows() {
  if (!Active) return;
  OXA_ASSERT(m_duplicator && m_dataSet);
  if (m_readAllRows) m_duplicator->ReadAllRows(*m_dataSet);
  else m_duplicator->ReadCurrentRow(*m_dataSet);
}

void TOxaKopieringsoppsett_RowDuplicators_Item::WriteToDataset() {
  if (!Active) return;
  const QString label = QStringLiteral("TOxaKopieringsoppsett_RowDuplicators_Item.WriteToDataset: ") +
                        (m_dataSet ? m_dataSet->objectName() : QString());
  DebugWindow().xBegin(label);
  OXA_ASSERT(m_duplicator);
  OXA_ASSERT(m_dataSet);
  // Only a warning, and the writing goes on. When the current row is to be edited the data set may
  // well be in another state, so it is not tested then.
  if (!m_editCurrentRow && m_dataSet->state() != db::DataSetState::Browse)
    DebugWindow().Warning(
        QStringLiteral("Datasettet: ") + m_dataSet->objectName() +
        QStringLiteral(" er ikke i browse mode under TOxaKopieringsoppsett_RowDuplicators_Item.WriteToDataset"));
  try {
    m_duplicator->WriteTo(*m_dataSet);
  } catch (...) {
    // Closes the debug window's block before passing the error on, so that later output is not
    // nested under this label.
    DebugWindow().xEnd(label);
    throw;
  }
  DebugWindow().xEnd(label);
}

TOxaKopieringsoppsett_RowDuplicators::TOxaKopieringsoppsett_RowDuplicators(int typeID,
                                                                           std::shared_ptr<IOxaDBServices> services,
                                                                           TOXA_MetaController* metaController) {
  m_type = std::make_unique<TOxaKopieringsoppsettType>(metaController);
  // Runs in the constructor, so an unknown type id raises and no object is made. The set-up
  // created next stays empty until RefreshRowDuplicators loads one.
  m_type->LesFraID(typeID);
  m_setup = std::make_unique<TOxaKopieringsoppsett>(metaController, std::move(services));
}

TOxaKopieringsoppsett_RowDuplicators::~TOxaKopieringsoppsett_RowDuplicators() = default;

// The data set is not owned and must outlive this object. Register data sets before the first
// ReadRows: after ReadRows(5), a newly added one stays inactive through another ReadRows(5), until
// RefreshRowDuplicators or ForgetSetup makes the set-up load again.
void TOxaKopieringsoppsett_RowDuplicators::AddDataset(const QString& tableNameOrAlias, bool readAllRows,
                                                      bool editCurrentRow, db::DataSet* dataSet) {
  m_items.push_back(std::make_unique<TOxaKopieringsoppsett_RowDuplicators_Item>(tableNameOrAlias, editCurrentRow,
                                                                                dataSet, readAllRows));
}

void TOxaKopieringsoppsett_RowDuplicators::RefreshRowDuplicators(int setupID) {
  // Zero while loading, so if the set-up raises, the next ReadRows tries again instead of taking a
  // half-prepared state as current.
  m_currentSetupID = 0;
  m_setup->LesFraID(setupID);
  for (const auto& item : m_items) {
    // The registered name must equal a table name without schema, letter case aside. Two data sets
    // registered under one name both get the same entry's columns.
    if (TOxaKopieringsoppsett_Tabell* table = m_setup->Tabeller().FinnTabellNavn(item->Name())) {
      item->SetTable(table);
    } else {
      DebugWindow().Warning(QStringLiteral("Klarte ikke finne TabellInfo for tabell med alias-/tabellnavn: ") +
                            item->Name() + kCrLf +
                            QStringLiteral("metode: TOxaKopieringsoppsett_RowDuplicators.RefreshRowDuplicators"));
      // Without this the item would go on copying the columns of the set-up loaded before.
      item->Active = false;
    }
  }
  m_currentSetupID = setupID;
}

void TOxaKopieringsoppsett_RowDuplicators::ReadRows(int setupID) {
  // ReadRows(7) twice loads the set-up once but reads the rows both times. Zero stands for no
  // set-up loaded, so asking for 0 in that state loads nothing.
  if (setupID != m_currentSetupID) {
    RefreshRowDuplicators(setupID);
    OXA_ASSERT(m_currentSetupID == setupID);
  }
  for (const auto& item : m_items) item->ReadRows();
}

// Writes what the last ReadRows collected, in the order of registration. If one data set raises,
// those before it have been written and those after it are not reached.
void TOxaKopieringsoppsett_RowDuplicators::WriteToDatasets() {
  for (const auto& item : m_items) item->WriteToDataset();
}

}  // namespace oxa
