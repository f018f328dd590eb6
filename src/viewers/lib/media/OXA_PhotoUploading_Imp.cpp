/*
 * Keeps the program's list of relation roles, sends picture bytes to the media server, and wraps
 * each package routine as a typed call. The role list is shared state: it is loaded on first
 * request and lives until it is released. Both upload functions end in the same single statement,
 * which takes the whole picture as one blob. The TMediaServer methods hold no logic of their own:
 * each describes its parameters and values and leaves binding, running and reading back to Call.
 * All database work goes through the session of the given services, and nothing here commits.
 */
#include "OXA_PhotoUploading_Imp.h"

#include "OXA_DOABasis.h"
#include "L1PackageCall.h"
#include "db/DataSet.h"
#include "db/Query.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStorageInfo>

#include <limits>

namespace oxa {

namespace {

// String and LongString both bind as Text; the distinction only documents the parameter in the
// tables below. Any type that is not Number therefore becomes Text, including one added to the
// enum later.
db::DataType dataTypeOf(TMediaServer::ParamType type) {
  return type == TMediaServer::ParamType::Number ? db::DataType::Float : db::DataType::Text;
}

using P = TMediaServer::Param;
using T = TMediaServer::ParamType;

// The program's list of relation roles; made only once a load has succeeded.
std::shared_ptr<IOxaMediagruppeRelasjoner> g_roller;

}  // namespace

// Valid indexes run from 0 to Count() - 1. The role is shared with the list, not copied.
void TOxaMediagruppeRoller::GetItem(int index, std::shared_ptr<IOxaMediagruppeRolle>& role) {
  OXA_ASSERT(index >= 0 && index < Count());
  role = m_roles[size_t(index)];
}

void TOxaMediagruppeRoller::LoadFromDatabase(const std::shared_ptr<IOxaDBServices>& services) {
  OXA_ASSERT(services != nullptr);
  // The alias matters: the loop reads the column as BESKRIVELSE, not under its table name. The
  // query has no order by, so list order is whatever the database returns. The unique_ptr frees
  // the data set even when reading a row throws.
  std::unique_ptr<db::DataSet> rows(services->OpenDataSet(
      QStringLiteral("select id, navn, kort_beskrivelse beskrivelse, standard  from oxa_felles.mediagruppe_relasjon")));
  // Rows are added one at a time, so an exception halfway leaves the earlier roles in this object.
  // A role is standard only when the column's text is exactly 1; any other value, or none, makes
  // it non-standard.
  for (; !rows->eof(); rows->next())
    Add(std::make_shared<TOxaMediagruppeRolle>(int(rows->fieldByName(QStringLiteral("ID")).asInteger()),
                                               rows->fieldByName(QStringLiteral("NAVN")).asString(),
                                               rows->fieldByName(QStringLiteral("BESKRIVELSE")).asString(),
                                               rows->fieldByName(QStringLiteral("STANDARD")).asString() == u"1"));
}

bool TOxaMediagruppeRoller::FindByID(int id, bool raiseWhenMissing, std::shared_ptr<IOxaMediagruppeRolle>& role) {
  // Cleared before the search, so a miss can't leave the caller holding the role of an earlier
  // lookup.
  role.reset();
  for (const auto& r : m_roles)
    if (r->GetID() == id) {
      role = r;
      return true;
    }
  // Reached only when no role matched. With raiseWhenMissing the caller gets an exception instead
  // of false, so such callers need not test the result.
  if (raiseWhenMissing)
    RaiseInternalError(QStringLiteral("Forventet å finne MediagruppeRelasjon med id=") + QString::number(id),
                       QStringLiteral("TOxaMediagruppeRoller.FindByID"));
  return false;
}

// Both lists are appended to, never cleared. They stay parallel only if the caller passes them
// with equal lengths, normally both empty.
void TOxaMediagruppeRoller::FillStrings(QStringList& strings, bool withIDs, bool allRoles, QList<int>* ids) {
  OXA_ASSERT(!withIDs || ids != nullptr);
  for (const auto& r : m_roles) {
    // Skipped roles leave no gap, so a position in strings is not an index for GetItem. With roles
    // 1 (standard), 2 (not) and 3 (standard), strings gets two names and ids gets 1 and 3:
    // position 1 is role 3, while GetItem(1) gives role 2. Use ids to get back to a role.
    if (!allRoles && !r->ErStandard()) continue;
    QString navn;
    r->GetNavn(navn);
    strings << navn;
    if (withIDs) ids->append(r->GetID());
  }
}

// The services are used only when the list has to be loaded; once it exists, the argument is not
// looked at and every caller gets the same object.
void GetMediagruppeRoller(const std::shared_ptr<IOxaDBServices>& services,
                          std::shared_ptr<IOxaMediagruppeRelasjoner>& list) {
  if (!g_roller) {
    // Loaded before it is kept: a failed load must not leave an empty list for the rest of the run.
    auto loaded = std::make_shared<TOxaMediagruppeRoller>();
    loaded->LoadFromDatabase(services);
    g_roller = std::move(loaded);
  }
  list = g_roller;
}

// Drops only the program's own reference. Anyone still holding the list keeps it alive, and the
// next GetMediagruppeRoller builds a separate new one.
void ReleaseMediagruppeRoller() { g_roller.reset(); }

namespace {

// The bytes written as a new file at the server path, in one statement; nothing is read back.
void writeBytesToServerFile(const std::shared_ptr<IOxaDBServices>& services, const QByteArray& bytes,
                            const QString& serverFileName) {
  // Both values are bound as variables, never pasted into the SQL, so quotes in a file name need
  // no escaping and the picture's bytes pass as binary.
  db::Query query(MustGetDBSession(services.get()));
  query.setSql(QStringLiteral("call media_server.write_to_file(:blob, :filename)"));
  query.declareVariable(QStringLiteral("blob"), db::DataType::Blob);
  query.declareVariable(QStringLiteral("filename"), db::DataType::Text);
  query.setVariable(QStringLiteral("filename"), serverFileName);
  query.setVariable(QStringLiteral("blob"), bytes);
  query.execute();
}

// File systems of this machine's own disks and memory. A file elsewhere (a share of another
// machine) is never mapped: when its server goes away while the pages are read, the program
// would be stopped instead of hearing of a failed read.
bool onLocalDisk(const QString& fileName) {
  // A list of what is allowed, not of what is forbidden: a file system missing here is merely read
  // into memory instead of mapped. Add a type only if its pages can't depend on another machine.
  static const QByteArrayList local{"ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "tmpfs", "overlay", "zfs"};
  const QStorageInfo volume(fileName);
  // An invalid volume, for instance when the path can't be resolved, counts as not local, so the
  // caller falls back to reading.
  return volume.isValid() && local.contains(volume.fileSystemType());
}

}  // namespace

void WriteStreamToServerFile(const std::shared_ptr<IOxaDBServices>& services, QIODevice* stream,
                             const QString& serverFileName) {
  OXA_ASSERT(services != nullptr);
  OXA_ASSERT(stream != nullptr);
  // The whole stream goes, from its start.
  if (!stream->isSequential()) stream->seek(0);
  // The whole stream is held in memory here until the statement has run. A sequential stream can't
  // be rewound, so it is sent from where it stands.
  writeBytesToServerFile(services, stream->readAll(), serverFileName);
}

void UploadFileToServer(const std::shared_ptr<IOxaDBServices>& services, const QString& localFileName,
                        const QString& serverFileName) {
  OXA_ASSERT(services != nullptr);
  // Opened before the session is touched, so a missing or locked file fails with the system's
  // reason and no statement runs. The object must outlive the write below, because closing it
  // removes the mapping.
  QFile file(localFileName);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Kan ikke åpne fila %1: %2").arg(localFileName, file.errorString()));
  // A picture is sent straight from the file's pages: read into memory of its own first, a
  // picture of many megabytes cost as long to copy as to send. The mapping goes as the file
  // closes, after the statement.
  const qint64 size = file.size();
  // An empty file can't be mapped and takes the stream path, as does one too large for a
  // QByteArray's length. A mapping that fails returns null and also falls through, so mapping is
  // only a shortcut and never a condition for the upload.
  if (size > 0 && size <= std::numeric_limits<qsizetype>::max() && onLocalDisk(localFileName))
    if (const uchar* pages = file.map(0, size)) {
      // fromRawData wraps the mapped pages without copying or owning them. The array is valid only
      // while the mapping stands, so it must not be kept beyond this call.
      writeBytesToServerFile(services, QByteArray::fromRawData(reinterpret_cast<const char*>(pages), qsizetype(size)),
                             serverFileName);
      return;
    }
  WriteStreamToServerFile(services, &file, serverFileName);
}

void TMediaServer::SetDBServices(const std::shared_ptr<IOxaDBServices>& services) { m_services = services; }

// Asked for anew at each call rather than stored, so a later SetDBServices takes effect from the
// next routine on.
db::Session* TMediaServer::session() const { return MustGetDBSession(m_services.get()); }

// The order of params must match the routine's wrapper on both sides: in values are taken by
// position, and OUT values are handed back by position.
QVariant TMediaServer::Call(const char* routine, bool isFunction, const std::vector<Param>& params,
                            const QVariantList& values, QVariantList* outs, bool oneLine) {
  TPackageCall call(session(), QStringLiteral("media_server"), QString::fromLatin1(routine));
  // Counts in parameters only. For FINN_EOBJEKT_MED_FILNAVN, V_TABELL_ID takes value 0 and
  // V_FILNAVN value 1, while V_ANTALL, being OUT, takes none.
  qsizetype in = 0;
  for (const Param& p : params) {
    const QString n = QString::fromLatin1(p.name);
    if (p.out) {
      call.out(n, dataTypeOf(p.type));
      continue;
    }
    call.in(n, values.value(in++), dataTypeOf(p.type));
  }
  // Every function result is declared as text, numeric ones included, so a caller wanting a number
  // converts it, as FJERN_TMP_FIL does.
  if (isFunction) call.returns(db::DataType::Text);
  call.layout(oneLine ? TPackageCall::Layout::OneLine : TPackageCall::Layout::OneParameterALine);
  // Kept before execution, so LastSQL also shows the statement of a call that failed.
  m_lastSQL = call.sql();
  call.execute();
  if (outs) {
    // An index in outs is the place among the OUT parameters, not among all of them. Clearing
    // first lets a caller reuse its list.
    outs->clear();
    for (const Param& p : params)
      if (p.out) outs->append(call.value(QString::fromLatin1(p.name)));
  }
  return call.result();
}

// Here the table and row come before the media-group unit; the removing and default-setting
// routines take the unit first. All are numbers, so a swapped pair would not be caught by type.
void TMediaServer::ADD_MEDIAGRUPPE_TIL_EOBJEKT(const QVariant& V_TABELL_ID, const QVariant& V_RAD_ID,
                                               const QVariant& V_MEDIAGRUPPE_ENHETS_ID, const QVariant& V_RELASJON) {
  Call("ADD_MEDIAGRUPPE_TIL_EOBJEKT", false,
       {{"V_TABELL_ID", T::Number},
        {"V_RAD_ID", T::Number},
        {"V_MEDIAGRUPPE_ENHETS_ID", T::Number},
        {"V_RELASJON", T::Number}},
       {V_TABELL_ID, V_RAD_ID, V_MEDIAGRUPPE_ENHETS_ID, V_RELASJON});
}

// The text result is converted to a number: 1 gives true, while 0, null or text that is no number
// gives false.
bool TMediaServer::FJERN_TMP_FIL(const QVariant& V_TMP_LOCATION) {
  return Call("FJERN_TMP_FIL", true, {{"V_TMP_LOCATION", T::String}}, {V_TMP_LOCATION}).toInt() == 1;
}

QVariant TMediaServer::FINN_EOBJEKT_MED_FILNAVN(const QVariant& V_TABELL_ID, const QVariant& V_FILNAVN,
                                                QVariant& V_ANTALL) {
  QVariantList outs;
  const QVariant r = Call("FINN_EOBJEKT_MED_FILNAVN", true,
                          {{"V_TABELL_ID", T::Number}, {"V_FILNAVN", T::String}, {"V_ANTALL", T::Number, true}},
                          {V_TABELL_ID, V_FILNAVN}, &outs);
  // Assigned only after Call returns, so the caller's variable is unchanged when the routine
  // raises.
  V_ANTALL = outs.value(0);
  return r;
}

void TMediaServer::FJERN_MEDIAGRUPPE_FRA_EOBJEKT(const QVariant& V_MEDIAGRUPPE_ENHETS_ID, const QVariant& V_TABELL_ID,
                                                 const QVariant& RAD_ID) {
  Call("FJERN_MEDIAGRUPPE_FRA_EOBJEKT", false,
       {{"V_MEDIAGRUPPE_ENHETS_ID", T::Number}, {"V_TABELL_ID", T::Number}, {"RAD_ID", T::Number}},
       {V_MEDIAGRUPPE_ENHETS_ID, V_TABELL_ID, RAD_ID});
}

// The parameter names lack the V_ prefix used in most routines; they are passed on as written, so
// keep them as they are.
QVariant TMediaServer::GET_DEST_PATH(const QVariant& FORMAT_ID, const QVariant& TABELL_ID) {
  return Call("GET_DEST_PATH", true, {{"FORMAT_ID", T::Number}, {"TABELL_ID", T::Number}}, {FORMAT_ID, TABELL_ID});
}

QVariant TMediaServer::LOAD_IMAGE_TIL_MEDIAKORT(const QVariant& V_TMP_LOCATION, const QVariant& V_MEDIAKORT_TABELL_ID,
                                                const QVariant& V_MEDIAKORT_ID, const QVariant& V_RELASJON_ID,
                                                const QVariant& V_PROSESS_STRING, const QVariant& V_ORIG_FILENAME,
                                                QVariant& V_MEDIAFIL_ID) {
  QVariantList outs;
  const QVariant r = Call("LOAD_IMAGE_TIL_MEDIAKORT", true,
                          {{"V_TMP_LOCATION", T::String},
                           {"V_MEDIAKORT_TABELL_ID", T::Number},
                           {"V_MEDIAKORT_ID", T::Number},
                           {"V_RELASJON_ID", T::Number},
                           {"V_PROSESS_STRING", T::String},
                           {"V_ORIG_FILENAME", T::String},
                           {"V_MEDIAFIL_ID", T::Number, true}},
                          {V_TMP_LOCATION, V_MEDIAKORT_TABELL_ID, V_MEDIAKORT_ID, V_RELASJON_ID, V_PROSESS_STRING,
                           V_ORIG_FILENAME},
                          &outs);
  V_MEDIAFIL_ID = outs.value(0);
  return r;
}

QVariant TMediaServer::LOAD_IMAGE_TIL_NYTT_MEDIAKORT(const QVariant& V_TMP_LOCATION,
                                                     const QVariant& V_MEDIAKORT_TABELL_ID,
                                                     const QVariant& V_INIT_MEDIAKORT, const QVariant& V_RELASJON_ID,
                                                     const QVariant& V_PROSESS_STRING, const QVariant& V_ORIG_FILENAME,
                                                     QVariant& V_MEDIAKORT_ID, QVariant& V_MEDIAFIL_ID) {
  QVariantList outs;
  const QVariant r = Call("LOAD_IMAGE_TIL_NYTT_MEDIAKORT", true,
                          {{"V_TMP_LOCATION", T::String},
                           {"V_MEDIAKORT_TABELL_ID", T::Number},
                           {"V_INIT_MEDIAKORT", T::LongString},
                           {"V_RELASJON_ID", T::Number},
                           {"V_PROSESS_STRING", T::String},
                           {"V_ORIG_FILENAME", T::String},
                           {"V_MEDIAKORT_ID", T::Number, true},
                           {"V_MEDIAFIL_ID", T::Number, true}},
                          {V_TMP_LOCATION, V_MEDIAKORT_TABELL_ID, V_INIT_MEDIAKORT, V_RELASJON_ID, V_PROSESS_STRING,
                           V_ORIG_FILENAME},
                          &outs);
  // The OUT order in the table above decides these indexes: card first, then file. Reordering the
  // two entries would silently swap the ids.
  V_MEDIAKORT_ID = outs.value(0);
  V_MEDIAFIL_ID = outs.value(1);
  return r;
}

QVariant TMediaServer::LOAD_IMAGE_TIL_SAMLINGSOBJEKT(
    const QVariant& V_TMP_LOCATION, const QVariant& V_MEDIAKORT_TABELL_ID, const QVariant& V_SAMLINGSOBJEKT_TABELL_ID,
    const QVariant& V_SAMLINGSOBJEKT_ID, const QVariant& V_INIT_MEDIAKORT, const QVariant& V_RELASJON_MEDIAKORT_ID,
    const QVariant& V_RELASJON_SAMLINGSOBJEKT_ID, const QVariant& V_PROSESS_STRING, const QVariant& V_ORIG_FILENAME,
    QVariant& V_MEDIAKORT_ID, QVariant& V_MEDIAFIL_ID) {
  QVariantList outs;
  const QVariant r = Call("LOAD_IMAGE_TIL_SAMLINGSOBJEKT", true,
                          {{"V_TMP_LOCATION", T::String},
                           {"V_MEDIAKORT_TABELL_ID", T::Number},
                           {"V_SAMLINGSOBJEKT_TABELL_ID", T::Number},
                           {"V_SAMLINGSOBJEKT_ID", T::Number},
                           {"V_INIT_MEDIAKORT", T::LongString},
                           {"V_RELASJON_MEDIAKORT_ID", T::Number},
                           {"V_RELASJON_SAMLINGSOBJEKT_ID", T::Number},
                           {"V_PROSESS_STRING", T::String},
                           {"V_ORIG_FILENAME", T::String},
                           {"V_MEDIAKORT_ID", T::Number, true},
                           {"V_MEDIAFIL_ID", T::Number, true}},
                          {V_TMP_LOCATION, V_MEDIAKORT_TABELL_ID, V_SAMLINGSOBJEKT_TABELL_ID, V_SAMLINGSOBJEKT_ID,
                           V_INIT_MEDIAKORT, V_RELASJON_MEDIAKORT_ID, V_RELASJON_SAMLINGSOBJEKT_ID, V_PROSESS_STRING,
                           V_ORIG_FILENAME},
                          &outs);
  V_MEDIAKORT_ID = outs.value(0);
  V_MEDIAFIL_ID = outs.value(1);
  return r;
}

QVariant TMediaServer::OPPRETT_NYTT_KORT(const QVariant& V_TABELL_ID, const QVariant& V_INIT_KORT,
                                         const QVariant& V_ORIG_FILENAME) {
  return Call("OPPRETT_NYTT_KORT", true,
              {{"V_TABELL_ID", T::Number}, {"V_INIT_KORT", T::LongString}, {"V_ORIG_FILENAME", T::String}},
              {V_TABELL_ID, V_INIT_KORT, V_ORIG_FILENAME});
}

void TMediaServer::REMOVE_MEDIAGRUPPE(const QVariant& V_MEDIAGRUPPE_ENHETS_ID) {
  // The null stands for no OUT values and is there only to reach the last argument, which asks for
  // the one-line layout.
  Call("REMOVE_MEDIAGRUPPE", false, {{"V_MEDIAGRUPPE_ENHETS_ID", T::Number}}, {V_MEDIAGRUPPE_ENHETS_ID}, nullptr, true);
}

void TMediaServer::SET_DEF_MEDIAGRUPPE_EOBJEKT(const QVariant& V_MEDIAGRUPPE_ENHETS_ID, const QVariant& V_TABELL_ID,
                                               const QVariant& RAD_ID) {
  Call("SET_DEF_MEDIAGRUPPE_EOBJEKT", false,
       {{"V_MEDIAGRUPPE_ENHETS_ID", T::Number}, {"V_TABELL_ID", T::Number}, {"RAD_ID", T::Number}},
       {V_MEDIAGRUPPE_ENHETS_ID, V_TABELL_ID, RAD_ID});
}

QVariant TMediaServer::SET_FILE_AS_MEDIASRC(const QVariant& FULLPATH, const QVariant& MEDIAOBJEKT_ID,
                                            const QVariant& V_FORMAT_ID, const QVariant& V_TABELL_ID) {
  return Call(
      "SET_FILE_AS_MEDIASRC", true,
      {{"FULLPATH", T::String}, {"MEDIAOBJEKT_ID", T::Number}, {"V_FORMAT_ID", T::Number}, {"V_TABELL_ID", T::Number}},
      {FULLPATH, MEDIAOBJEKT_ID, V_FORMAT_ID, V_TABELL_ID});
}

void TMediaServer::SLETT_MEDIAGRUPPE(const QVariant& V_MEDIAGRUPPE_ENHETS_ID, const QVariant& V_TABELL_ID,
                                     const QVariant& RAD_ID) {
  Call("SLETT_MEDIAGRUPPE", false,
       {{"V_MEDIAGRUPPE_ENHETS_ID", T::Number}, {"V_TABELL_ID", T::Number}, {"RAD_ID", T::Number}},
       {V_MEDIAGRUPPE_ENHETS_ID, V_TABELL_ID, RAD_ID});
}

QString TOXAFilename::GetFileName() { return QFileInfo(m_fullPath).fileName(); }

// Only the last extension goes: bilde.001.jpg gives bilde.001. A name without a dot is returned
// whole, and one whose only dot comes first, such as .jpg, gives an empty text. Folders with dots
// don't matter, as the path is cut off first.
QString TOXAFilename::GetFileNameWithoutExtension() {
  const QString name = GetFileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? name : name.left(dot);
}

}  // namespace oxa
