#pragma once
// Pictures on their way to the database. A picture file reaches a media card in three steps on
// one session: the media server names a new file in its media folder (GET_DEST_PATH), the file's
// bytes are written there (UploadFileToServer), and one registration routine takes the file into
// a media card (LOAD_IMAGE_TIL_...). The caller commits or rolls back; a registration that fails
// leaves no file behind on the server. The media server's package (media_server in the shared
// media schema) is TMediaServer, one method per routine.
//
// A photograph (a media-group unit) linked to an object carries a relation role: what the
// photograph is to the object. The roles are read once per run into one list that everybody shares.
// The viewers of objects with pictures answer the picture parts through
// IOxaPhotoUploading_ExternalObjectViewer.

#include "oxa_viewers_media_export.h"
#include "OXA_Basis.h"

#include <QtCore/QIODevice>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>
#include <vector>

namespace oxa {

namespace db {
class Session;
}
class IOxaDBServices;

// An XML text carried between the frames of the picture insertion.
class IOxaXMLHolder : public IInterface {
 public:
  virtual void GetXML(QByteArray& xml) = 0;
  virtual void SetXML(const QByteArray& xml) = 0;
};

// The XML holder the frames make.
class TOxaXMLHolder : public IOxaXMLHolder {
 public:
  explicit TOxaXMLHolder(const QByteArray& xml) : m_xml(xml) {}
  void GetXML(QByteArray& xml) override { xml = m_xml; }
  void SetXML(const QByteArray& xml) override { m_xml = xml; }

 private:
  QByteArray m_xml;
};

// One relation role of oxa_felles.mediagruppe_relasjon.
class IOxaMediagruppeRolle : public IInterface {
 public:
  virtual int GetID() = 0;
  virtual void GetNavn(QString& navn) = 0;
  virtual void GetBeskrivelse(QString& beskrivelse) = 0;
  // The role is offered among the standard ones.
  virtual bool ErStandard() = 0;
};

// The roles in the order the database gave them.
class IOxaMediagruppeRelasjoner : public IInterface {
 public:
  virtual int Count() = 0;
  virtual void GetItem(int index, std::shared_ptr<IOxaMediagruppeRolle>& role) = 0;
  // Appends the roles of oxa_felles.mediagruppe_relasjon; the list is not cleared first.
  virtual void LoadFromDatabase(const std::shared_ptr<IOxaDBServices>& services) = 0;
  // The first role of the id. None: false and a null role, or with raiseWhenMissing the internal
  // error "Forventet å finne MediagruppeRelasjon med id=<id>".
  virtual bool FindByID(int id, bool raiseWhenMissing, std::shared_ptr<IOxaMediagruppeRolle>& role) = 0;
  // Appends the names of the standard roles (of every role with allRoles), in list order; with
  // withIDs each role's id goes to ids, parallel to strings (ids must then be given).
  virtual void FillStrings(QStringList& strings, bool withIDs, bool allRoles, QList<int>* ids = nullptr) = 0;
};

// The program's one list of roles, loaded with the services of its first caller. A load that
// fails raises to that caller and leaves no list behind: the next call loads again.
OXA_VIEWERS_MEDIA_EXPORT void GetMediagruppeRoller(const std::shared_ptr<IOxaDBServices>& services,
                                                   std::shared_ptr<IOxaMediagruppeRelasjoner>& list);
// Forgets the program's list (at the end of the run; tests start afresh with it).
OXA_VIEWERS_MEDIA_EXPORT void ReleaseMediagruppeRoller();

// What the picture parts (the thumbnail, the media-group frames, the automatic upload) ask of the
// viewer that shows the object the photographs belong to. Viewers implement it; a holder keeps it
// only while the viewer lives.
class IOxaPhotoUploading_ExternalObjectViewer {
 public:
  virtual ~IOxaPhotoUploading_ExternalObjectViewer() = default;
  // Shows the current object again (after photographs were linked or added).
  virtual void RefreshObject() = 0;
  // The viewer shows a stored object.
  virtual bool HasCurrentObject() = 0;
  // The key of the current object; empty when there is none.
  virtual void GetCurrentObjectID(QString& id) = 0;
  // Stores the viewer's pending edits, so that photographs can be linked to a stored row.
  virtual void SaveChanges() = 0;
};

// The package's routines as the database declares them. Every value is a variant: numbers go as
// floating-point numbers, texts as texts. A function answers its result; OUT parameters come back
// in their variants. No routine commits.
class OXA_VIEWERS_MEDIA_EXPORT TMediaServer {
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

// Puts the local file's bytes at the server path (one the media server gave) through the
// services' session. A file that cannot be opened raises before anything is sent.
OXA_VIEWERS_MEDIA_EXPORT void UploadFileToServer(const std::shared_ptr<IOxaDBServices>& services,
                                                 const QString& localFileName, const QString& serverFileName);
// Writes the whole stream, from its start, to the server path through the services' session.
OXA_VIEWERS_MEDIA_EXPORT void WriteStreamToServerFile(const std::shared_ptr<IOxaDBServices>& services,
                                                      QIODevice* stream, const QString& serverFileName);

}  // namespace oxa
