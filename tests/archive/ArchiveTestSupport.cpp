/*
 * Gives the archive tests a number range each, removes the documents in such a range, and makes
 * the server refuse chosen rows through temporary triggers. All statements here go through the
 * superuser's connection, and ServerRefusals remembers what it made so that it can undo it.
 */
#include "ArchiveTestSupport.h"

#include "DbTestSupport.h"
#include "L1basis.h"
#include "OXA_Basis.h"


#include <gtest/gtest.h>

namespace oxa::test {

// Test number 7 gets 700700 to 700799, so ranges of different test numbers never overlap.
int ownBase() { return 700000 + testNumber() * 100; }

int documentTableId() { return adminValue(QStringLiteral("select dokarkiv.dokument_tabell_id()")).toInt(); }

void removeDocuments(int from, int to) {
  adminExec(QStringLiteral("do $$ declare d integer; begin "
                           "for d in select doknr from dokarkiv.fysisk_dokument where doknr between %1 and %2 loop "
                           "call dokarkiv.topark__remove_fysisk_dokument_c(d); end loop; end $$")
                .arg(from)
                .arg(to));
}

ServerRefusals::~ServerRefusals() {
  try {
    dropAll();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "a refusal stays on the server: " << e.what();
  }
}

void ServerRefusals::add(const QString& table, const QString& events, const QString& condition,
                         const QString& message) {
  const QString name = uniqueName(QStringLiteral("test_avvis")).toLower();
  adminExec(QStringLiteral("create function dokarkiv.%1() returns trigger language plpgsql as $f$ begin "
                           "raise exception '%2'; end $f$")
                .arg(name, message));
  // Noted before the trigger exists, so that the function is still dropped if creating the trigger
  // throws. Neither part may contain a space, since dropAll splits there.
  m_made << table + u' ' + name;
  ddlOnBusyTable(QStringLiteral("create trigger %1 before %2 on dokarkiv.%3 for each row when (%4) "
                                "execute function dokarkiv.%1()")
                     .arg(name, events, table, condition));
}

void ServerRefusals::dropAll() {
  while (!m_made.isEmpty()) {
    const QStringList made = m_made.takeLast().split(u' ');
    // The trigger goes first because PostgreSQL won't drop a function that a trigger depends on.
    ddlOnBusyTable(QStringLiteral("drop trigger if exists %1 on dokarkiv.%2").arg(made.at(1), made.at(0)));
    adminExec(QStringLiteral("drop function if exists dokarkiv.%1()").arg(made.at(1)));
  }
}

}  // namespace oxa::test
