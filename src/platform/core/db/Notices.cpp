#include "db/Notices.h"

#include <libpq-fe.h>

#include <memory>
#include <mutex>

namespace oxa::db {

namespace {

// The hook is replaced on the main thread while readers on other threads may be told a message:
// each call takes the hook under the lock and calls it outside.
std::mutex& hookMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const NoticeHook>& hookSlot() {
  static std::shared_ptr<const NoticeHook> hook;
  return hook;
}

// libpq calls it on whichever thread reads the result that carried the message.
void receiveNotice(void*, const PGresult* notice) noexcept {
  try {
    std::shared_ptr<const NoticeHook> hook;
    {
      std::lock_guard lock(hookMutex());
      hook = hookSlot();
    }
    if (!hook || !*hook || !notice) return;
    const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (!severity) severity = PQresultErrorField(notice, PG_DIAG_SEVERITY);
    const char* primary = PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY);
    QString message = primary ? QString::fromUtf8(primary) : QString::fromUtf8(PQresultErrorMessage(notice)).trimmed();
    if (const char* detail = PQresultErrorField(notice, PG_DIAG_MESSAGE_DETAIL))
      message += QLatin1Char('\n') + QString::fromUtf8(detail);
    (*hook)(severity ? QString::fromUtf8(severity) : QStringLiteral("NOTICE"), message);
  } catch (...) {
    // A message is only told; it never stops the statement that carried it.
  }
}

}  // namespace

void setNoticeHook(NoticeHook hook) {
  auto shared = hook ? std::make_shared<const NoticeHook>(std::move(hook)) : nullptr;
  std::lock_guard lock(hookMutex());
  hookSlot() = std::move(shared);
}

void receiveNotices(PGconn* conn) {
  if (conn) PQsetNoticeReceiver(conn, receiveNotice, nullptr);
}

}  // namespace oxa::db
