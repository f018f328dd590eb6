#pragma once
// The per-user settings register: named values the program keeps for its user in the database
// (the main window's layout and navigator groups, the state of the navigator synchronisation).
// The database package Pk_register decides where and for whom a value is kept; the program passes
// only the name and the value, and the server scopes every value to the logon user.
//
// Readers ask PropertyExists first and read only when it answers true, else they use their own
// default. Nothing is cached: every call goes to the database on the register's session.
//
// The register never commits: writes become permanent with the session's next commit. Values
// written when a window closes belong on a session of their own (see CreateDBRegisterOnOwnSession),
// so that saving a layout never commits the pending edits of another window on the main session.
//
// Errors (no session, the package missing, a database error) reach the caller as the database
// layer's exceptions. Main thread only.

#include <QtCore/QString>

#include <memory>

namespace oxa {

namespace db {
class Session;
}
class IOxaDBServices;

class IOxa_DBregister {
 public:
  virtual ~IOxa_DBregister() = default;
  // The session the package is called on; null until set. The register does not own it.
  virtual db::Session* GetSession() = 0;
  virtual void SetSession(db::Session* session) = 0;
  virtual bool PropertyExists(const QString& name) = 0;
  // A name never written reads as an empty text, 0 and false; ask PropertyExists first.
  virtual QString ReadAsString(const QString& name) = 0;
  virtual int ReadAsInteger(const QString& name) = 0;
  virtual bool ReadAsBoolean(const QString& name) = 0;
  virtual void WriteAsString(const QString& name, const QString& value) = 0;
  virtual void WriteAsInteger(const QString& name, int value) = 0;
  virtual void WriteAsBoolean(const QString& name, bool value) = 0;
  virtual void DeleteFromRegister(const QString& name) = 0;
};

// A register on the given session (or none, to be set later).
std::shared_ptr<IOxa_DBregister> CreateDBRegister(db::Session* session = nullptr);

// A register on a new session that logs on like the services' one (same user, schema and roles),
// owned by the returned object. Commit it with CommitDBRegister: that commits the register's own
// writes and nothing of the services' session.
std::shared_ptr<IOxa_DBregister> CreateDBRegisterOnOwnSession(IOxaDBServices& services);
// Commits the register's session; raises the database error when the commit fails.
void CommitDBRegister(IOxa_DBregister& registry);

}  // namespace oxa
