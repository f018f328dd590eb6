// The metadata schema answers the statements the program sends, with the columns it reads, and
// takes the writes it makes, as an ordinary user with the application's roles enabled.
#include "ServerTestSupport.h"

#include <QtCore/QRegularExpression>
#include <gtest/gtest.h>

using namespace oxa::db;
using namespace oxa::test;

namespace {

// Enabling the roles is part of opening the session, so a test's first statement already runs with
// the metadata rights. Tests that need an administrator can't start from here and repeat the same
// call on their own session.
std::unique_ptr<Session> user() {
  auto s = registrator();
  run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()"));
  return s;
}

// Spliced as text straight after an IN, so it brings its own parentheses, and the text before it
// must end in a blank.
const char* const AppTables = "(SELECT TABELL_ID FROM MA_SKJEMA__TABELL_FOR_APPL WHERE APPLIKASJON_ID = -1)";

}  // namespace

TEST(MetadataTest, ReadStatementsAnswerWithTheirColumns) {
  // minRows is a lower bound, so further metadata rows don't break a case. columns names just some
  // of the columns a statement gives; where it is empty, as for the two function calls without an
  // alias, the row count alone is checked.
  struct Case {
    QString sql;
    QStringList columns;
    int minRows;
  };
  const QString app = QString::fromLatin1(AppTables);
  // Many statements name fixed keys, such as table 105 or set-up 1, which must exist in the test
  // database: with the key missing the statement still runs, but gives 0 rows and misses its
  // minimum of 1. The column names are in capitals even where the SQL is not (lobColumn is looked
  // up as LOBCOLUMN), so the look-up must not hinge on the case used in the statement.
  const Case cases[] = {
      {QStringLiteral(
           "SELECT TABELL_ID, NAVN, DISPLAY_NAVN, TABELL_TYPE, PRIMAER_NOKKEL_FELT, NORMALISERING, "
           "DEFAULT_FELT_OPPSETT_ID, KATEGORI_ID, LISTE_QUERY, SKJEMA, SEKVENS, DEFAULT_SOEKE_OPPSETT_ID,  "
           "SORTERINGSNR, OBJEKTVISER_FLAPP_TITTEL, BESKRIVELSE_KORT, PRIMAER_SOEKE_FELT FROM MA_SKJEMA__TABELL "
           "WHERE TABELL_ID IN ") +
           app + QStringLiteral(" ORDER BY TABELL_ID"),
       {QStringLiteral("TABELL_ID"), QStringLiteral("PRIMAER_SOEKE_FELT"), QStringLiteral("SEKVENS")},
       15},
      {QStringLiteral(
           "SELECT f.FELT_ID, f.TABELL_ID, f.NAVN  FROM SKJEMA__FELT f WHERE f.tabell_id IN (SELECT tabell_id FROM "
           "MA_SKJEMA__TABELL_FOR_APPL a WHERE a.applikasjon_id=-1) ORDER BY f.tabell_id, f.SORTERINGSNR, f.DISPLAY_NAVN"),
       {QStringLiteral("FELT_ID"), QStringLiteral("TABELL_ID"), QStringLiteral("NAVN")},
       80},
      {QStringLiteral(
           "SELECT * FROM SKJEMA__FREMMED_NOKKEL WHERE ((IGNORER<>'1' or IGNORER is null) and FRA_TABELL_ID in ") +
           app + QStringLiteral("  AND TIL_TABELL_ID IN ") + app + QStringLiteral(")"),
       {QStringLiteral("NOKKEL_ID"), QStringLiteral("NAVN"), QStringLiteral("DISPLAY_NAVN"),
        QStringLiteral("FRA_TABELL_ID"), QStringLiteral("TIL_TABELL_ID"), QStringLiteral("BRUK_INVERS"),
        QStringLiteral("FELT_PAR")},
       15},
      {QStringLiteral("SELECT * FROM MA_SKJEMA__TABELL_KATEGORI"),
       {QStringLiteral("KATEGORI_ID"), QStringLiteral("NAVN"), QStringLiteral("SUPER_KATEGORI_ID")},
       4},
      {QStringLiteral(
           "SELECT SKJEMA__BILDE_FELT.* FROM SKJEMA__BILDE_FELT,SKJEMA__FELT,MA_SKJEMA__TABELL_FOR_APPL WHERE "
           "MA_SKJEMA__TABELL_FOR_APPL.APPLIKASJON_ID=-1 AND MA_SKJEMA__TABELL_FOR_APPL.TABELL_ID=SKJEMA__FELT.TABELL_ID "
           "AND SKJEMA__FELT.FELT_ID = SKJEMA__BILDE_FELT.FELT_ID"),
       {QStringLiteral("FELT_ID"), QStringLiteral("FORMAT"), QStringLiteral("MAKS_BREDDE"),
        QStringLiteral("MAKS_HOYDE")},
       1},
      {QStringLiteral(
           "SELECT FELT_ID, TABELL_ID, NAVN, DISPLAY_NAVN, DEFAULT_BREDDE, DATA_TYPE, DATA_LENGDE, IGNORER, "
           "ER_KONTEKST_FELT, INKLUDER_I_KOPIERING, ER_OBLIGATORISK, BOKSTAV_TYPE, DEFAULT_SOEKE_TYPE, MIME_TYPE, "
           "POPUP_QUERY, POPUP_TYPE, BESKRIVELSE_KORT, SORTERINGSNR FROM SKJEMA__FELT WHERE TABELL_ID=105"),
       {QStringLiteral("MIME_TYPE"), QStringLiteral("POPUP_QUERY"), QStringLiteral("ER_KONTEKST_FELT")},
       10},
      {QStringLiteral("SELECT * FROM OXA_METADATA.OXA__IMAGE_FORMAT"),
       {QStringLiteral("NAME"), QStringLiteral("HEIGHT"), QStringLiteral("WIDTH")},
       2},
      {QStringLiteral(
           "select Name, Format, getcontent(T.IMAGE) lobColumn from OXA_METADATA.OXA__IMAGE T order by format"),
       {QStringLiteral("NAME"), QStringLiteral("FORMAT"), QStringLiteral("LOBCOLUMN")},
       2},
      {QStringLiteral(
           "select Tabell_ID, ikon_lite lobColumn from OXA_METADATA.skjema__tabell T where ikon_lite is not null and "
           "tabell_id in ") +
           app,
       {QStringLiteral("TABELL_ID"), QStringLiteral("LOBCOLUMN")},
       15},
      {QStringLiteral(
           "select Tabell_ID, ikon_stort lobColumn from OXA_METADATA.skjema__tabell T where ikon_stort is not null and "
           "tabell_id in ") +
           app,
       {QStringLiteral("TABELL_ID"), QStringLiteral("LOBCOLUMN")},
       15},
      {QStringLiteral("select tabell_id, ikon_lite from skjema__tabell where tabell_id=105"),
       {QStringLiteral("IKON_LITE")},
       1},
      {QStringLiteral("SELECT FELT_OPPSETT_ID, NAVN FROM SKJEMA__FELT_OPPSETT WHERE TABELL_ID=105"),
       {QStringLiteral("FELT_OPPSETT_ID"), QStringLiteral("NAVN")},
       2},
      {QStringLiteral("SELECT * FROM SKJEMA__FELT_OPPSETT WHERE FELT_OPPSETT_ID=1"),
       {QStringLiteral("TABELL_ID"), QStringLiteral("NAVN"), QStringLiteral("FELT_OPPSETT_INNHOLD"),
        QStringLiteral("VIS_ALLE"), QStringLiteral("SORTERING")},
       1},
      {QStringLiteral("SELECT SOEKE_OPPSETT_ID, NAVN FROM SKJEMA__SOEKE_OPPSETT WHERE TYPE_ID=105"),
       {QStringLiteral("SOEKE_OPPSETT_ID"), QStringLiteral("NAVN")},
       1},
      {QStringLiteral("SELECT SOEKE_OPPSETT_INNHOLD FROM OXA_Metadata.SKJEMA__SOEKE_OPPSETT WHERE SOEKE_OPPSETT_ID=1"),
       {QStringLiteral("SOEKE_OPPSETT_INNHOLD")},
       1},
      {QStringLiteral(
           "SELECT SOEKE_OPPSETT_ID, NAVN FROM OXA_METADATA.V_SKJEMA__INIT_OPPSETT__SOM_SO WHERE TYPE_ID=105"),
       {QStringLiteral("SOEKE_OPPSETT_ID"), QStringLiteral("NAVN")},
       1},
      {QStringLiteral(
           "SELECT SOEKE_OPPSETT_INNHOLD FROM OXA_Metadata.V_SKJEMA__INIT_OPPSETT__SOM_SO WHERE SOEKE_OPPSETT_ID=1"),
       {QStringLiteral("SOEKE_OPPSETT_INNHOLD")},
       1},
      {QStringLiteral("SELECT * FROM SKJEMA__OPERASJON WHERE TABELL_ID IN ") + app,
       {QStringLiteral("TABELL_ID"), QStringLiteral("NAVN"), QStringLiteral("TITTEL"), QStringLiteral("RAD_MOT_RAD"),
        QStringLiteral("RAD_MOT_TABELL"), QStringLiteral("OPERASJON_PAA_RAD"),
        QStringLiteral("ALLE_RADER_I_RESULTATSETT"), QStringLiteral("ER_DRASTISK"), QStringLiteral("KILDE_TABELL_ID")},
       1},
      {QStringLiteral("SELECT navn, tittel, bruker_dokumentasjon, er_drastisk, tabell_id, prosedyrenavn FROM "
                      "OXA_METADATA.v_operasjon_imp_enkeltobjekt"),
       {QStringLiteral("PROSEDYRENAVN")},
       1},
      {QStringLiteral("select representerer_tabell_id from oxa_metadata.skjema__tabell where tabell_id=105"),
       {QStringLiteral("REPRESENTERER_TABELL_ID")},
       1},
      {QStringLiteral("select bruk_init_oppsett from oxa_metadata.skjema__tabell t where tabell_id=105"),
       {QStringLiteral("BRUK_INIT_OPPSETT")},
       1},
      {QStringLiteral("select * from oxa_metadata.tre__nodetype"),
       {QStringLiteral("NODETYPE_ID"), QStringLiteral("NAVN"), QStringLiteral("TABELL_ID"),
        QStringLiteral("DISPLAY_NAVN"), QStringLiteral("BILDE_NAVN")},
       3},
      {QStringLiteral("select * from oxa_metadata.tre__barn_for_nodetype order by forelder_nodetype_id, sorteringsnr"),
       {QStringLiteral("FORELDER_NODETYPE_ID"), QStringLiteral("BARN_NODETYPE_ID"), QStringLiteral("BARN_QUERY"),
        QStringLiteral("HAR_BARN_QUERY")},
       3},
      {QStringLiteral(
           "select display_navn, url, landskap from oxa_metadata.rapport__stylesheet where lower(navn)=lower('Fotokort')"),
       {QStringLiteral("DISPLAY_NAVN"), QStringLiteral("URL"), QStringLiteral("LANDSKAP")},
       1},
      {QStringLiteral("SELECT type_id from oxa_metadata.kopi_oppsett__type where upper(navn) like upper('fotokort')"),
       {QStringLiteral("TYPE_ID")},
       1},
      {QStringLiteral("select navn, kopi_oppsett_id from kopi_oppsett__oppsett where type_id=1"),
       {QStringLiteral("NAVN"), QStringLiteral("KOPI_OPPSETT_ID")},
       1},
      {QStringLiteral("SELECT TABELL_ID FROM KOPI_OPPSETT__TABELL_FOR_TYPE WHERE TYPE_ID=1"),
       {QStringLiteral("TABELL_ID")},
       1},
      {QStringLiteral("SELECT * FROM KOPI_OPPSETT__TYPE WHERE TYPE_ID=1"),
       {QStringLiteral("DEFAULT_OPPSETT_ID"), QStringLiteral("NAVN"), QStringLiteral("BESKRIVELSE"),
        QStringLiteral("VIS_UTFLATET")},
       1},
      {QStringLiteral("SELECT * FROM KOPI_OPPSETT__OPPSETT WHERE KOPI_OPPSETT_ID=1"),
       {QStringLiteral("KOPI_OPPSETT_ID"), QStringLiteral("NAVN"), QStringLiteral("BESKRIVELSE"),
        QStringLiteral("KOPI_OPPSETT_INNHOLD")},
       1},
      {QStringLiteral(
           "select kan_oppdatere from oxa_metadata.v_sql_vindu_tilgang where upper(usr) = upper('administrator') and kan_oppdatere = 1"),
       {QStringLiteral("KAN_OPPDATERE")},
       1},
      {QStringLiteral("select media_base.get_personuniversformediakort(105) from dual"), {}, 1},
      {QStringLiteral("SELECT nextval('SKJEMA__FELT_OPPSETT_SEQ') FROM DUAL"), {}, 1},
  };
  // The cases share one session. They are selects, and a number drawn with nextval would not come
  // back on a rollback, so the test ends without one.
  auto s = user();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql.toStdString());
    std::unique_ptr<Query> q;
    try {
      q = run(*s, c.sql);
    } catch (const DbError& e) {
      // FAIL returns from the test, so the first statement the server refuses ends the run and q
      // is never used while it is null. Too few rows or a missing column are mere EXPECT failures,
      // after which the loop goes on.
      FAIL() << e.message().toStdString();
    }
    EXPECT_GE(q->rowCount(), c.minRows);
    // An unknown column shows as a negative index, not as an error, and the name is added so that
    // the failure tells which one is gone.
    for (const QString& col : c.columns) EXPECT_GE(q->fieldIndex(col), 0) << col.toStdString();
  }
}

