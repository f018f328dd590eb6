// The demo application holds together: its metadata names real tables and columns, its layouts
// and keys name its own tables and fields, its pictures are pictures, and it is large enough to
// measure.
#include "ServerTestSupport.h"

#include <QtGui/QImage>
#include <QtXml/QDomDocument>
#include <gtest/gtest.h>

using namespace oxa::db;
using namespace oxa::test;

namespace {

// Checks the demo database by letting its metadata drive the queries: the tests read table, field,
// key and layout descriptions and compare them with the PostgreSQL catalogue or with the rows of
// the tables described. Tests get their session from everything(), which opens the administrator's
// session and sets its roles to 'ALL', so no state passes between tests through C++ objects. Most
// checks walk a result set with one SCOPED_TRACE per row, so a failure names the offending row.
// Floors on row counts keep a loop over an empty result from passing unnoticed.
std::unique_ptr<Session> everything() {
  auto s = administrator();
  run(*s, QStringLiteral("select compat.set_roles('ALL')"));
  return s;
}

}  // namespace

// Every field of the metadata is a column of its table, of a type its DATA_TYPE stands for.
TEST(DemoTest, FieldsAreColumnsOfTheirTables) {
  auto s = everything();
  // The left join keeps a metadata field that has no matching column, with a null pg_type, where
  // an inner join would hide it. Names are lowered because PostgreSQL folds unquoted identifiers,
  // and split_part takes the table from a qualified name: 'foto.fotokort' gives 'fotokort'.
  auto q = run(*s,
               QStringLiteral(
                   "select t.navn tabell, f.navn felt, upper(f.data_type) data_type, c.data_type pg_type, c.udt_name "
                   "from oxa_metadata.skjema__felt f join oxa_metadata.skjema__tabell t using (tabell_id) "
                   "left join information_schema.columns c on c.table_schema = lower(t.skjema) "
                   " and c.table_name = lower(split_part(t.navn, '.', 2)) and c.column_name = lower(f.navn) "
                   "order by 1, 2"));
  // Maps each DATA_TYPE, in upper case as the query returns it, to the information_schema type
  // names it may stand for. A DATA_TYPE absent from this map yields an empty list, so the field
  // fails: a new kind of field needs an entry here.
  const QHash<QString, QStringList> fits = {
      {QStringLiteral("NUMBER"), {QStringLiteral("integer"), QStringLiteral("numeric"), QStringLiteral("bigint")}},
      {QStringLiteral("VARCHAR2"), {QStringLiteral("character varying"), QStringLiteral("text")}},
      {QStringLiteral("CLOB"), {QStringLiteral("text")}},
      {QStringLiteral("DATE"), {QStringLiteral("date"), QStringLiteral("timestamp without time zone")}},
      {QStringLiteral("ORDIMAGE"), {QStringLiteral("USER-DEFINED")}},
  };
  int fields = 0;
  for (; !q->eof(); q->next(), ++fields) {
    const QString where = q->fieldAsString(0) + u'.' + q->fieldAsString(1);
    SCOPED_TRACE(where.toStdString());
    // Stops the test at the first missing column, since the type comparisons below have nothing to
    // compare with. A wrong type is only an EXPECT, so the remaining fields are still checked.
    ASSERT_FALSE(q->fieldIsNull(3)) << "no such column";
    EXPECT_TRUE(fits.value(q->fieldAsString(2)).contains(q->fieldAsString(3))) << q->fieldAsString(3).toStdString();
    // information_schema reports 'USER-DEFINED' for such a type, which would fit another
    // user-defined type equally well, so the udt_name has to settle it.
    if (q->fieldAsString(2) == QStringLiteral("ORDIMAGE")) {
      EXPECT_EQ(q->fieldAsString(4), QStringLiteral("ordimage"));
    }
  }
  // A broken join that returned no rows would otherwise pass, because the loop would never run.
  EXPECT_GT(fields, 80);
}

