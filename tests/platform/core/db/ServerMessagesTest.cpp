// The server's errors as the user reads them: in Norwegian, the field named where the server or
// the statement tells which, and the server's own text after them.

#include "DataSetTestSupport.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Session.h"

#include <gtest/gtest.h>

#include <future>

using namespace oxa::db;
using oxa::test::adminExec;
using oxa::test::newSession;
using oxa::test::uniqueName;

namespace {

// The message's first paragraph, and the rest (the server's text).
QString wordsOf(const QString& message) { return message.section(QStringLiteral("\n\n"), 0, 0); }
// Takes everything after the first blank line, so "A.\n\nB\nC" gives "B\nC". A message without a
// blank line gives an empty string here, while wordsOf returns it whole. A single line break
// splits nothing, so both parts may run over several lines.
QString serverPartOf(const QString& message) { return message.section(QStringLiteral("\n\n"), 1); }

// The server's fields as it reports them.
ServerDiagnostics diag(const char* state, const char* message, const char* detail = "", const char* table = "",
                       const char* column = "") {
  // Arguments left out become empty strings, which stand for fields the server did not report.
  ServerDiagnostics d;
  d.sqlState = QString::fromUtf8(state);
  d.message = QString::fromUtf8(message);
  d.detail = QString::fromUtf8(detail);
  d.table = QString::fromUtf8(table);
  d.column = QString::fromUtf8(column);
  return d;
}

// The words for a state and the server's fields as they come, without a server: the cases the
// statements below cannot easily make (a full disk, a crash) and the forms of the details.
TEST(ServerMessageWordsTest, EachStateIsToldInNorwegianWithTheFieldNamed) {
  struct Case {
    const char* name;
    ServerDiagnostics server;
    // Without the full stop that ends the finished message; the loop below adds it.
    QString words;
  };
  // The state alone does not settle the words. 57014 comes with two different messages and 23503
  // with two different details, and each gets its own sentence. The length limit is the number in
  // the parentheses of the type in the message, and the fields and values of a broken key stand
  // only in the detail, as in "Key (ting_id)=(4)". Field and table names are expected in upper
  // case.
  const Case cases[] = {
      {"cancelled by the user", diag("57014", "canceling statement due to user request"),
       QStringLiteral("Spørringen ble avbrutt av brukeren")},
      {"cancelled by the time limit", diag("57014", "canceling statement due to statement timeout"),
       QStringLiteral("Spørringen ble avbrutt fordi den tok for lang tid")},
      {"ended by an administrator", diag("57P01", "terminating connection due to administrator command"),
       QStringLiteral("Forbindelsen til databasen er brutt: databasen avsluttet den")},
      {"server crashed", diag("57P02", "terminating connection because of crash of another server process"),
       QStringLiteral("Forbindelsen til databasen er brutt: databasetjeneren stoppet uventet")},
      {"connection failure", diag("08006", "server closed the connection unexpectedly"),
       QStringLiteral("Forbindelsen til databasen er brutt")},
      {"not null, column named",
       diag("23502", "null value in column \"tittel\" of relation \"ting\" violates not-null constraint",
            "Failing row contains (1, null).", "ting", "tittel"),
       QStringLiteral("Feltet TITTEL (tabellen TING) må ha en verdi")},
      {"not null, column not named", diag("23502", "null value violates not-null constraint"),
       QStringLiteral("Et felt som må ha en verdi, er tomt")},
      {"too long", diag("22001", "value too long for type character varying(100)"),
       QStringLiteral("En verdi er for lang: feltet har plass til 100 tegn")},
      {"too long, fixed width", diag("22001", "value too long for type character(1)"),
       QStringLiteral("En verdi er for lang: feltet har plass til 1 tegn")},
      {"unique, one column",
       diag("23505", "duplicate key value violates unique constraint \"ting_pkey\"",
            "Key (ting_id)=(4) already exists.", "ting"),
       QStringLiteral("Verdien «4» i feltet TING_ID finnes allerede i en annen post")},
      {"unique, two columns",
       diag("23505", "duplicate key value violates unique constraint \"navn_uk\"",
            "Key (fornavn, etternavn)=(Ola, Nordmann) already exists.", "person"),
       QStringLiteral("Verdiene «Ola, Nordmann» i feltene FORNAVN, ETTERNAVN finnes allerede i en annen post")},
      {"unique, detail not given", diag("23505", "duplicate key value violates unique constraint \"x\""),
       QStringLiteral("Verdien finnes allerede i en annen post")},
      {"foreign key missing",
       diag("23503", "insert or update on table \"ting\" violates foreign key constraint \"ting_sted_fk\"",
            "Key (sted_id)=(99) is not present in table \"sted\"."),
       QStringLiteral("Verdien «99» i feltet STED_ID viser til noe som ikke finnes i tabellen STED")},
      {"foreign key still in use",
       diag("23503",
            "update or delete on table \"sted\" violates foreign key constraint \"ting_sted_fk\" on table \"ting\"",
            "Key (sted_id)=(3) is still referenced from table \"ting\"."),
       QStringLiteral("Posten kan ikke slettes eller endres fordi tabellen TING viser til den")},
      {"lock not available", diag("55P03", "could not obtain lock on row in relation \"ting\""),
       QStringLiteral("Dataene er låst av en annen bruker; prøv igjen senere")},
      {"disk full", diag("53100", "could not extend file \"base/16384/16385\": No space left on device"),
       QStringLiteral("Databasen har ikke mer plass på disken")},
      {"no right", diag("42501", "permission denied for table ting"),
       QStringLiteral("Du har ikke rettigheter til dette i databasen")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DbError e(c.server);
    EXPECT_EQ(wordsOf(e.message()), c.words + u'.');
    QString serverText = c.server.message;
    // The detail follows the message after one line break, not a blank line, so that it stays
    // within what serverPartOf returns. The not-null case, for instance, ends in a second line
    // with "Failing row contains (1, null)."
    if (!c.server.detail.isEmpty()) serverText += u'\n' + c.server.detail;
    EXPECT_EQ(serverPartOf(e.message()), serverText) << "the server's own text follows";
    EXPECT_EQ(e.sqlState(), c.server.sqlState);
  }
  // A state the program has no words for keeps the server's message as it stands.
  const DbError unknown(diag("42P01", "relation \"finnes_ikke\" does not exist"));
  // Compared whole: no full stop is added, and there is no blank line with the same text repeated
  // after it.
  EXPECT_EQ(unknown.message(), QStringLiteral("relation \"finnes_ikke\" does not exist"));
  // A caller that shows the fields names them by their labels, without the table.
  const DbError::LabelOf labelOf = [](const QString& column) {
    // An empty string says that this caller has no label for the column. The expectations below
    // only ask for tittel.
    return column == u"tittel" ? QStringLiteral("Tittel") : QString();
  };
  // wordsFor returns the sentence alone, without the closing full stop and without the server's
  // text. As the column is filled in here, the sentence names the field, where the cases above
  // without a column speak only of "En verdi".
  EXPECT_EQ(DbError::wordsFor(diag("22001", "value too long for type character varying(100)", "", "ting", "tittel"),
                              labelOf),
            QStringLiteral("Verdien i feltet Tittel er for lang: feltet har plass til 100 tegn"));
  // The label replaces both the upper-case name and the table: "Feltet TITTEL (tabellen TING)"
  // becomes "Feltet Tittel".
  EXPECT_EQ(DbError::wordsFor(diag("23502", "null value in column \"tittel\"", "", "ting", "tittel"), labelOf),
            QStringLiteral("Feltet Tittel må ha en verdi"));
  // The column field is empty in this one, so the name that is looked up among the labels has to
  // come from the detail, "Key (tittel)=(Bladfilm K)".
  EXPECT_EQ(DbError::wordsFor(diag("23505", "duplicate key value", "Key (tittel)=(Bladfilm K) already exists."),
                              labelOf),
            QStringLiteral("Verdien «Bladfilm K» i feltet Tittel finnes allerede i en annen post"));
}

// Real statements on the private server, and the message the user gets from each.
class ServerMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = uniqueName(QStringLiteral("t_msg_sted"));
    table = uniqueName(QStringLiteral("t_msg"));
    // The table of places comes first because the other refers to it. Note that %1 is the parent
    // here, the reverse of the numbering in the cases below. The single row in each table is what
    // those cases run into: id 1 is taken, and place 1 is in use.
    adminExec(QStringLiteral("create table %1 (sted_id integer primary key);"
                             "insert into %1 values (1);"
                             "create table %2 (id integer primary key, tittel varchar(40) not null,"
                             " sted_id integer references %1);"
                             "insert into %2 values (1, 'Bladfilm K', 1)")
                  .arg(parent, table));
    session = newSession();
  }
  void TearDown() override {
    // The session goes before the tables: a transaction still open on it could hold locks that the
    // drop would wait for.
    session.reset();
    // The referring table is dropped first, since the server refuses to drop a table that a
    // foreign key still points to.
    adminExec(QStringLiteral("drop table if exists %1; drop table if exists %2").arg(table, parent));
  }
  // The message of the error the statement raises; empty when it ran.
  QString messageOf(const QString& sql) {
    // Only a DbError is turned into text; any other exception passes on to the test. A statement
    // that unexpectedly succeeds gives an empty string, which then fails the comparison of the
    // words.
    try {
      exec(sql);
    } catch (const DbError& e) {
      return e.message();
    }
    return {};
  }
  void exec(const QString& sql) {
    Query q(session.get());
    q.setSql(sql);
    q.execute();
  }
  QString parent, table;
  std::unique_ptr<Session> session;
};