// The flag texts are those the program reads.
TEST(MetadataTest, FlagColumnsHoldTheProgramsTexts) {
  struct Case {
    const char* sql;
    QStringList allowed;
  };
  const QStringList zeroOne{QStringLiteral("0"), QStringLiteral("1")};
  const QStringList yesNo{QStringLiteral("YES"), QStringLiteral("NO")};
  // The pairs can't be swapped for one another: the operation flags use YES and NO, the catalogue
  // Y and N, and the others 0 and 1. Each statement selects one distinct column, so a text that
  // appears in many rows is checked once.
  const Case cases[] = {
      {"select distinct ignorer from skjema__felt", zeroOne},
      {"select distinct er_kontekst_felt from skjema__felt", zeroOne},
      {"select distinct inkluder_i_kopiering from skjema__felt", zeroOne},
      {"select distinct er_obligatorisk from skjema__felt", zeroOne},
      {"select distinct bruk_invers from skjema__fremmed_nokkel", zeroOne},
      {"select distinct vis_alle from skjema__felt_oppsett", zeroOne},
      {"select distinct landskap from oxa_metadata.rapport__stylesheet", zeroOne},
      {"select distinct vis_utflatet from kopi_oppsett__type", zeroOne},
      {"select distinct rad_mot_rad from skjema__operasjon", yesNo},
      {"select distinct er_drastisk from oxa_metadata.v_operasjon_imp_enkeltobjekt", yesNo},
      {"select distinct ekspandert from lister__katalog", {QStringLiteral("Y"), QStringLiteral("N")}},
  };
  auto s = user();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // The check runs over the values found, so a table without rows passes it.
    for (const QString& v : column(*s, QString::fromLatin1(c.sql)))
      EXPECT_TRUE(c.allowed.contains(v)) << v.toStdString();
  }
  // a flag outside them is refused
  auto admin = administrator();
  run(*admin, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()"));
  // Field 10503 must exist, since an update that matches no row meets no check and would give no
  // error at all.
  EXPECT_EQ(errorOf(*admin, QStringLiteral("update skjema__felt set ignorer = 'J' where felt_id = 10503")).sqlState(),
            QStringLiteral("23514"));
  // Without a WHERE this reaches every operation, and it takes at least one row to set off the
  // check. The statement fails as a whole, so no operation is left changed.
  EXPECT_EQ(errorOf(*admin, QStringLiteral("update skjema__operasjon set er_drastisk = 'JA'")).sqlState(),
            QStringLiteral("23514"));
}

