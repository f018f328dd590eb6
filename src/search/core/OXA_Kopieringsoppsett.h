#pragma once
// Copy set-ups: which fields of which tables go over when the user copies one registered object
// into another. Set-ups are grouped by type; a type names the tables that may take part, and each
// set-up of the type lists, per table, the fields to copy. A set-up is stored in the metadata
// schema as a small XML text:
//
//   <oppsett>
//      <tabell navn="FOTOKORT" skjema="FOTO">
//         <felt navn="FOTOGRAF_ID"/>
//      </tabell>
//   </oppsett>
//
// (CR LF after every line, three blanks per level, no declaration).
//
// The classes: the type, the set-up and its table and field entries, reading and writing their
// XML, and the row duplicators that read the chosen fields of a viewer's data sets and write them
// into the data sets of another object.

#include "oxa_search_core_export.h"
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

class QDomElement;

namespace oxa {

class IOxaDBServices;

// The id of the copy set-up type of that name (compared without regard to case; % and _ in the
// name match as patterns), or -1. With mustExist an unknown name raises the internal error.
OXA_SEARCH_CORE_EXPORT int Oxa_FinnKopieringsoppsettType(IOxaDBServices& services, const QString& typeName,
                                                         bool mustExist);

// A choice list entry: the text and its tag.
using TOxaKopieringsoppsettValg = QPair<QString, int>;

// The choice list of a type's set-ups: "..blank.." tagged 0, then each set-up's name tagged with
// its id (-1 when it has none), in the order the database gives them.
OXA_SEARCH_CORE_EXPORT void Oxa_FyllKopieringsoppsettListe(IOxaDBServices& services, int typeID,
                                                           QList<TOxaKopieringsoppsettValg>& strings);

namespace db {
class DataSet;
}

class IOxaRowDuplicator;
class IoxaWriterWithIndentHandling;
class TOXA_MetaController;
class TOxaMetaData_Field;
class TOxaMetaData_Table;
class TOxaKopieringsoppsett_Tabell;

class OXA_SEARCH_CORE_EXPORT TOxaKopieringsoppsett_Felt {
 public:
  TOxaKopieringsoppsett_Felt(TOxaKopieringsoppsett_Tabell* table, TOxaMetaData_Field* field);
  virtual ~TOxaKopieringsoppsett_Felt() = default;
  TOxaMetaData_Field* Field() const { return m_field; }
  TOxaKopieringsoppsett_Tabell* Tabell() const { return m_table; }
  virtual void SkrivXML(IoxaWriterWithIndentHandling& writer);

 private:
  TOxaMetaData_Field* m_field;
  TOxaKopieringsoppsett_Tabell* m_table;
};

class OXA_SEARCH_CORE_EXPORT TOxaKopieringsoppsett_Felter {
 public:
  TOxaKopieringsoppsett_Felt* LeggTil(TOxaKopieringsoppsett_Tabell* table, TOxaMetaData_Field* field);
  TOxaKopieringsoppsett_Felt* Finn(const TOxaMetaData_Field* field) const;
  int Antall() const { return int(m_items.size()); }
  TOxaKopieringsoppsett_Felt* Felt(int index) const { return m_items.at(size_t(index)).get(); }
  void Nullstill() { m_items.clear(); }

 private:
  std::vector<std::unique_ptr<TOxaKopieringsoppsett_Felt>> m_items;
};

class OXA_SEARCH_CORE_EXPORT TOxaKopieringsoppsett_Tabell {
 public:
  explicit TOxaKopieringsoppsett_Tabell(TOxaMetaData_Table* table);
  virtual ~TOxaKopieringsoppsett_Tabell() = default;
  TOxaMetaData_Table* Table() const { return m_table; }
  // The table's name without schema, taken when the entry was made.
  const QString& Navn() const { return m_name; }
  TOxaKopieringsoppsett_Felter& Felter() { return m_fields; }
  const TOxaKopieringsoppsett_Felter& Felter() const { return m_fields; }
  // Every field of the table marked for copying, in the table's field order.
  void LeggTilKopierbareFelt();
  void LesFelterFraTabellElement(const QDomElement& element);
  virtual void SkrivXML(IoxaWriterWithIndentHandling& writer);
  // The field names, in order.
  QStringList FeltNavn() const;

 private:
  TOxaMetaData_Table* m_table;
  QString m_name;
  TOxaKopieringsoppsett_Felter m_fields;
};

class OXA_SEARCH_CORE_EXPORT TOxaKopieringsoppsett_Tabeller {
 public:
  explicit TOxaKopieringsoppsett_Tabeller(TOXA_MetaController* metaController);
  TOxaKopieringsoppsett_Tabell* LeggTilTabellID(int tableID);
  TOxaKopieringsoppsett_Tabell* LeggTilTabell(TOxaMetaData_Table* table);
  void Nullstill() { m_items.clear(); }
  int Antall() const { return int(m_items.size()); }
  TOxaKopieringsoppsett_Tabell* Tabell(int index) const { return m_items.at(size_t(index)).get(); }
  // By the name without schema, letter case ignored; null when none.
  TOxaKopieringsoppsett_Tabell* FinnTabellNavn(const QString& name) const;
  TOxaKopieringsoppsett_Tabell* FinnTabell(const TOxaMetaData_Table* table) const;
  void LesOppsettFraOppsettElement(const QDomElement& element);
  TOXA_MetaController* MetaController() const { return m_metaController; }