// Keys, sequences, foreign keys and pick lists of the metadata work on the tables.
TEST(DemoTest, KeysSequencesAndPickListsWork) {
  auto s = everything();
  auto tables =
      run(*s, QStringLiteral(
                  "select tabell_id, navn, primaer_nokkel_felt, sekvens from oxa_metadata.skjema__tabell order by 1"));
  for (; !tables->eof(); tables->next()) {
    const QString table = tables->fieldAsString(1);
    SCOPED_TRACE(table.toStdString());
    // Tables without a key field in the metadata skip both key checks.
    if (!tables->fieldIsNull(2)) {
      EXPECT_EQ(count(*s, QStringLiteral("%1 where %2 is null").arg(table, tables->fieldAsString(2))), 0);
      // Compares all rows with distinct key values: keys 1, 2, 2 give 3 = 2, which is false.
      // count(distinct) leaves nulls out, so a null key would fail here too; the check before it
      // tells the two causes apart.
      EXPECT_EQ(
          value(*s, QStringLiteral("select count(*) = count(distinct %2) from %1").arg(table, tables->fieldAsString(2)))
              .toBool(),
          true);
    }
    if (!tables->fieldIsNull(3)) {
      // the next id is free
      const qint64 next =
          value(*s, QStringLiteral("SELECT nextval('%1') FROM DUAL").arg(tables->fieldAsString(3))).toLongLong();
      // A sequence lagging behind the loaded rows would hand out an id already in use, and the
      // first insert would then collide. Reading nextval uses the number up, and PostgreSQL does
      // not give it back on rollback, so each run moves the sequence on.
      EXPECT_EQ(count(*s, QStringLiteral("%1 where %2 = %3").arg(table, tables->fieldAsString(2)).arg(next)), 0);
    }
  }
  // every pair of a foreign key joins, and no row refers to a missing row
  auto keys = run(*s,
                  QStringLiteral("select k.navn, f.navn, t.navn, k.felt_par from oxa_metadata.skjema__fremmed_nokkel k "
                                 "join oxa_metadata.skjema__tabell f on f.tabell_id = k.fra_tabell_id "
                                 "join oxa_metadata.skjema__tabell t on t.tabell_id = k.til_tabell_id"));
  for (; !keys->eof(); keys->next()) {
    SCOPED_TRACE(keys->fieldAsString(0).toStdString());
    // The pair is written with '#' between the two columns: 'a#b' means column a of the referring
    // table and column b of the table referred to. Exactly two parts are demanded before pair[1]
    // is read, so a key over several columns would stop the test here.
    const QStringList pair = keys->fieldAsString(3).split(u'#', Qt::SkipEmptyParts);
    ASSERT_EQ(pair.size(), 2);
    // Counts referring rows that have no partner. Null references are left out, since an empty
    // foreign key refers to nothing.
    EXPECT_EQ(count(*s,
                    QStringLiteral("%1 a where a.%2 is not null and not exists (select 1 from %3 b where b.%4 = a.%2)")
                        .arg(keys->fieldAsString(1), pair[0], keys->fieldAsString(2), pair[1])),
              0);
  }
  // pick lists answer with TEKST, and lookups with ID as well
  auto picks = run(*s,
                   QStringLiteral(
                       "select felt_id, popup_type, popup_query from oxa_metadata.skjema__felt where popup_type <> 0"));
  // Counts the pick lists tried. The query takes fields whose popup_type is neither 0 nor null, as
  // a null fails the comparison in SQL.
  int n = 0;
  for (; !picks->eof(); picks->next(), ++n) {
    SCOPED_TRACE(picks->fieldAsString(0).toStdString());
    // The stored text is run exactly as it stands, with no parameters, so a pick list that needed
    // a bound value would fail here.
    auto p = run(*s, picks->fieldAsString(2));
    EXPECT_GT(p->rowCount(), 0);
    EXPECT_GE(p->fieldIndex(QStringLiteral("TEKST")), 0);
    // Type 1 is the lookup, which needs an ID column beside the text; the other types need only
    // TEKST.
    if (picks->fieldAsInteger(1) == 1) {
      EXPECT_GE(p->fieldIndex(QStringLiteral("ID")), 0);
    }
  }
  EXPECT_GT(n, 10);
}