// The stored-layout manager's statements, with texts that hold quotes written as literals.
TEST(MetadataTest, LayoutsAreStoredReadAndDeleted) {
  auto s = user();
  // The key is drawn before the insert, so that the later statements can name the row without
  // having to search for it.
  const qint64 id = value(*s, QStringLiteral("SELECT nextval('SKJEMA__FELT_OPPSETT_SEQ') FROM DUAL")).toLongLong();
  const QString name = QStringLiteral("Mitt 'beste' oppsett");
  // The line breaks are CR LF and the attributes hold double quotes. The text is compared exactly
  // when it is read back, so a changed line break or a lost quote fails the test.
  const QString xml = QStringLiteral(
      "<Layout>\r\n   <Node ID=\"1\" TableID=\"105\">\r\n   </Node>\r\n   <Fields>\r\n      "
      "<Field ID=\"10503\" Node=\"1\"/>\r\n   </Fields>\r\n</Layout>");
  // Doubles the single quotes and puts the text between quotes: Mitt 'beste' oppsett becomes 'Mitt
  // ''beste'' oppsett'. The text is taken by value because replace changes it in place.
  const auto quoted = [](QString t) -> QString {
    return QStringLiteral("'") + t.replace(u'\'', QStringLiteral("''")) + u'\'';
  };
  // The id fills %1 first. The two texts then go in through one arg call, which replaces %2 and %3
  // in a single pass, so that a marker inside the name could not be taken for the place of the
  // layout.
  run(*s, QStringLiteral(
              "INSERT INTO SKJEMA__FELT_OPPSETT (FELT_OPPSETT_ID, NAVN, TABELL_ID, FELT_OPPSETT_INNHOLD, VIS_ALLE, "
              "SORTERING) VALUES(%1, %2, 105, %3, '0', '.NONE.')")
              .arg(id)
              .arg(quoted(name), quoted(xml)));
  auto q = run(*s, QStringLiteral("SELECT * FROM SKJEMA__FELT_OPPSETT WHERE FELT_OPPSETT_ID=%1").arg(id));
  EXPECT_EQ(q->fieldAsString(QStringLiteral("NAVN")), name);
  EXPECT_EQ(q->fieldAsString(QStringLiteral("FELT_OPPSETT_INNHOLD")), xml);
  EXPECT_EQ(q->fieldAsString(QStringLiteral("VIS_ALLE")), QStringLiteral("0"));
  EXPECT_EQ(q->fieldAsString(QStringLiteral("SORTERING")), QStringLiteral(".NONE."));
  // Here the texts go in before the id, which works because neither of them holds a place marker:
  // %3 is still the only one left when the id is filled in. The doubled name carries four quotes
  // through the same quoting.
  run(*s, QStringLiteral("UPDATE SKJEMA__FELT_OPPSETT SET NAVN=%1, TABELL_ID=105, VIS_ALLE='1', SORTERING='.PK.', "
                         "FELT_OPPSETT_INNHOLD=%2 WHERE felt_oppsett_ID=%3")
              .arg(quoted(name + name), quoted(xml))
              .arg(id));
  EXPECT_EQ(
      value(*s, QStringLiteral("select navn from SKJEMA__FELT_OPPSETT WHERE FELT_OPPSETT_ID=%1").arg(id)).toString(),
      name + name);
  // the table's default layout, which a user may choose; other columns of the table he may not change
  run(*s, QStringLiteral("UPDATE MA_SKJEMA__TABELL SET DEFAULT_FELT_OPPSETT_ID=%1 WHERE TABELL_ID=105").arg(id));
  // 42501 is the refusal for lack of rights. The right to update is held per column, so the
  // statement above passes on the same row and this one does not. The steps below still need the
  // inserted layout, so the refused update must leave the open transaction usable.
  EXPECT_EQ(errorOf(*s, QStringLiteral("UPDATE MA_SKJEMA__TABELL SET NAVN='X' WHERE TABELL_ID=105")).sqlState(),
            QStringLiteral("42501"));
  // a default layout that is deleted is no longer the default
  run(*s, QStringLiteral("DELETE FROM SKJEMA__FELT_OPPSETT WHERE FELT_OPPSETT_ID=%1").arg(id));
  EXPECT_EQ(value(*s, QStringLiteral("select Count(*) from SKJEMA__FELT_OPPSETT WHERE FELT_OPPSETT_ID=%1").arg(id))
                .toString(),
            QStringLiteral("0"));
  // The check asks just that the column no longer holds the deleted id. A null, which reads as 0,
  // passes, and so does the id of another layout.
  EXPECT_NE(value(*s, QStringLiteral("select default_felt_oppsett_id from ma_skjema__tabell where tabell_id = 105"))
                .toLongLong(),
            id);
  // Takes back the changed default of table 105, which other tests would otherwise see.
  s->rollback();
}

