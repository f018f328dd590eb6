#pragma once
// The small value classes the picture code passes around. The media server's package (TMediaServer)
// is in OXA_PhotoUploading.h.

#include "OXA_PhotoUploading.h"
#include "Exception.h"

#include <QtCore/QVariant>

#include <memory>
#include <vector>

namespace oxa {

class TOXAFilename : public IOXAFilename {
 public:
  explicit TOXAFilename(const QString& fullPath) : m_fullPath(fullPath) {}
  QString GetFileName() override;
  QString GetFullPath() override { return m_fullPath; }
  QString GetFileNameWithoutExtension() override;
  void SetFullPath(const QString& path) override { m_fullPath = path; }

 private:
  QString m_fullPath;
};

// One role, as read from the database.
class TOxaMediagruppeRolle : public IOxaMediagruppeRolle {
 public:
  TOxaMediagruppeRolle(int id, const QString& navn, const QString& beskrivelse, bool standard)
      : m_id(id), m_navn(navn), m_beskrivelse(beskrivelse), m_standard(standard) {}
  int GetID() override { return m_id; }
  void GetNavn(QString& navn) override { navn = m_navn; }
  void GetBeskrivelse(QString& beskrivelse) override { beskrivelse = m_beskrivelse; }
  bool ErStandard() override { return m_standard; }

 private:
  int m_id;
  QString m_navn;
  QString m_beskrivelse;
  bool m_standard;
};

class TOxaMediagruppeRoller : public IOxaMediagruppeRelasjoner {
 public:
  int Count() override { return int(m_roles.size()); }
  void GetItem(int index, std::shared_ptr<IOxaMediagruppeRolle>& role) override;
  void LoadFromDatabase(const std::shared_ptr<IOxaDBServices>& services) override;
  bool FindByID(int id, bool raiseWhenMissing, std::shared_ptr<IOxaMediagruppeRolle>& role) override;
  void FillStrings(QStringList& strings, bool withIDs, bool allRoles, QList<int>* ids = nullptr) override;
  void Add(std::shared_ptr<IOxaMediagruppeRolle> role) { m_roles.push_back(std::move(role)); }

 private:
  std::vector<std::shared_ptr<IOxaMediagruppeRolle>> m_roles;
};

// A problem with one picture file: a batch reports it and goes on with the next file.
class EEnkeltBildeProblem : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace oxa