TEST_F(ServerMessagesTest, ARefusedStatementIsToldInNorwegianWithTheFieldNamed) {
  struct Case {
    const char* name;
    QString sql;  // %1 the table, %2 the table of places
    // Unlike the cases without a server, these include the closing full stop.
    QString words;
    // Only the beginning is compared, because the rest can hold the table names made for this run.
    QString server;  // how the server's own text begins
  };
  // Each statement breaks one rule only, so that the error is certain. The inserts use the free id
  // 2 except where the duplicate is the point, 41 characters are one more than varchar(40) takes,
  // and a sted_id left out is null, which the foreign key accepts.
  const Case cases[] = {
      {"not null", QStringLiteral("insert into %1 (id) values (2)"),
       QStringLiteral("Feltet TITTEL (tabellen %1) må ha en verdi."), QStringLiteral("null value in column")},
      {"too long", QStringLiteral("insert into %1 (id, tittel) values (2, repeat('x', 41))"),
       QStringLiteral("En verdi er for lang: feltet har plass til 40 tegn."), QStringLiteral("value too long")},
      {"unique", QStringLiteral("insert into %1 (id, tittel) values (1, 'Annen')"),
       QStringLiteral("Verdien «1» i feltet ID finnes allerede i en annen post."),
       QStringLiteral("duplicate key value")},
      {"no such place", QStringLiteral("insert into %1 (id, tittel, sted_id) values (2, 'Annen', 99)"),
       QStringLiteral("Verdien «99» i feltet STED_ID viser til noe som ikke finnes i tabellen %2."),
       QStringLiteral("insert or update on table")},
      {"place in use", QStringLiteral("delete from %2 where sted_id = 1"),
       QStringLiteral("Posten kan ikke slettes eller endres fordi tabellen %1 viser til den."),
       QStringLiteral("update or delete on table")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replacing the markers by hand lets a text hold one, both or neither of them, which chained
    // arg calls would warn about. The cases are const, so each text is copied before it is
    // changed.
    const QString message = messageOf(
        QString(c.sql).replace(QStringLiteral("%1"), table).replace(QStringLiteral("%2"), parent));
    EXPECT_EQ(wordsOf(message), QString(c.words)
                                    .replace(QStringLiteral("%1"), table.toUpper())
                                    .replace(QStringLiteral("%2"), parent.toUpper()));
    EXPECT_TRUE(serverPartOf(message).startsWith(c.server)) << message.toStdString();
    // Ends whatever transaction the refused statement may have left, since PostgreSQL rejects
    // further statements in a failed one. An insert that wrongly succeeded is also kept from
    // disturbing the next case.
    session->rollback();
  }
  // A statement past the session's time limit.
  exec(QStringLiteral("set statement_timeout = 50"));
  // Five seconds is far beyond the limit of 50 milliseconds, so the limit is sure to strike first.
  const QString late = messageOf(QStringLiteral("select pg_sleep(5)"));
  // Zero turns the limit off again; otherwise the count at the end would run under 50 milliseconds
  // too.
  exec(QStringLiteral("set statement_timeout = 0"));
  EXPECT_EQ(wordsOf(late), QStringLiteral("Spørringen ble avbrutt fordi den tok for lang tid."));
  EXPECT_EQ(serverPartOf(late), QStringLiteral("canceling statement due to statement timeout"));
  // Nothing was written by any of them.
  EXPECT_EQ(oxa::test::selectInt(*session, QStringLiteral("select count(*) from %1").arg(table)), 1);
}

TEST_F(ServerMessagesTest, AStatementStoppedByTheUserSaysSo) {
  // The statement blocks its caller until it ends, so it runs on a thread of its own while this
  // one sends the break.
  auto running = std::async(std::launch::async, [this] { return messageOf(QStringLiteral("select pg_sleep(30)")); });
  // The break must not be sent before the server is running the statement, or there would be
  // nothing to stop. If this assertion fails, the future's destructor still waits for the thread,
  // so TearDown does not reset the session while it is in use.
  ASSERT_TRUE(oxa::test::waitUntilSleeping(QStringLiteral("pid = %1").arg(session->sessionId())));
  session->breakExecution();
  // Twenty seconds is less than the thirty the statement sleeps, so an answer within that time
  // shows that the break ended it. It also keeps get below from blocking.
  ASSERT_EQ(running.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const QString message = running.get();
  EXPECT_EQ(wordsOf(message), QStringLiteral("Spørringen ble avbrutt av brukeren."));
  EXPECT_EQ(serverPartOf(message), QStringLiteral("canceling statement due to user request"));
}

TEST_F(ServerMessagesTest, ALostConnectionIsToldFirstAndTheLibrarysTextLast) {
  // The connection is ended from outside while the session is idle, so it is the next statement
  // that meets the loss.
  ASSERT_TRUE(oxa::test::terminateBackend(session->sessionId()));
  const QString message = messageOf(QStringLiteral("select 1"));
  // The two sentences are parted by a single line break and so both belong to the first paragraph.
  // Nothing had been changed in this session, hence the second one.
  EXPECT_EQ(wordsOf(message),
            QStringLiteral("Forbindelsen til databasen er brutt.\nIngen ulagrede endringer gikk tapt."));
  // Only checked for being there, since the wording belongs to the client library and not to the
  // program.
  EXPECT_FALSE(serverPartOf(message).isEmpty()) << "the client library's own text follows: " << message.toStdString();
}

}  // namespace