// Initial set-ups are edited through the view in the shape of search set-ups.
TEST(MetadataTest, InitialSetupsAreEditedThroughTheirView) {
  auto s = user();
  // The key comes from the sequence of the initial set-ups although the insert calls it
  // soeke_oppsett_id: the view gives init_oppsett_id under that name, as the counts on the table
  // below confirm.
  const qint64 id =
      value(*s, QStringLiteral("select nextval('oxa_metadata.SKJEMA__INIT_OPPSETT_SEQ') from dual")).toLongLong();
  // The values are bound here, so the quotes in the name go in as they are, without the doubling
  // that a literal needs.
  run(*s,
      QStringLiteral(
          "insert into OXA_METADATA.v_skjema__init_oppsett__som_so (soeke_oppsett_id, type_id, navn, beskrivelse, "
          "soeke_oppsett_innhold) values (:id, 105, :n, null, :x)"),
      {{QStringLiteral("id"), DataType::Integer, id},
       {QStringLiteral("n"), DataType::Text, QStringLiteral("Ny 'start'")},
       {QStringLiteral("x"), DataType::Clob, QStringLiteral("<SearchTreeLayout/>")}});
  auto q = run(*s, QStringLiteral("SELECT t.* from OXA_METADATA.v_skjema__init_oppsett__som_so t WHERE TYPE_ID=105"));
  QStringList names;
  // A result stands on its first row when it is returned, so the loop reads before it calls next;
  // calling next first would skip a row. The list is searched and not compared as a whole, because
  // table 105 has other initial set-ups.
  for (; !q->eof(); q->next()) names << q->fieldAsString(QStringLiteral("NAVN"));
  EXPECT_TRUE(names.contains(QStringLiteral("Ny 'start'")));
  // The text is what follows FROM, condition included. It names the table behind the view, so the
  // check shows that the insert was really stored there and not just that the view gives it back.
  EXPECT_EQ(count(*s, QStringLiteral("oxa_metadata.skjema__init_oppsett where init_oppsett_id = %1").arg(id)), 1);
  run(*s,
      QStringLiteral("delete from OXA_METADATA.v_skjema__init_oppsett__som_so where soeke_oppsett_id = %1").arg(id));
  EXPECT_EQ(count(*s, QStringLiteral("oxa_metadata.skjema__init_oppsett where init_oppsett_id = %1").arg(id)), 0);
  s->rollback();
}

