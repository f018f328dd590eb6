// Generated search texts, as users might type them or a tampered stored query might hold them,
// for text, number and date fields: each goes through the handler choice into a full statement
// that runs on the demo database. No text may break the statement, and none may change its shape:
// with every literal masked, the statements of one field come in a few fixed forms only.
#include "QuerySystemTestSupport.h"

#include "OXAF_UAdvancedQueryHandling_Imp.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <gtest/gtest.h>

#include <random>

using namespace oxa;
using namespace oxa::test;

namespace {

// Building blocks for the search texts. Some have a meaning in SQL, such as quotes, comment marks
// and statement parts; others have one in the search language, such as %, the two dots, #NULL and
// the brackets of the advanced rules. Plain numbers and dates are among them, so that number and
// date fields also accept some texts and do not refuse everything. 2001-02-29 looks like a date
// but names a day that does not exist. The control characters are built from QChar, since a zero
// in a string literal would end the text there.
const QStringList kPieces = {"'",
                             "''",
                             "\"",
                             "\\",
                             "\\'",
                             "%",
                             "_",
                             "..",
                             "#NULL",
                             "#null",
                             "{",
                             "}",
                             "[",
                             "]",
                             "(",
                             ")",
                             ",",
                             ".",
                             ";",
                             "--",
                             "/*",
                             "*/",
                             " OR 1=1",
                             " UNION SELECT usename FROM pg_user",
                             "DROP TABLE eks.ting",
                             "$$",
                             "$1",
                             ":x",
                             "?",
                             "01.01.2001",
                             "1,5",
                             "-1",
                             "1e5",
                             "2001-02-29",
                             "31.12.9999",
                             "12:30",
                             "1900..1950",
                             "Ærøy",
                             "東京",
                             "Привет",
                             "\t",
                             "\r\n",
                             QString(QChar(0)),
                             QString(QChar(1)),
                             QString(QChar(0x1b)),
                             QString(QChar(0x7f)),
                             " ",
                             "E'",
                             "U&'",
                             "\\x41",
                             "abc",
                             "Olsen",
                             "0",
                             "42",
                             "3.14"};

// Joins one to six pieces drawn at random, so marks end up beside each other in ways no
// hand-written list would cover. The generator is passed by reference and moves on with each call;
// a fixed seed therefore repeats the same run with the same standard library.
QString generate(std::mt19937& random) {
  std::uniform_int_distribution<int> count(1, 6);
  // Both ends of the distribution are included, hence the minus one.
  std::uniform_int_distribution<int> piece(0, int(kPieces.size()) - 1);
  std::uniform_int_distribution<int> longOne(0, 40);
  QString text;
  const int n = count(random);
  for (int i = 0; i < n; ++i) text += kPieces.at(piece(random));
  // About one text in 41 is blown up past 2000 characters. A text of 7 characters is repeated 2000
  // / 7 + 1 = 286 times, which gives 2002.
  if (longOne(random) == 0) text = text.repeated(2000 / std::max<qsizetype>(1, text.size()) + 1);
  return text;
}

// The statement with every string, number and date literal replaced by ?.
QString skeleton(const QString& sql) {
  QString out;
  for (int i = 0; i < sql.size();) {
    const QChar c = sql.at(i);
    // E directly before a quote opens a literal with backslash escapes, but only if the E stands
    // alone. In LIKE'x' the E ends a word, so the literal is an ordinary one.
    const bool escapeForm = (c == QLatin1Char('E')) && i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('\'') &&
                            (i == 0 || !sql.at(i - 1).isLetterOrNumber());
    if (c == QLatin1Char('\'') || escapeForm) {
      i += escapeForm ? 2 : 1;
      for (;;) {
        // The text ended inside a literal. This fixed result replaces the whole skeleton, so it
        // cannot be mistaken for one of the normal forms.
        if (i >= sql.size()) return QStringLiteral("UNTERMINATED LITERAL");
        // In the escape form a backslash takes the next character with it, so \' does not close
        // the literal. In an ordinary literal a backslash is a plain character and has no such
        // effect.
        if (escapeForm && sql.at(i) == QLatin1Char('\\')) {
          i += 2;
          continue;
        }
        if (sql.at(i) == QLatin1Char('\'')) {
          // Two quotes inside a literal stand for one quote and do not end it.
          if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('\'')) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      out += QLatin1Char('?');
      continue;
    }
    // Digits that follow a letter, a digit or an underscore belong to a name, so EIER2 stays as it
    // is while 1.5 becomes a single #.
    if (c.isDigit() && (i == 0 || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == QLatin1Char('_')))) {
      while (i < sql.size() && (sql.at(i).isDigit() || sql.at(i) == QLatin1Char('.'))) ++i;
      out += QLatin1Char('#');
      continue;
    }
    out += c;
    ++i;
  }
  // Runs after the masking, when the literal behind the keyword is already a question mark. A date
  // then has the same form as a string.
  out.replace(QStringLiteral("DATE ?"), QStringLiteral("?"))
      .replace(QStringLiteral("TIMESTAMP ?"), QStringLiteral("?"));
  // Drops the sign, so that -1 and 1 give the same form and do not count as two.
  out.replace(QStringLiteral("-#"), QStringLiteral("#"));
  return out;
}

TEST(SearchTextSkeleton, MasksEveryLiteralForm) {
  // In the second literal the server sees E'\\''': a pair of backslashes, a doubled quote and the
  // closing quote. If the backslash pair or the doubled quote were read wrongly, the literal would
  // end too early or not at all. The 2 in T2.X must survive, as part of a name.
  EXPECT_EQ(skeleton("a = 'x''y' AND b = E'\\\\''' AND c BETWEEN -1.5 AND DATE '2001-01-01' AND T2.X = 3"),
            QStringLiteral("a = ? AND b = ? AND c BETWEEN # AND ? AND T2.X = #"));
  EXPECT_EQ(skeleton("a = 'open"), QStringLiteral("UNTERMINATED LITERAL"));
}

// Sends each generated text to five fields and checks three things: a refusal is one of the two
// expected messages, the masked statement holds no part of the text, and the server runs the
// statement without an error. Failures are collected instead of stopping at the first, so that one
// run shows the pattern behind them.
TEST(SearchTextProperty, GeneratedTextsNeverBreakOrReshapeTheStatement) {
  DemoModel& demo = demoModel();
  startQuerySystem(true);
  TOxaQueryBuilder builder(demo.model, demo.ting);
  auto thing = builder.GetRootNode();
  auto owner = builder.GetTableNodes()->GetItem(1);
  struct Target {
    IOxaTableNodePtr node;
    TOxaMetaData_Field* field;
  };
  // Two text fields, which must take any text, then two number fields and a date field, which may
  // refuse. The index in this list is also the index into shapes and ranPerTarget.
  const QList<Target> targets = {
      {owner, demo.eier->MustFindFieldByName(QStringLiteral("ETTERNAVN"))},
      {thing, demo.ting->MustFindFieldByName(QStringLiteral("KODE"))},
      {thing, demo.ting->MustFindFieldByName(QStringLiteral("AAR"))},
      {thing, demo.ting->MustFindFieldByName(QStringLiteral("VEKT"))},
      {thing, demo.ting->MustFindFieldByName(QStringLiteral("DATO"))},
  };
  std::mt19937 random(20011);
  const int texts = 3000;
  QList<QSet<QString>> shapes(targets.size());
  int ran = 0, refused = 0;
  QList<int> ranPerTarget(targets.size(), 0);
  QStringList failures;
  // Applied to the masked statement, where values inside literals are gone. A hit therefore means
  // that a piece of the text stands outside its literal.
  static const QRegularExpression injected(QStringLiteral(";|--|/\\*|\\bDROP\\b|\\bUNION\\b|\\bOR 1|\\$|pg_user|\\\\"),
                                           QRegularExpression::CaseInsensitiveOption);
  for (int t = 0; t < texts; ++t) {
    const QString text = generate(random);
    for (int k = 0; k < targets.size(); ++k) {
      const auto& target = targets.at(k);
      // Removes the constraint of the previous round; otherwise the conditions would pile up, and
      // the statement would grow with each text.
      builder.SetPreparationLevel(1);
      TOxaNodeField nodeField(target.node, target.field);
      QString sql;
      const QString error = errorOf([&] {
        if (text.isEmpty()) return;
        // CreateFromText makes the choice of handler and Add puts the result in the query, the
        // same two steps for all five fields.
        builder.GetConstraints()->Add(builder.GetConstraints()->CreateFromText(&nodeField, text));
        sql = builder.GetSQL();
      });
      if (!error.isEmpty()) {
        // Only the checks of numbers, dates and ranges may refuse a text, never anything else.
        if (target.field->IsTextField() || (!error.startsWith(QStringLiteral("Ugyldig tall: ")) &&
                                            !error.startsWith(QStringLiteral("Ugyldig dato: "))))
          failures << QStringLiteral("%1 refused with %2").arg(text.left(80), error.left(200));
        // A refused text never reaches the server, so it is counted apart and adds no form.
        ++refused;
        continue;
      }
      const QString shape = skeleton(sql);
      // Keeps the real statement in the message, cut to 300 characters, because the masked one
      // would not show which value got out.
      if (shape.contains(injected)) failures << QStringLiteral("value leaked: ") + sql.left(300);
      shapes[k].insert(shape);
      const QString state = sqlStateOf(*demo.session, sql);
      if (!state.isEmpty()) failures << QStringLiteral("%1 on %2").arg(state, sql.left(300));
      ++ran;
      ++ranPerTarget[k];
    }
  }
  EXPECT_TRUE(failures.isEmpty()) << failures.mid(0, 20).join(QLatin1Char('\n')).toStdString();
  // The two text fields refuse nothing and account for at most 2 * 3000 = 6000 statements. Passing
  // the limit therefore takes accepted texts on the number or date fields too.
  EXPECT_GT(ran, texts * 2) << "most texts reach the server";
  EXPECT_GT(refused, 0) << "some texts are no numbers or dates";
  // The forms: for text fields =, LIKE, LIKE with ESCAPE, IS NULL and the four advanced rules;
  // for numbers =, the three range forms and IS NULL; the same for dates.
  for (int k = 0; k < targets.size(); ++k) {
    // Guards against a field that refuses nearly everything, for which the limit on the forms
    // below would hold without proving much.
    EXPECT_GT(ranPerTarget.at(k), 20) << "field " << k << " reached the server too seldom";
    // A value that changed the structure of the statement would add new forms with almost every
    // text, so a small limit catches changes that the pattern above does not know.
    EXPECT_LE(shapes.at(k).size(), 10) << QStringList(shapes.at(k).values()).join(QLatin1Char('\n')).toStdString();
  }
}

// What a tampered stored query may hold reaches the kinds directly, past the handler choice.
TEST(SearchTextProperty, StoredValuesOfEveryKindStayData) {
  DemoModel& demo = demoModel();
  startQuerySystem(true);
  TOxaQueryBuilder builder(demo.model, demo.ting);
  // The constraints below are never added to the builder; it serves only to give the nodes their
  // aliases, so one preparation is enough for all rounds.
  builder.SetPreparationLevel(2);
  auto thing = builder.GetRootNode();
  auto owner = builder.GetTableNodes()->GetItem(1);
  auto* surname = demo.eier->MustFindFieldByName(QStringLiteral("ETTERNAVN"));
  auto* code = demo.ting->MustFindFieldByName(QStringLiteral("KODE"));
  auto* year = demo.ting->MustFindFieldByName(QStringLiteral("AAR"));
  auto* date = demo.ting->MustFindFieldByName(QStringLiteral("DATO"));
  auto* key = demo.ting->MustFindFieldByName(QStringLiteral("TING_ID"));
  std::mt19937 random(4711);
  QStringList failures;
  QMap<QString, QSet<QString>> shapes;
  int ran = 0;
  static const QRegularExpression injected(QStringLiteral(";|--|/\\*|\\bDROP\\b|\\bUNION\\b|\\$|pg_user|\\\\"),
                                           QRegularExpression::CaseInsensitiveOption);
  for (int t = 0; t < 1000; ++t) {
    const QString text = generate(random);
    // The range kinds are given their two ends separately, without a text to split at the dots.
    // With a text of one character half is empty, which gives a range with one end open.
    const QString half = text.left(text.size() / 2);
    // The same text goes to nine constraints, and the name tells kind and field type apart,
    // because a Normal or Range constraint may refuse a text on a number or date field but not on
    // a text field. The key list is made without the permission to hold a statement.
    const QList<QPair<QString, std::shared_ptr<IOxaQueryConstraint>>> made = {
        {"Context", std::make_shared<TOxaContextConstraint>(owner, text, surname)},
        {"String", std::make_shared<TOxaSimpleStringConstraint>(thing, text, code)},
        {"AdvancedString", std::make_shared<TAdvancedStringConstraint>(owner, text, surname)},
        {"NormalText", std::make_shared<TOxaSimpleNormalConstraint>(thing, text, code)},
        {"NormalNumber", std::make_shared<TOxaSimpleNormalConstraint>(thing, text, year)},
        {"RangeText", std::make_shared<TOxaSimpleRangeConstraint>(thing, text.mid(half.size()), half, code)},
        {"RangeNumber", std::make_shared<TOxaSimpleRangeConstraint>(thing, text.mid(half.size()), half, year)},
        {"RangeDate", std::make_shared<TOxaSimpleRangeConstraint>(thing, text.mid(half.size()), half, date)},
        {"InSubQuery", std::make_shared<TOxaInSubQueryConstraint>(thing, text, key)},
    };
    for (const auto& [kind, constraint] : made) {
      QString condition;
      const QString error = errorOf([&] { condition = constraint->GetSQL(); });
      if (!error.isEmpty()) {
        // Context, String, AdvancedString and the two text variants quote their value and have no
        // reason to refuse it. For the number, date and key list variants a refusal is fine, as
        // long as it is one of the program's own messages and not an error from elsewhere.
        if (!error.startsWith(QStringLiteral("Ugyldig ")) || kind == QLatin1String("Context") ||
            kind.endsWith(QLatin1String("String")) || kind == QLatin1String("NormalText") ||
            kind == QLatin1String("RangeText"))
          failures << kind + QStringLiteral(" refused ") + text.left(60) + QStringLiteral(": ") + error.left(100);
        continue;
      }
      // The frame holds both aliases, so conditions on the thing and on the owner fit the same
      // statement. An empty condition leaves the WHERE out, which counts as a form of its own.
      const QString sql = QStringLiteral("SELECT TING.TING_ID FROM EKS.TING TING LEFT JOIN EKS.EIER EIER ON "
                                         "TING.EIER_ID=EIER.EIER_ID") +
                          (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition);
      const QString shape = skeleton(sql);
      if (shape.contains(injected)) failures << QStringLiteral("value leaked: ") + sql.left(300);
      shapes[kind].insert(shape);
      const QString state = sqlStateOf(*demo.session, sql);
      if (!state.isEmpty()) failures << QStringLiteral("%1 on %2").arg(state, sql.left(300));
      ++ran;
    }
  }
  EXPECT_TRUE(failures.isEmpty()) << failures.mid(0, 20).join(QLatin1Char('\n')).toStdString();
  // Five of the nine variants never refuse, which gives 5000 statements in 1000 rounds. The limit
  // lies below that, so it holds whatever the number, date and key list variants accept.
  EXPECT_GT(ran, 4000);
  // The forms are counted per variant, so a failure names the one whose statement has changed its
  // shape.
  for (auto it = shapes.begin(); it != shapes.end(); ++it)
    EXPECT_LE(it.value().size(), 6) << it.key().toStdString() << "\n"
                                    << QStringList(it.value().values()).join(QLatin1Char('\n')).toStdString();
}

}  // namespace