// Layouts and search set-ups name tables below their root and fields of those tables.
TEST(DemoTest, StoredLayoutsNameTheirOwnTablesAndFields) {
  auto s = everything();
  // Brings three stores into one shape: a label for the trace, the table the layout is meant for,
  // and the XML. The loop below can then treat them alike.
  auto q = run(
      *s,
      QStringLiteral(
          "select 'felt ' || felt_oppsett_id, tabell_id, felt_oppsett_innhold from skjema__felt_oppsett "
          "union all select 'søk ' || soeke_oppsett_id, type_id, soeke_oppsett_innhold from skjema__soeke_oppsett "
          "union all select 'init ' || soeke_oppsett_id, type_id, soeke_oppsett_innhold from v_skjema__init_oppsett__som_so"));
  int n = 0;
  for (; !q->eof(); q->next(), ++n) {
    SCOPED_TRACE(q->fieldAsString(0).toStdString());
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(q->fieldAsString(2)));
    const QDomNodeList nodes = doc.elementsByTagName(QStringLiteral("Node"));
    ASSERT_GT(nodes.size(), 0);
    // Elements come in document order, so the first Node is the outermost one, and its table must
    // be the one the row is stored for.
    EXPECT_EQ(nodes.at(0).toElement().attribute(QStringLiteral("TableID")).toLongLong(), q->fieldAsInteger(1));
    // Built in full before the fields are read. It is keyed by node ID rather than table, so the
    // same table may stand at several places in the tree.
    QHash<QString, QString> tableOfNode;
    for (int i = 0; i < nodes.size(); ++i) {
      const QDomElement e = nodes.at(i).toElement();
      tableOfNode.insert(e.attribute(QStringLiteral("ID")), e.attribute(QStringLiteral("TableID")));
      const QDomElement parent = e.parentNode().toElement();
      // The top node's parent is not a Node, so it needs no key. For the others direction matters:
      // a key from table 1 to table 2 with bruk_invers '0' allows 2 below 1, and with '1' it
      // allows 1 below 2.
      if (parent.tagName() == QStringLiteral("Node")) {
        // a child node is a table a foreign key leads to from its parent
        EXPECT_GE(
            count(*s,
                  QStringLiteral(
                      "skjema__fremmed_nokkel where (fra_tabell_id = %1 and til_tabell_id = %2 and bruk_invers = '0') "
                      "or (fra_tabell_id = %2 and til_tabell_id = %1 and bruk_invers = '1')")
                      .arg(parent.attribute(QStringLiteral("TableID")), e.attribute(QStringLiteral("TableID")))),
            1);
      }
    }
    const QDomNodeList fields = doc.elementsByTagName(QStringLiteral("Field"));
    ASSERT_GT(fields.size(), 0);
    for (int i = 0; i < fields.size(); ++i) {
      const QDomElement f = fields.at(i).toElement();
      // A field points to its node through either of two attribute names; Node wins where it is
      // present.
      const QString node = f.hasAttribute(QStringLiteral("Node")) ? f.attribute(QStringLiteral("Node"))
                                                                  : f.attribute(QStringLiteral("NodeID"));
      // Must stop the test, because operator[] on a missing node would insert an empty table id
      // and the SQL built from it would be malformed.
      ASSERT_TRUE(tableOfNode.contains(node));
      EXPECT_EQ(count(*s, QStringLiteral("skjema__felt where felt_id = %1 and tabell_id = %2")
                              .arg(f.attribute(QStringLiteral("ID")), tableOfNode[node])),
                1);
    }
  }
  EXPECT_GT(n, 10);
}

// Table icons and named symbols are pictures of their format's size.
TEST(DemoTest, GraphicSymbolsArePicturesOfTheirFormat) {
  auto s = everything();
  struct Source {
    const char* sql;
  };
  // The queries share one column order, which the loop reads by position: label, expected width,
  // expected height, image bytes. The icon queries have no where clause, so every table must carry
  // both sizes.
  const Source sources[] = {
      {"select f.name, f.width, f.height, getcontent(i.image) from oxa_metadata.oxa__image i "
       "join oxa_metadata.oxa__image_format f on f.name = i.format"},
      {"select '16x16 ' || navn, 16, 16, ikon_lite from oxa_metadata.skjema__tabell"},
      {"select '32x32 ' || navn, 32, 32, ikon_stort from oxa_metadata.skjema__tabell"},
  };
  for (const Source& src : sources) {
    auto q = run(*s, QString::fromLatin1(src.sql));
    ASSERT_GT(q->rowCount(), 0);
    for (; !q->eof(); q->next()) {
      SCOPED_TRACE(q->fieldAsString(0).toStdString());
      QImage image;
      // Loading finds the format from the bytes and fails on anything that is no picture. The size
      // checks would mean nothing on an image that did not load, hence the ASSERT.
      ASSERT_TRUE(image.loadFromData(q->fieldAsBytes(3)));
      EXPECT_EQ(image.width(), q->fieldAsInteger(1));
      EXPECT_EQ(image.height(), q->fieldAsInteger(2));
      EXPECT_TRUE(image.hasAlphaChannel());
    }
  }
  // both formats hold every named symbol, and the tree's node types name symbols that exist
  EXPECT_EQ(count(*s, QStringLiteral("(select name from oxa_metadata.oxa__image where format in ('16x16', '32x32') "
                                     "group by name having count(*) <> 2) x")),
            0);
  // A node type may leave bilde_navn null; only a name that matches no symbol counts as an error.
  EXPECT_EQ(count(*s, QStringLiteral("oxa_metadata.tre__nodetype n where bilde_navn is not null and not exists "
                                     "(select 1 from oxa_metadata.oxa__image i where i.name = n.bilde_navn)")),
            0);
}