// A single-object operation: its procedure called once per object with the key as text.
TEST(MetadataTest, SingleObjectOperationsRunTheirProcedures) {
  // The operations change foto.fotokort, so the session also enables the roles for table 105
  // before it calls one of them.
  auto s = administrator();
  run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_appl()"));
  run(*s, QStringLiteral("call oxa_role_admin.enable_roles_for_meta_table(105)"));
  struct Case {
    const char* operation;
    const char* expected;
  };
  // The order matters: the first operation leaves both cards at 1, so the second must really
  // change them to reach 0. Whatever the cards held at the start, one of the two passes can't
  // succeed by doing nothing.
  for (const Case& c : {Case{"MERK_KONTROLLERT", "1"}, Case{"FJERN_KONTROLLERT", "0"}}) {
    SCOPED_TRACE(c.operation);
    // The procedure's name is taken from the metadata and not written here, so the test also fails
    // if the view names something that can't be called. It is spliced into the CALL because a name
    // can't be a bound value.
    const QString procedure = value(*s,
                                    QStringLiteral(
                                        "select prosedyrenavn from OXA_METADATA.v_operasjon_imp_enkeltobjekt "
                                        "where navn = :n"),
                                    {{QStringLiteral("n"), DataType::Text, QString::fromLatin1(c.operation)}})
                                  .toString();
    // The second key has blanks around it, which the conversion from text to a number must accept.
    // The check trims it because there it becomes part of the SQL.
    for (const QString& key : {QStringLiteral("17"), QStringLiteral(" 18 ")}) {
      run(*s, QStringLiteral("CALL %1(:object_id)").arg(procedure),
          {{QStringLiteral("object_id"), DataType::Text, key}});
      EXPECT_EQ(value(*s,
                      QStringLiteral("select kontrollert from foto.fotokort where fotokort_id = %1").arg(key.trimmed()))
                    .toString(),
                QString::fromLatin1(c.expected));
    }
    // 22P02 means that the text is no valid number. It shows that the key is converted as a value:
    // put into SQL as it stands, "17 or true" would be a condition that holds for every card.
    EXPECT_EQ(errorOf(*s, QStringLiteral("CALL %1(:object_id)").arg(procedure),
                      {{QStringLiteral("object_id"), DataType::Text, QStringLiteral("17 or true")}})
                  .sqlState(),
              QStringLiteral("22P02"));
  }
  // Gives cards 17 and 18 back the marks they had before the test.
  s->rollback();
}

