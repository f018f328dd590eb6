#pragma once
// The post office: change notices about database objects, delivered to the mailboxes registered
// for the table they concern. A mailbox registers for a table id, optionally only for certain
// names; a notice posted for the table reaches every mailbox of that table whose name filter
// admits the notice's name (an empty filter admits every name; names compare ignoring case).
//
// Mailboxes are held counted and compared by identity. Delivery follows registration order; a
// mailbox that raises does not keep the notice from the mailboxes after it: the first error is
// raised to the poster once every mailbox has been served. Main thread only.

#include <QtCore/QString>

#include <memory>

namespace oxa {

// What happened to the object a notice is about.
enum class TOXAPostOfficeOperation : quint8 { ooInsert = 0, ooUpdate = 1, ooDelete = 2 };

class IOXAMailbox {
 public:
  virtual ~IOXAMailbox() = default;
  // mailbox is the receiving mailbox itself (one receiver may serve several).
  virtual void ReceiveMessage(IOXAMailbox* mailbox, int objectID, int tableID, const QString& name,
                              TOXAPostOfficeOperation operation) = 0;
  virtual void ReceiveDatabaseMessage(IOXAMailbox* mailbox, int objectID, int tableID, const QString& name,
                                      TOXAPostOfficeOperation operation) = 0;
};

class IOXAPostOffice {
 public:
  virtual ~IOXAPostOffice() = default;
  // Adds the mailbox under the table id (making the key) unless it is there already; answers the
  // index of its registration under the key. A missing mailbox fails the precondition.
  virtual int RegisterMailbox(std::shared_ptr<IOXAMailbox> mailbox, int tableID) = 0;
  // As RegisterMailbox, then adds the name to that registration's filter.
  virtual int RegisterMailboxForName(std::shared_ptr<IOXAMailbox> mailbox, int tableID, const QString& name) = 0;
  // Removes the mailbox from every key; keys left without a mailbox go.
  virtual void UnregisterMailbox(IOXAMailbox* mailbox) = 0;
  // The post-office object itself.
  virtual IOXAPostOffice* GetInstance() = 0;
  // Delivers to ReceiveMessage of each admitting mailbox of the table; nothing when none.
  virtual void PostMessage(int objectID, int tableID, const QString& name, TOXAPostOfficeOperation operation) = 0;
};

// A new, empty post office.
std::shared_ptr<IOXAPostOffice> CreatePostOffice();

}  // namespace oxa
