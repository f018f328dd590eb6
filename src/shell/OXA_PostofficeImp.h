#pragma once
// The post office's keys (table ids) and their registrations, in registration order.

#include "OXA_Postoffice.h"

#include <QtCore/QStringList>

#include <functional>
#include <vector>

namespace oxa {

// The post office's own face: the same operations, and the delivery of notices that came from the
// database's change alert (to ReceiveDatabaseMessage).
class IOXAPostOfficeEx : public IOXAPostOffice {
 public:
  virtual void PostDatabaseMessage(int objectID, int tableID, const QString& name,
                                   TOXAPostOfficeOperation operation) = 0;
};

// One registration: the mailbox and its name filter (sorted, no duplicates, ignoring case).
struct TOXAPostOfficeMailboxListObject {
  std::shared_ptr<IOXAMailbox> Mailbox;
  QStringList Names;
  bool Admits(const QString& name) const;
  void AddName(const QString& name);
};

// One key: a table id and its registrations.
struct TOXAPostOfficeTableListObject {
  int TableID = 0;
  std::vector<TOXAPostOfficeMailboxListObject> Mailboxes;
};

class TOXAPostOffice : public IOXAPostOfficeEx {
 public:
  int RegisterMailbox(std::shared_ptr<IOXAMailbox> mailbox, int tableID) override;
  int RegisterMailboxForName(std::shared_ptr<IOXAMailbox> mailbox, int tableID, const QString& name) override;
  void UnregisterMailbox(IOXAMailbox* mailbox) override;
  IOXAPostOffice* GetInstance() override { return this; }
  void PostMessage(int objectID, int tableID, const QString& name, TOXAPostOfficeOperation operation) override;
  void PostDatabaseMessage(int objectID, int tableID, const QString& name, TOXAPostOfficeOperation operation) override;

  // The number of keys (for the tests of key removal).
  int KeyCount() const { return static_cast<int>(m_keys.size()); }

 private:
  TOXAPostOfficeTableListObject* findKey(int tableID);
  void deliver(int tableID, const QString& name,
               const std::function<void(const std::shared_ptr<IOXAMailbox>&)>& receive);

  std::vector<TOXAPostOfficeTableListObject> m_keys;
};

}  // namespace oxa