// The person universe and relation of media-card tables, as the metadata gives them.
TEST(MetadataTest, MediaBaseAnswersPerTable) {
  auto s = user();
  // The left join keeps the tables that have no media-card row, with nulls in both columns, so the
  // functions are also asked about tables for which they must answer null.
  auto tables = run(*s, QStringLiteral(
                            "select t.tabell_id, m.personunivers_id, m.relasjons_id from oxa_metadata.skjema__tabell t "
                            "left join oxa_metadata.mb__mediakort_tabell m using (tabell_id) order by 1"));
  int withCards = 0;
  for (; !tables->eof(); tables->next()) {
    const qint64 id = tables->fieldAsInteger(0);
    SCOPED_TRACE(id);
    // %1 stands twice and a single arg fills both places. This query runs while the outer result
    // is still being walked, so two results of one session must be able to stay open side by side.
    auto q = run(
        *s,
        QStringLiteral(
            "select media_base.get_personuniversformediakort(%1), media_base.get_mediakort_relasjons_id(%1) from dual")
            .arg(id));
    EXPECT_EQ(q->fieldIsNull(0), tables->fieldIsNull(1));
    EXPECT_EQ(q->fieldAsInteger(0), tables->fieldAsInteger(1));
    EXPECT_EQ(q->fieldAsInteger(1), tables->fieldAsInteger(2));
    withCards += tables->fieldIsNull(1) ? 0 : 1;
  }
  // Without this the test could pass on nothing: with no media-card table filled in, each
  // comparison above would set null against null.
  EXPECT_GE(withCards, 1);
}

