/*
 * Routes notices to mailboxes by table id and name. Registration fills m_keys, one entry per table
 * with its mailboxes in order, and UnregisterMailbox prunes it. Both posting methods go through
 * deliver and differ only in which mailbox method they call.
 */
#include "OXA_PostofficeImp.h"

#include "OXA_Basis.h"

#include <algorithm>
#include <exception>

namespace oxa {

bool TOXAPostOfficeMailboxListObject::Admits(const QString& name) const {
  return Names.isEmpty() || Names.contains(name, Qt::CaseInsensitive);
}

// The insertion point comes from a binary search, which relies on the list staying sorted: adding
// "beta" to "Alfa", "Delta" puts it at index 1, while "ALFA" changes nothing.
void TOXAPostOfficeMailboxListObject::AddName(const QString& name) {
  if (Names.contains(name, Qt::CaseInsensitive)) return;
  const auto at = std::lower_bound(Names.begin(), Names.end(), name, [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  Names.insert(at, name);
}

// The pointer goes into the m_keys vector, so it holds only until a key is added or removed.
TOXAPostOfficeTableListObject* TOXAPostOffice::findKey(int tableID) {
  for (auto& key : m_keys)
    if (key.TableID == tableID) return &key;
  return nullptr;
}

int TOXAPostOffice::RegisterMailbox(std::shared_ptr<IOXAMailbox> mailbox, int tableID) {
  OXA_ASSERT_MSG(mailbox != nullptr, QStringLiteral("OXA_PostofficeImp: mailbox required"));
  TOXAPostOfficeTableListObject* key = findKey(tableID);
  if (!key) {
    m_keys.push_back({tableID, {}});
    key = &m_keys.back();
  }
  // A repeated registration returns the earlier index and leaves its name filter as it was.
  for (size_t i = 0; i < key->Mailboxes.size(); ++i)
    if (key->Mailboxes[i].Mailbox == mailbox) return static_cast<int>(i);
  key->Mailboxes.push_back({std::move(mailbox), {}});
  return static_cast<int>(key->Mailboxes.size()) - 1;
}

int TOXAPostOffice::RegisterMailboxForName(std::shared_ptr<IOXAMailbox> mailbox, int tableID, const QString& name) {
  const int index = RegisterMailbox(std::move(mailbox), tableID);
  // The key is sure to exist, since RegisterMailbox has just found or made it. A name added to a
  // registration without names narrows it from every name to that one.
  findKey(tableID)->Mailboxes[static_cast<size_t>(index)].AddName(name);
  return index;
}

// Later registrations move up, so indexes handed out earlier may no longer fit: with A at 0 and B
// at 1, removing A puts B at 0.
void TOXAPostOffice::UnregisterMailbox(IOXAMailbox* mailbox) {
  for (auto& key : m_keys)
    std::erase_if(key.Mailboxes, [&](const auto& entry) { return entry.Mailbox.get() == mailbox; });
  std::erase_if(m_keys, [](const auto& key) { return key.Mailboxes.empty(); });
}

void TOXAPostOffice::deliver(int tableID, const QString& name,
                             const std::function<void(const std::shared_ptr<IOXAMailbox>&)>& receive) {
  TOXAPostOfficeTableListObject* key = findKey(tableID);
  if (!key) return;
  // A receiver may register or unregister while it handles the notice: deliver to the mailboxes
  // that admitted it when it was posted, each kept alive until it has been served.
  std::vector<std::shared_ptr<IOXAMailbox>> receivers;
  for (const auto& entry : key->Mailboxes)
    if (entry.Admits(name)) receivers.push_back(entry.Mailbox);
  // From here on only the copied list is used, so a mailbox unregistered by an earlier receiver
  // still gets this notice.
  std::exception_ptr firstError;
  for (const auto& mailbox : receivers) {
    try {
      receive(mailbox);
    } catch (...) {
      // Later errors are dropped: if the second and third of three mailboxes raise, the poster
      // sees the second's error.
      if (!firstError) firstError = std::current_exception();
    }
  }
  if (firstError) std::rethrow_exception(firstError);
}

void TOXAPostOffice::PostMessage(int objectID, int tableID, const QString& name, TOXAPostOfficeOperation operation) {
  // Capturing by reference works because deliver calls the function only before it returns.
  deliver(tableID, name, [&](const std::shared_ptr<IOXAMailbox>& mailbox) {
    mailbox->ReceiveMessage(mailbox.get(), objectID, tableID, name, operation);
  });
}

void TOXAPostOffice::PostDatabaseMessage(int objectID, int tableID, const QString& name,
                                         TOXAPostOfficeOperation operation) {
  deliver(tableID, name, [&](const std::shared_ptr<IOXAMailbox>& mailbox) {
    mailbox->ReceiveDatabaseMessage(mailbox.get(), objectID, tableID, name, operation);
  });
}

std::shared_ptr<IOXAPostOffice> CreatePostOffice() { return std::make_shared<TOXAPostOffice>(); }

}  // namespace oxa
