#pragma once
// The register over the database package Pk_register.

#include "Oxa_DBregister.h"

#include "OXA_Package_MetaData_Pakke.h"

#include <memory>

namespace oxa {

class TOxa_DBregister : public IOxa_DBregister {
 public:
  explicit TOxa_DBregister(db::Session* session = nullptr);
  ~TOxa_DBregister() override;

  db::Session* GetSession() override;
  void SetSession(db::Session* session) override;
  bool PropertyExists(const QString& name) override;
  QString ReadAsString(const QString& name) override;
  int ReadAsInteger(const QString& name) override;
  bool ReadAsBoolean(const QString& name) override;
  void WriteAsString(const QString& name, const QString& value) override;
  void WriteAsInteger(const QString& name, int value) override;
  void WriteAsBoolean(const QString& name, bool value) override;
  void DeleteFromRegister(const QString& name) override;

 private:
  TOxaOraclePackage* package();

  std::unique_ptr<TOxaOraclePackage> m_package;
};

// A register that owns the session it works on (a clone of the main one).
class TOxa_OwnSessionDBregister : public TOxa_DBregister {
 public:
  explicit TOxa_OwnSessionDBregister(std::shared_ptr<IOxaDBServices> services);
  ~TOxa_OwnSessionDBregister() override;

 private:
  // The services hold the cloned session and log it off (committing) when they go.
  std::shared_ptr<IOxaDBServices> m_services;
};

}  // namespace oxa