// Information pages, per table, application and platform.
TEST(MetadataTest, InformationPagesFollowApplicationAndPlatform) {
  struct Case {
    int table, application, platform;
    bool has;
  };
  // The cases differ in one value where it can be done, to show what the answer hangs on: table
  // 105 with application 1 has a page on platform 1 but none on platform 2.
  const Case cases[] = {
      {105, -1, 1, true}, {105, 1, 1, true}, {105, 1, 2, false},  {204, 2, 1, true},
      {204, 3, 1, true},  {305, 3, 7, true}, {101, -1, 1, false},
  };
  auto s = user();
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1/%2/%3").arg(c.table).arg(c.application).arg(c.platform).toStdString());
    // The arguments are passed by name, so their order in the SQL is free, but the names must
    // match the parameters of both functions, which share this text.
    const QString args = QStringLiteral("I_OBJECT_TYPE => :I_OBJECT_TYPE, I_APPLICATION_ID => :I_APPLICATION_ID, "
                                        "I_PLATFORM_ID => :I_PLATFORM_ID");
    // The values behind an initializer_list declared like this live as long as the variable, so
    // both calls below may use them.
    const std::initializer_list<Bind> binds = {{QStringLiteral("I_OBJECT_TYPE"), DataType::Integer, c.table},
                                               {QStringLiteral("I_APPLICATION_ID"), DataType::Integer, c.application},
                                               {QStringLiteral("I_PLATFORM_ID"), DataType::Integer, c.platform}};
    const qint64 has = value(*s,
                             QStringLiteral("select oxa_application_info.has_info(%1) as function_result").arg(args),
                             binds)
                           .toLongLong();
    EXPECT_EQ(has != 0, c.has);
    const QString page = value(*s,
                               QStringLiteral("select oxa_application_info.get_info(%1) as function_result").arg(args),
                               binds)
                             .toString();
    // For a case without a page, a null and a text that is not HTML both pass.
    EXPECT_EQ(page.contains(QStringLiteral("<html")), c.has);
  }
  // the page for one application wins over the page for all
  EXPECT_NE(value(*s, QStringLiteral("select oxa_application_info.get_info(204, 2, 1)")).toString(),
            value(*s, QStringLiteral("select oxa_application_info.get_info(204, 3, 1)")).toString());
}

