#pragma once
// The media server's package (media_server in the shared media schema), one method per routine,
// and the small value classes the picture code passes around.

#include "OXA_PhotoUploading.h"
#include "Exception.h"

#include <QtCore/QVariant>

#include <memory>
#include <vector>

namespace oxa {

namespace db {
class Session;
}

// The package's routines as the database declares them. Every value is a variant: numbers go as
// floating-point numbers, texts as texts. A function answers its result; OUT parameters come back
// in their variants. No routine commits.
class TMediaServer {
 public:
  TMediaServer() = default;
  // Binds the package to the services' session; nothing runs before that.
  void SetDBServices(const std::shared_ptr<IOxaDBServices>& services);

  void ADD_MEDIAGRUPPE_TIL_EOBJEKT(const QVariant& V_TABELL_ID, const QVariant& V_RAD_ID,
                                   const QVariant& V_MEDIAGRUPPE_ENHETS_ID, const QVariant& V_RELASJON);
  QVariant FINN_EOBJEKT_MED_FILNAVN(const QVariant& V_TABELL_ID, const QVariant& V_FILNAVN, QVariant& V_ANTALL);
  void FJERN_MEDIAGRUPPE_FRA_EOBJEKT(const QVariant& V_MEDIAGRUPPE_ENHETS_ID, const QVariant& V_TABELL_ID,
                                     const QVariant& RAD_ID);
  QVariant GET_DEST_PATH(const QVariant& FORMAT_ID, const QVariant& TABELL_ID);
  QVariant LOAD_IMAGE_TIL_MEDIAKORT(const QVariant& V_TMP_LOCATION, const QVariant& V_MEDIAKORT_TABELL_ID,
                                    const QVariant& V_MEDIAKORT_ID, const QVariant& V_RELASJON_ID,
                                    const QVariant& V_PROSESS_STRING, const QVariant& V_ORIG_FILENAME,
                                    QVariant& V_MEDIAFIL_ID);
  QVariant LOAD_IMAGE_TIL_NYTT_MEDIAKORT(const QVariant& V_TMP_LOCATION, const QVariant& V_MEDIAKORT_TABELL_ID,
                                         const QVariant& V_INIT_MEDIAKORT, const QVariant& V_RELASJON_ID,
                                         const QVariant& V_PROSESS_STRING, const QVariant& V_ORIG_FILENAME,
                                         QVariant& V_MEDIAKORT_ID, QVariant& V_MEDIAFIL_ID);
  QVariant LOAD_IMAGE_TIL_SAMLINGSOBJEKT(const QVariant& V_TMP_LOCATION, const QVariant& V_MEDIAKORT_TABELL_ID,
                                         const QVariant& V_SAMLINGSOBJEKT_TABELL_ID,
                                         const QVariant& V_SAMLINGSOBJEKT_ID, const QVariant& V_INIT_MEDIAKORT,
                                         const QVariant& V_RELASJON_MEDIAKORT_ID,
                                         const QVariant& V_RELASJON_SAMLINGSOBJEKT_ID, const QVariant& V_PROSESS_STRING,
                                         const QVariant& V_ORIG_FILENAME, QVariant& V_MEDIAKORT_ID,
                                         QVariant& V_MEDIAFIL_ID);
  QVariant OPPRETT_NYTT_KORT(const QVariant& V_TABELL_ID, const QVariant& V_INIT_KORT, const QVariant& V_ORIG_FILENAME);
  void REMOVE_MEDIAGRUPPE(const QVariant& V_MEDIAGRUPPE_ENHETS_ID);
  void SET_DEF_MEDIAGRUPPE_EOBJEKT(const QVariant& V_MEDIAGRUPPE_ENHETS_ID, const QVariant& V_TABELL_ID,
                                   const QVariant& RAD_ID);
  QVariant SET_FILE_AS_MEDIASRC(const QVariant& FULLPATH, const QVariant& MEDIAOBJEKT_ID, const QVariant& V_FORMAT_ID,
                                const QVariant& V_TABELL_ID);
  // Removes a file this package named that no registration took; true when it was there.
  bool FJERN_TMP_FIL(const QVariant& V_TMP_LOCATION);
  void SLETT_MEDIAGRUPPE(const QVariant& V_MEDIAGRUPPE_ENHETS_ID, const QVariant& V_TABELL_ID, const QVariant& RAD_ID);

  // The statement the last call ran, for the trace and for tests.
  const QString& LastSQL() const { return m_lastSQL; }

  enum class ParamType { Number, String, LongString };
  struct Param {
    const char* name;
    ParamType type;
    bool out = false;
  };
  // Runs a routine: a function (with FUNCTION_RESULT) or a procedure. Values are the in values
  // in the order of the in parameters; OUT values come back in outs, in order.
  QVariant Call(const char* routine, bool isFunction, const std::vector<Param>& params, const QVariantList& values,
                QVariantList* outs = nullptr, bool oneLine = false);

 private:
  db::Session* session() const;
  std::shared_ptr<IOxaDBServices> m_services;
  QString m_lastSQL;
};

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

class TOxaXMLHolder : public IOxaXMLHolder {
 public:
  explicit TOxaXMLHolder(const QByteArray& xml) : m_xml(xml) {}
  void GetXML(QByteArray& xml) override { xml = m_xml; }
  void SetXML(const QByteArray& xml) override { m_xml = xml; }

 private:
  QByteArray m_xml;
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