// The collections, the example and the system's own tables, each in its category, with a table
// large enough to measure.
TEST(DemoTest, CollectionsAndTheirSize) {
  auto s = everything();
  // The whole list is compared, in kategori_id order, so adding, renaming or reordering a top
  // category means changing this list as well.
  EXPECT_EQ(
      column(*s,
             QStringLiteral(
                 "select navn from ma_skjema__tabell_kategori where super_kategori_id is null order by kategori_id")),
      (QStringList{QStringLiteral("Fotosamlinga"), QStringLiteral("Kunstsamlinga"), QStringLiteral("Arkivet"),
                   QStringLiteral("Eksempel"), QStringLiteral("Fotoarkivet"), QStringLiteral("Kunstsamlingen"),
                   QStringLiteral("Historisk kunstsamling"), QStringLiteral("Kunsthistorie"),
                   QStringLiteral("Odontologi"), QStringLiteral("Kirkesamlingen"), QStringLiteral("Bygdesamlingen"),
                   QStringLiteral("Tekstilsamlingen"), QStringLiteral("Etnografi"), QStringLiteral("System")}));
  EXPECT_GE(count(*s, QStringLiteral("foto.fotokort")), 1000000);
  for (const char* t : {"kunst.verk", "arkiv.dokument", "eks.ting", "eks.eier", "foto.fotograf"})
    EXPECT_GT(count(*s, QString::fromLatin1(t)), 10) << t;
  // every application of the model has tables, and -1 (the program's default) has them all
  EXPECT_EQ(count(*s, QStringLiteral("ma_skjema__tabell_for_appl where applikasjon_id = -1")),
            count(*s, QStringLiteral("ma_skjema__tabell")));
  // Counts applications with no table at all, so zero means each has at least one.
  EXPECT_EQ(count(*s, QStringLiteral(
                          "oxa_metadata.skjema__applikasjon a where not exists "
                          "(select 1 from ma_skjema__tabell_for_appl t where t.applikasjon_id = a.applikasjon_id)")),
            0);
}

// Saved lists of every kind; the SQL and query lists' statements run for their tables.
TEST(DemoTest, SavedListsOfEveryKind) {
  auto s = everything();
  // A list with neither a query nor a shortcut type is the plain kind, which holds stored object
  // ids.
  EXPECT_GT(count(*s, QStringLiteral("lister__liste where sporring is null and snarvegtype is null")), 0);
  // A query list is known by its first seven characters, the length of '<QUERY>', after leading
  // blanks are dropped and case is levelled: '  <Query>' counts. The next statement uses the
  // opposite test, so a stored query falls in one group or the other.
  EXPECT_GT(count(*s, QStringLiteral("lister__liste where upper(substr(ltrim(sporring), 1, 7)) = '<QUERY>'")), 0);
  auto sqlLists = run(*s, QStringLiteral("select liste_id, sporring from lister__liste where sporring is not null "
                                         "and upper(substr(ltrim(sporring), 1, 7)) <> '<QUERY>'"));
  ASSERT_GT(sqlLists->rowCount(), 0);
  for (; !sqlLists->eof(); sqlLists->next()) {
    SCOPED_TRACE(sqlLists->fieldAsString(0).toStdString());
    // The stored statement runs unchanged in this session and must find at least one row, so demo
    // data and saved lists have to be changed together.
    EXPECT_GT(run(*s, sqlLists->fieldAsString(1))->rowCount(), 0);
  }
  for (const char* type : {"KATALOG", "LISTE", "SOKJESKJEMA"})
    EXPECT_GT(count(*s, QStringLiteral("lister__liste where snarvegtype = '%1'").arg(QString::fromLatin1(type))), 0)
        << type;
  for (const char* type : {"NAVIGATOR", "SIST_AKSESSERT", "STANDARDNAVIGATOR"})
    EXPECT_GT(count(*s, QStringLiteral("lister__katalog where katalogtype = '%1'").arg(QString::fromLatin1(type))), 0)
        << type;
}