// The tree views' queries, from the root down, as the tree makes and reads its nodes.
TEST(MetadataTest, TreeQueriesGiveNodesAndReadThemAgain) {
  // The queries to be run are themselves metadata and read the tables they name, so the session
  // enables all roles and not those of a single table.
  auto s = administrator();
  run(*s, QStringLiteral("select compat.set_roles('ALL')"));
  // One row of the parent and child table. children is the query that lists the child nodes, empty
  // for a static node. hasChildren is the query that tells whether there are any, and may be empty
  // too.
  struct Relation {
    int parent, child;
    QString children, hasChildren;
  };
  std::vector<Relation> relations;
  auto q = run(*s,
               QStringLiteral(
                   "select * from oxa_metadata.tre__barn_for_nodetype order by forelder_nodetype_id, sorteringsnr"));
  for (; !q->eof(); q->next())
    relations.push_back({int(q->fieldAsInteger(QStringLiteral("FORELDER_NODETYPE_ID"))),
                         int(q->fieldAsInteger(QStringLiteral("BARN_NODETYPE_ID"))),
                         q->fieldAsString(QStringLiteral("BARN_QUERY")),
                         q->fieldAsString(QStringLiteral("HAR_BARN_QUERY"))});
  // the types that are no one's child are roots
  QList<int> roots;
  // A type is a root if no relation has it as child. A type that is its own child therefore never
  // counts as a root, and the contains test keeps a parent with several relations from being added
  // more than once.
  for (const Relation& r : relations) {
    bool isChild = false;
    for (const Relation& o : relations) isChild = isChild || (o.child == r.parent);
    if (!isChild && !roots.contains(r.parent)) roots << r.parent;
  }
  ASSERT_FALSE(roots.isEmpty());

  // the ids go in as quoted values (NULL for none), as the client puts them
  const auto value = [](QString id) {
    return id.isEmpty() ? QStringLiteral("NULL")
                        : QStringLiteral("'%1'").arg(id.replace(QLatin1Char('\''), QStringLiteral("''")));
  };
  // Fills in the markers whatever their case. Passing the marker itself as id means that [%ID%] is
  // left alone, whereas an empty id would put NULL in its place.
  const auto fill = [&](QString sql, const QString& parentId, const QString& id) {
    sql.replace(QRegularExpression(QStringLiteral("\\[%ParentID%\\]"), QRegularExpression::CaseInsensitiveOption),
                value(parentId));
    if (id != QStringLiteral("[%ID%]"))
      sql.replace(QRegularExpression(QStringLiteral("\\[%ID%\\]"), QRegularExpression::CaseInsensitiveOption),
                  value(id));
    return sql;
  };
  // The match is the shortest possible, so text between two sections survives, and it may run over
  // line breaks. "from t [%%where id = [%ID%]%%]" becomes "from t ": the inner marker has single
  // percent signs and does not end the section.
  const auto withoutSections = [](const QString& sql) {
    return QString(sql).remove(
        QRegularExpression(QStringLiteral("\\[%%.*?%%\\]"), QRegularExpression::DotMatchesEverythingOption));
  };
  // walk: (node type, node id), starting with the invisible roots, whose id is empty
  std::vector<std::pair<int, QString>> pending;
  for (int r : roots) pending.emplace_back(r, QString());
  int visited = 0;
  // The last pair added is taken first, so the walk goes down one branch before it turns to the
  // next. The pair is copied before pop_back destroys it, which also keeps it valid while new
  // pairs are added in the loop.
  while (!pending.empty()) {
    const auto [type, id] = pending.back();
    pending.pop_back();
    for (const Relation& r : relations) {
      if (r.parent != type) continue;
      if (r.children.isEmpty()) {
        // a static node, whose children do not depend on it
        if (r.child != r.parent) pending.emplace_back(r.child, QString());
        continue;
      }
      SCOPED_TRACE(QStringLiteral("%1 -> %2 under '%3'").arg(r.parent).arg(r.child).arg(id).toStdString());
      ++visited;
      // With the sections removed the query lists all children of the parent. An [%ID%] outside a
      // section would be left in the SQL by this call.
      auto children = run(*s, fill(withoutSections(r.children), id, QStringLiteral("[%ID%]")));
      ASSERT_GE(children->fieldIndex(QStringLiteral("NODE_ID")), 0);
      ASSERT_GE(children->fieldIndex(QStringLiteral("NODE_CAPTION")), 0);
      if (!r.hasChildren.isEmpty()) {
        auto has = run(*s, fill(r.hasChildren, id, QString()));
        // Just the presence of rows has to agree; the two queries may give different numbers of
        // them.
        EXPECT_EQ(has->rowsProcessed() > 0, children->rowCount() > 0);
      }
      // With no node to go down from, the relations below this one may never be reached, and the
      // count at the end then comes out too low. The test data must therefore hold a node at each
      // level.
      if (children->eof()) continue;
      const QString first = children->fieldAsString(QStringLiteral("NODE_ID"));
      const QString caption = children->fieldAsString(QStringLiteral("NODE_CAPTION"));
      // the node read again on its own: the marked sections take part
      auto again = run(*s, fill(QString(r.children).remove(QStringLiteral("[%%")).remove(QStringLiteral("%%]")), id,
                                first));
      ASSERT_EQ(again->rowCount(), 1);
      EXPECT_EQ(again->fieldAsString(QStringLiteral("NODE_ID")), first);
      EXPECT_EQ(again->fieldAsString(QStringLiteral("NODE_CAPTION")), caption);
      // Following one child is enough to try the next level. A relation from a type to itself is
      // not followed, since it would add a new pair at each level for as long as there were
      // children.
      if (r.child != r.parent) pending.emplace_back(r.child, first);
    }
  }
  // Each relation with a query must have been run exactly once. One that was not reached makes the
  // number too low, and a type reached by two paths runs its relations twice and makes it too
  // high.
  EXPECT_EQ(visited,
            std::count_if(relations.begin(), relations.end(), [](const Relation& r) { return !r.children.isEmpty(); }));
}
