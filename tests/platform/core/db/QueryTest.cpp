/*
 * Checks how a query carries values to the server and back. Each test has its own session and a
 * table with a column for each of several value types. Variables are declared with a type, then
 * set, then sent by execute; the same query can be executed again with new values. Results are
 * read through a cursor that starts on the first row and moves with next() until eof(), by column
 * index or name. Other tests cover binary results, out variables, the server's raw text and the
 * errors raised on wrong use.
 */
#include "DbTestSupport.h"
#include "db/DbError.h"
#include "db/Query.h"

#include <QtCore/QBuffer>
#include <string_view>
#include <gtest/gtest.h>

using namespace oxa::db;
using oxa::test::adminExec;
using oxa::test::newSession;
using oxa::test::uniqueName;

namespace {

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = uniqueName(QStringLiteral("t_query"));
    // Only the quoted name keeps its capitals on the server; the others are folded to lower case.
    // The tests of field names need both kinds.
    adminExec(QStringLiteral("create table %1 (id integer primary key, txt varchar(4000), note text, "
                             "amount numeric(12,2), seen timestamp, pic bytea, ids integer[], flag boolean, "
                             "\"MixedCase\" integer)")
                  .arg(table));
    session = newSession();
  }
  void TearDown() override {
    // Closed before the drop, because inserts the tests leave uncommitted hold a lock on the table
    // that the drop would wait for.
    session.reset();
    adminExec(QStringLiteral("drop table if exists %1").arg(table));
  }
  // The condition goes into the statement as SQL, not as a bound value. The count runs in the
  // test's own session and so includes its uncommitted rows.
  qint64 count(const QString& where = QStringLiteral("true")) {
    Query q(session.get());
    q.setSql(QStringLiteral("select count(*) from %1 where %2").arg(table, where));
    q.execute();
    return q.fieldAsInteger(0);
  }
  QString table;
  std::unique_ptr<Session> session;
};