 private:
  TOXA_MetaController* m_metaController;
  std::vector<std::unique_ptr<TOxaKopieringsoppsett_Tabell>> m_items;
};

class OXA_SEARCH_CORE_EXPORT TOxaKopieringsoppsettType {
 public:
  explicit TOxaKopieringsoppsettType(TOXA_MetaController* metaController);
  void LesFraID(int typeID);
  void NullstillTabeller();
  TOxaKopieringsoppsett_Tabeller& Tabeller() { return *m_tables; }
  int TypeID() const { return m_typeID; }
  int DefaultOppsettID() const { return m_defaultSetupID; }
  const QString& Navn() const { return m_name; }
  const QString& Beskrivelse() const { return m_description; }
  bool VisUtflatet() const { return m_flat; }

 private:
  TOXA_MetaController* m_metaController;
  std::unique_ptr<TOxaKopieringsoppsett_Tabeller> m_tables;
  int m_typeID = 0;
  int m_defaultSetupID = 0;
  QString m_name;
  QString m_description;
  bool m_flat = false;
};

class OXA_SEARCH_CORE_EXPORT TOxaKopieringsoppsett {
 public:
  TOxaKopieringsoppsett(TOXA_MetaController* metaController, std::shared_ptr<IOxaDBServices> services);
  void Nullstill() { m_tables->Nullstill(); }
  void LesFraID(int setupID);
  void LesFraDataset(db::DataSet& dataSet);
  void LesFraXML(const QString& text);
  QString HentXML();
  void SkrivXML(IoxaWriterWithIndentHandling& writer);
  TOxaKopieringsoppsett_Tabeller& Tabeller() { return *m_tables; }
  TOXA_MetaController* MetaController() const { return m_metaController; }
  const std::shared_ptr<IOxaDBServices>& DBServices() const { return m_services; }

  int OppsettID = 0;
  QString Navn;
  QString Beskrivelse;

 private:
  TOXA_MetaController* m_metaController;
  std::unique_ptr<TOxaKopieringsoppsett_Tabeller> m_tables;
  std::shared_ptr<IOxaDBServices> m_services;
};

// A data set a viewer registered, with its row duplicator.
class TOxaKopieringsoppsett_RowDuplicators_Item {
 public:
  TOxaKopieringsoppsett_RowDuplicators_Item(const QString& tableNameOrAlias, bool editCurrentRow, db::DataSet* dataSet,
                                            bool readAllRows);
  void ReadRows();
  // A new row duplicator whose columns are the entry's fields; active when it lists any.
  void SetTable(TOxaKopieringsoppsett_Tabell* table);
  void WriteToDataset();
  const QString& Name() const { return m_name; }
  db::DataSet* DataSet() const { return m_dataSet; }
  bool Active = false;
  const std::shared_ptr<IOxaRowDuplicator>& RowDuplicator() const { return m_duplicator; }

 private:
  QString m_name;
  db::DataSet* m_dataSet;
  bool m_readAllRows;
  bool m_editCurrentRow;
  std::shared_ptr<IOxaRowDuplicator> m_duplicator;
};

class OXA_SEARCH_CORE_EXPORT TOxaKopieringsoppsett_RowDuplicators {
 public:
  TOxaKopieringsoppsett_RowDuplicators(int typeID, std::shared_ptr<IOxaDBServices> services,
                                       TOXA_MetaController* metaController);
  ~TOxaKopieringsoppsett_RowDuplicators();
  void AddDataset(const QString& tableNameOrAlias, bool readAllRows, bool editCurrentRow, db::DataSet* dataSet);
  int Antall() const { return int(m_items.size()); }
  TOxaKopieringsoppsett_RowDuplicators_Item* Element(int index) const { return m_items.at(size_t(index)).get(); }
  void ReadRows(int setupID);
  void RefreshRowDuplicators(int setupID);
  // The next ReadRows loads the set-up again (after the set-ups were edited).
  void ForgetSetup() { m_currentSetupID = 0; }
  void WriteToDatasets();
  int CurrentSetupID() const { return m_currentSetupID; }
  TOxaKopieringsoppsettType& Type() { return *m_type; }

 private:
  int m_currentSetupID = 0;
  std::vector<std::unique_ptr<TOxaKopieringsoppsett_RowDuplicators_Item>> m_items;
  std::unique_ptr<TOxaKopieringsoppsettType> m_type;
  std::unique_ptr<TOxaKopieringsoppsett> m_setup;
};

}  // namespace oxa
