#pragma once
// What the archive's tests share: a registrar's session with the archive role, working in the
// archive's schema, its database services, documents of the test's own (numbers no other test
// uses), and the answerer of the program's questions (Questions.h).

#include "MediaTestSupport.h"
#include "Questions.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace oxa::test {

struct ArchiveDemo : MediaDemo {
  ArchiveDemo() : MediaDemo(QStringLiteral("OXA_BRUKER, OXA_ARKIV"), QStringLiteral("DOKARKIV")) {}
};

// A block of document numbers and ids of the running test's own, a hundred wide.
int ownBase();
// The metadata id of the archive's document table.
int documentTableId();
// Removes every row of the test's documents (doknr from..to), committed, as the superuser.
void removeDocuments(int from, int to);

// Rules of a site's database the client cannot know, made for one test and gone with it (also when
// it ends early): the server refuses the rows of the archive's table that the condition picks,
// with the message.
class ServerRefusals {
 public:
  ~ServerRefusals();
  void add(const QString& table, const QString& events, const QString& condition, const QString& message);
  void dropAll();

 private:
  QStringList m_made;  // "table name"
};

}  // namespace oxa::test