// Dates and time stamps read as local times to the second, the same each time they are read
// again (as a grid and a form read them over and over), whatever came between.
TEST_F(QueryTest, DatesReadTheSameEachTime) {
  struct Case {
    const char* sql;
    QDateTime expected;
  };
  // The fraction is cut off, not rounded: 10.75 seconds reads as 10. In Central Europe the clocks
  // skipped 02:30 on 31 March 2024; the expected value is built by the same local-time
  // constructor, so the comparison holds in whatever zone the test runs.
  const Case cases[] = {
      {"date '2001-01-31'", QDateTime(QDate(2001, 1, 31), QTime(0, 0))},
      {"timestamp '2001-01-31 13:45:10'", QDateTime(QDate(2001, 1, 31), QTime(13, 45, 10))},
      {"timestamp '2001-01-31 13:45:10.75'", QDateTime(QDate(2001, 1, 31), QTime(13, 45, 10))},
      {"date '1899-12-30'", QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
      {"timestamp '2024-03-31 02:30:00'", QDateTime(QDate(2024, 3, 31), QTime(2, 30))},
  };
  QStringList columns;
  for (const Case& c : cases) columns << QString::fromLatin1(c.sql);
  Query q(session.get());
  // All cases become columns of one select, so column i belongs to cases[i]. The three identical
  // rows let each value be read again after the others have been read in between.
  q.setSql(QStringLiteral("select %1 from generate_series(1, 3)").arg(columns.join(QStringLiteral(", "))));
  q.execute();
  for (int round = 0; round < 3; ++round, q.next()) {
    ASSERT_FALSE(q.eof());
    for (int i = 0; i < int(std::size(cases)); ++i) {
      SCOPED_TRACE(cases[i].sql);
      // A date and a timestamp column both count as Date; a plain date reads as midnight.
      EXPECT_EQ(q.fieldType(i), DataType::Date);
      EXPECT_EQ(q.fieldAsDate(i), cases[i].expected);
      EXPECT_EQ(q.fieldAsDate(i).timeSpec(), Qt::LocalTime);
    }
  }
}

// Values that must stay data whatever they look like.
TEST_F(QueryTest, AwkwardTextsRoundTripUnchanged) {
  const QStringList values = {
      QStringLiteral("O'Brien"),
      QStringLiteral("two '' quotes and \"double\""),
      QStringLiteral("back\\slash \\' and \\\\"),
      QStringLiteral(":name and :id inside"),
      QStringLiteral("$1 $2 $$ dollar $q$"),
      QStringLiteral("'); drop table x; --"),
      QStringLiteral("Blåbærsyltetøy – Ærlig talt, ÅØÆ; Ελληνικά; 日本語"),
      QStringLiteral("line\nbreak\ttab"),
  };
  Query ins(session.get());
  // The names :txt and :TXT are one variable, so both columns get the same value from a single
  // declaration.
  ins.setSql(QStringLiteral("insert into %1 (id, txt, note) values (:id, :txt, :TXT || '')").arg(table));
  ins.declareVariable(QStringLiteral("id"), DataType::Integer);
  // The declaration may carry the leading colon, and its case does not matter: the value is set
  // below under "txt".
  ins.declareVariable(QStringLiteral(":Txt"), DataType::Text);
  for (int i = 0; i < values.size(); ++i) {
    ins.setVariable(QStringLiteral("ID"), i);
    ins.setVariable(QStringLiteral("txt"), values[i]);
    ins.execute();
    EXPECT_EQ(ins.rowsProcessed(), 1);
  }
  Query sel(session.get());
  // The value is also the search condition, so a text changed on its way in or out would find no
  // row or compare unequal.
  sel.setSql(QStringLiteral("select txt, note from %1 where txt = :v").arg(table));
  sel.declareVariable(QStringLiteral("v"), DataType::Text);
  for (const QString& v : values) {
    SCOPED_TRACE(v.toStdString());
    sel.setVariable(QStringLiteral("v"), v);
    sel.execute();
    ASSERT_EQ(sel.rowCount(), 1);
    EXPECT_EQ(sel.fieldAsString(0), v);
    EXPECT_EQ(sel.fieldAsString(QStringLiteral("Note")), v);
  }
  EXPECT_EQ(count(), values.size());
}

// A list of texts is one value: no element is split at a comma, a "#" or a brace, trimmed, or
// read as NULL, and the awkward texts above come through as they are.
TEST_F(QueryTest, ATextListTravelsAsOneArrayElementByElement) {
  const QStringList values = {QStringLiteral("a,b"),         QStringLiteral(" blanks "),
                              QStringLiteral("{brace}"),     QStringLiteral("NULL"),
                              QStringLiteral("x#y#"),        QStringLiteral("back\\slash \""),
                              QStringLiteral("'); drop --"), QStringLiteral("Blåbær")};
  Query q(session.get());
  // The ordinality numbers the elements from 1, and sorting by it brings them back in list order,
  // so the two lists can be compared directly.
  q.setSql(QStringLiteral("select k, n from unnest(:list) with ordinality as u(k, n) order by n"));
  q.declareVariable(QStringLiteral("list"), DataType::TextArray);
  q.setVariable(QStringLiteral("list"), values);
  q.execute();
  QStringList got;
  for (; !q.eof(); q.next()) got << q.fieldAsString(0);
  EXPECT_EQ(got, values);
  // An empty list gives no row, not one row with an empty element. The declaration stays in force
  // for the second run.
  q.setVariable(QStringLiteral("list"), QStringList());
  q.execute();
  EXPECT_EQ(q.rowCount(), 0);
}

TEST_F(QueryTest, EmptyStringIsNull) {
  Query q(session.get());
  q.setSql(QStringLiteral("insert into %1 (id, txt) values (1, :t)").arg(table));
  q.declareVariable(QStringLiteral("t"), DataType::Text);
  q.setVariable(QStringLiteral("t"), QString(""));
  q.execute();
  EXPECT_EQ(count(QStringLiteral("txt is null")), 1);
}

TEST_F(QueryTest, TypedValuesAndNulls) {
  Query ins(session.get());
  ins.setSql(
      QStringLiteral(
          "insert into %1 (id, amount, seen, pic, ids, flag, note) values (:id, :amount, :seen, :pic, :ids, :flag, :note)")
          .arg(table));
  ins.declareVariable(QStringLiteral("id"), DataType::Integer);
  ins.declareVariable(QStringLiteral("amount"), DataType::Float);
  ins.declareVariable(QStringLiteral("seen"), DataType::Date);
  ins.declareVariable(QStringLiteral("pic"), DataType::Blob);
  ins.declareVariable(QStringLiteral("ids"), DataType::IntegerArray);
  ins.declareVariable(QStringLiteral("flag"), DataType::Boolean);
  ins.declareVariable(QStringLiteral("note"), DataType::Clob);
  const QDateTime when(QDate(2001, 1, 31), QTime(13, 45, 10));
  QByteArray bytes;
  // Each byte value from 0 to 255 occurs once, including the zero byte, the quote and the
  // backslash, so a value cut at a zero or wrongly escaped shows up.
  for (int i = 0; i < 256; ++i) bytes.append(char(i));
  // Three letters repeated 50000 times make 150000 characters, or 300000 bytes in UTF-8.
  const QString longText = QString(QStringLiteral("æøå")).repeated(50000);
  ins.setVariable(QStringLiteral("id"), 1);
  ins.setVariable(QStringLiteral("amount"), 1234.5);
  ins.setVariable(QStringLiteral("seen"), when);
  // The buffer reads straight from the byte array and must be open before the query can read from
  // it.
  QBuffer picStream(&bytes);
  picStream.open(QIODevice::ReadOnly);
  ins.setVariableFromStream(QStringLiteral("pic"), picStream);
  // Deliberately unsorted, so that the read-back also shows that the element order is kept.
  ins.setVariable(QStringLiteral("ids"), QVariantList{3, 1, 2});
  ins.setVariable(QStringLiteral("flag"), true);
  ins.setVariable(QStringLiteral("note"), longText);
  ins.execute();
  ins.setVariable(QStringLiteral("id"), 2);
  // An invalid QVariant binds NULL whatever type the variable was declared with. Without this the
  // second row would repeat the values of the first, since variables keep them between runs.
  for (const char* n : {"amount", "seen", "pic", "ids", "flag", "note"})
    ins.setVariable(QString::fromLatin1(n), QVariant());
  ins.execute();

  Query q(session.get());
  q.setSql(
      QStringLiteral("select id, amount, seen, pic, ids, flag, note, \"MixedCase\", 1 as \"lower\" from %1 order by id")
          .arg(table));
  q.execute();
  ASSERT_EQ(q.rowCount(), 2);
  EXPECT_EQ(q.fieldName(0), QStringLiteral("ID"));
  // A name with capitals in it is given as it stands, while the all lower-case id above comes as
  // ID. Lookups by name ignore case.
  EXPECT_EQ(q.fieldName(7), QStringLiteral("MixedCase"));
  EXPECT_EQ(q.fieldIndex(QStringLiteral("mixedcase")), 7);
  // An unknown name gives -1 when asked for its index, but throws when asked for its value.
  EXPECT_EQ(q.fieldIndex(QStringLiteral("nothing")), -1);
  EXPECT_THROW(q.field(QStringLiteral("nothing")), DbError);
  EXPECT_EQ(q.fieldType(0), DataType::Integer);
  EXPECT_EQ(q.fieldType(1), DataType::Float);
  EXPECT_EQ(q.fieldType(2), DataType::Date);
  EXPECT_EQ(q.fieldType(3), DataType::Blob);
  EXPECT_EQ(q.fieldType(4), DataType::IntegerArray);
  EXPECT_EQ(q.fieldType(5), DataType::Boolean);
  EXPECT_DOUBLE_EQ(q.fieldAsFloat(1), 1234.5);
  EXPECT_EQ(q.fieldAsDate(2), when);
  EXPECT_EQ(q.fieldAsBytes(3), bytes);
  auto stream = q.fieldAsStream(3);
  EXPECT_EQ(stream->readAll(), bytes);
  // The elements come back as 64-bit integers, hence the LL.
  EXPECT_EQ(q.field(4).toList(), (QVariantList{3LL, 1LL, 2LL}));
  EXPECT_TRUE(q.field(5).toBool());
  EXPECT_EQ(q.fieldAsString(QStringLiteral("NOTE")), longText);
  q.next();
  EXPECT_FALSE(q.eof());
  // Column 7, the mixed-case one, is null because neither insert filled it. Column 8 is the
  // constant 1 and is left out.
  for (int c = 1; c <= 7; ++c) EXPECT_TRUE(q.fieldIsNull(c)) << c;
  EXPECT_EQ(q.fieldAsString(1), QString());
  q.next();
  EXPECT_TRUE(q.eof());
}

// Rows asked for in binary form read as the same values as in text form, and only the statement
// that asked gets them so: the session's own reads around it and the next statement stay text.
TEST_F(QueryTest, BinaryResultsReadAsTextResultsDo) {
  QByteArray bytes;
  for (int i = 0; i < 256; ++i) bytes.append(char(i));
  Query ins(session.get());
  ins.setSql(QStringLiteral("insert into %1 (id, txt, pic, flag) values (7, 'æøå ÆØÅ', :pic, true)").arg(table));
  ins.declareVariable(QStringLiteral("pic"), DataType::Blob);
  ins.setVariable(QStringLiteral("pic"), bytes);
  ins.execute();
  // Committed so that the transaction state checked below comes from the reads alone, and so that
  // the rollback at the end of each case does not remove the row.
  session->commit();

  // The bigint lies above 2147483647, the 32-bit limit, so a value read with the wrong width would
  // come out different.
  const QString sql = QStringLiteral(
      "select id, -12::smallint s, 9000000000::bigint b, txt, 'x'::text t, pic, flag, 2.5::float8 f, "
      "null::integer n, %2 from %1");
  struct Case {
    const char* name;
    const char* tail;  // the last column, and the statement's end
    bool locks;
  };
  // The first case runs outside a transaction. The second appends "for update", which takes a row
  // lock and so leaves the session in one.
  const Case cases[] = {{"plain read", "'y'::varchar v", false}, {"row lock in a transaction", "'y'::varchar v", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString text = sql.arg(table, QString::fromLatin1(c.tail));
    if (c.locks) text += QStringLiteral(" for update");
    Query asText(session.get());
    asText.setSql(text);
    asText.execute();
    Query asBinary(session.get());
    asBinary.setSql(text);
    asBinary.setBinaryResults(true);
    asBinary.execute();
    ASSERT_EQ(asBinary.rowCount(), 1);
    for (int col = 0; col < asText.fieldCount(); ++col) {
      // The text query is the reference: each column must match it both as a value and as a
      // string.
      EXPECT_EQ(asBinary.field(col), asText.field(col)) << asText.fieldName(col).toStdString();
      EXPECT_EQ(asBinary.fieldAsString(col), asText.fieldAsString(col)) << asText.fieldName(col).toStdString();
    }
    EXPECT_EQ(asBinary.fieldAsInteger(2), 9000000000LL);
    EXPECT_EQ(asBinary.fieldAsStream(5)->readAll(), bytes);
    EXPECT_EQ(session->inTransaction(), c.locks) << "the session's bookkeeping read its own checks";
    // Ends the transaction that the row lock opened, so the next case starts without one.
    session->rollback();
  }

  // A type the layer does not decode in binary form says so instead of answering garbage.
  Query numeric(session.get());
  numeric.setSql(QStringLiteral("select 12.5::numeric(12,2) a"));
  numeric.setBinaryResults(true);
  numeric.execute();
  // The execute itself goes through; the error comes only when the field is read.
  EXPECT_THROW(numeric.field(0), DbError);
  Query after(session.get());
  after.setSql(QStringLiteral("select 12.5::numeric(12,2) a"));
  after.execute();
  EXPECT_DOUBLE_EQ(after.fieldAsFloat(0), 12.5) << "the next statement is text again";
}

TEST_F(QueryTest, OutVariablesTakeTheResultColumnsOfTheirNames) {
  Query q(session.get());
  q.setSql(QStringLiteral("select :a || '-x' as result_text, 42 as result_number"));
  q.declareVariable(QStringLiteral("a"), DataType::Text);
  q.declareVariable(QStringLiteral("result_text"), DataType::Text, Direction::Out);
  // Declared in capitals and still matched to the column result_number, as the lookup below in
  // lower case is to the variable.
  q.declareVariable(QStringLiteral("RESULT_NUMBER"), DataType::Integer, Direction::Out);
  q.setVariable(QStringLiteral("a"), QStringLiteral("abc"));
  q.execute();
  EXPECT_EQ(q.getVariableText(QStringLiteral("result_text")), QStringLiteral("abc-x"));
  EXPECT_EQ(q.getVariable(QStringLiteral("result_number")).toLongLong(), 42);

  // New text keeps the declared variables. The value abc-x from the first run must not survive a
  // run without rows, or a caller would take it for a fresh answer.
  q.setSql(QStringLiteral("select 'never' as result_text where false"));
  q.execute();
  EXPECT_TRUE(q.getVariable(QStringLiteral("result_text")).isNull()) << "no row leaves the variable null";
}

TEST_F(QueryTest, ErrorsOfUseAreClear) {
  Query q(session.get());
  q.setSql(QStringLiteral("select :undeclared"));
  EXPECT_THROW(q.execute(), DbError);
  // Setting a variable that was never declared fails at once, without waiting for the execute.
  EXPECT_THROW(q.setVariable(QStringLiteral("x"), 1), DbError);
  Query noSession;
  noSession.setSql(QStringLiteral("select 1"));
  EXPECT_THROW(noSession.execute(), DbError);
  // The same query object is used again after its failures. 42P01 is PostgreSQL's code for an
  // undefined table.
  q.setSql(QStringLiteral("select * from no_such_table_anywhere"));
  try {
    q.execute();
    FAIL();
  } catch (const DbError& e) {
    EXPECT_EQ(e.sqlState(), QStringLiteral("42P01"));
    EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table_anywhere")));
  }
}

// The server's own text of each value, for readers that keep many rows' values themselves: a NULL
// is told apart from an empty text, and nothing outside the result is read.
TEST_F(QueryTest, ValuesReadAsTheServerSentThem) {
  Query q(session.get());
  q.setSql(QStringLiteral("select null::text as n, ''::text as e, 'bl\u00e5b\u00e6r'::text as t, "
                          "'\\x00ff'::bytea as b, true as f, -12::int8 as i from generate_series(1, 2)"));
  q.execute();
  ASSERT_EQ(q.rowCount(), 2);
  // The data pointer is compared because a null view and an empty one are equal under ==. NULL has
  // no pointer; the empty text has one, with length 0.
  EXPECT_EQ(q.fieldText(0).data(), nullptr);
  EXPECT_NE(q.fieldText(1).data(), nullptr);
  EXPECT_TRUE(q.fieldText(1).empty());
  EXPECT_EQ(q.fieldText(2), std::string_view("bl\u00e5b\u00e6r"));
  // The server writes bytea as a backslash, an x and two hex digits per byte, and this text is not
  // decoded: six characters for two bytes.
  EXPECT_EQ(q.fieldText(3), std::string_view("\\x00ff"));
  EXPECT_EQ(q.fieldText(4), std::string_view("t"));
  EXPECT_EQ(q.fieldText(5), std::string_view("-12"));
  // In PostgreSQL 17 is the type number of bytea and 16 that of boolean.
  EXPECT_EQ(q.fieldTypeOid(3), 17u);
  EXPECT_EQ(q.fieldTypeOid(4), 16u);
  // The six columns are 0 to 5, so 6 and -1 lie just outside. Both give type 0 here and a null
  // view below, without an error.
  EXPECT_EQ(q.fieldTypeOid(6), 0u);
  EXPECT_EQ(q.fieldTypeOid(-1), 0u);
  EXPECT_EQ(q.fieldText(6).data(), nullptr);
  EXPECT_EQ(q.fieldText(-1).data(), nullptr);
  q.next();
  EXPECT_EQ(q.fieldText(5), std::string_view("-12"));
  q.next();
  ASSERT_TRUE(q.eof());
  // Past the last row a valid column gives a null view too, so callers must check eof() to tell
  // that from a NULL.
  EXPECT_EQ(q.fieldText(2).data(), nullptr);
}

TEST_F(QueryTest, RowsProcessedCountsChangedRows) {
  // Inserted through the admin connection, ids 1 to 10. The update takes those above 6, which are
  // 7, 8, 9 and 10, hence the count of 4.
  adminExec(QStringLiteral("insert into %1 (id) select generate_series(1, 10)").arg(table));
  Query q(session.get());
  q.setSql(QStringLiteral("update %1 set txt = 'x' where id > :n").arg(table));
  q.declareVariable(QStringLiteral("n"), DataType::Integer);
  q.setVariable(QStringLiteral("n"), 6);
  q.execute();
  EXPECT_EQ(q.rowsProcessed(), 4);
}

}  // namespace
