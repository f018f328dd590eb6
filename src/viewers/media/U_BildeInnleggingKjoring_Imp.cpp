/*
 * Takes a list of picture files into media cards one file at a time, each in a transaction of its
 * own, or creates cards for files that do not exist yet in a single transaction. For the upload, a
 * file is checked locally, copied to a path the server names, registered on a card and committed.
 * m_server is given the same services that Commit and Rollback are called on. The caller's svar
 * object answers questions, shows messages and can stop the run by raising EAbort from the
 * progress call. The result object carries the counts, the error texts and the files still
 * waiting, so a stopped run can be described exactly.
 */
#include "U_BildeInnleggingKjoring_Imp.h"

#include "OXA_Basis.h"
#include "OXA_DOABasis.h"
#include "L1PackageCall.h"
#include "db/DbError.h"

#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>

#include <cmath>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace oxa {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The error's class as the user is told it, without the program's namespaces.
QString errorClassName(const std::exception& error) {
  const char* raw = typeid(error).name();
  int status = 0;
  // The demangled text is allocated with malloc, hence the free below, which also accepts null. If
  // demangling fails, the raw name is used instead.
  char* demangled = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
  QString name = QString::fromLatin1(status == 0 && demangled ? demangled : raw);
  std::free(demangled);
  // "oxa::EEnkeltBildeProblem" has its last "::" at 3, so the text from 5 on is kept. Without "::"
  // the position is -1, and mid then gives the whole name.
  return name.mid(name.lastIndexOf(QLatin1String("::")) + (name.contains(QLatin1String("::")) ? 2 : 0));
}

QString errorText(const std::exception& error) {
  if (const auto* e = dynamic_cast<const Exception*>(&error)) return e->message();
  return QString::fromUtf8(error.what());
}

// The package's answer as a card id: a whole number above 0, else none. Numbers come back from
// the server as floating-point numbers, whose text may be in exponent form (2e+06).
qint64 cardNumber(const QVariant& value) {
  bool ok = false;
  const double id = value.toString().trimmed().toDouble(&ok);
  // "2e+06" gives 2000000, while "12.5", "0" and an empty or null answer give 0. The upper bound
  // lies below 2^53, so the whole number is still exact in a double when it is converted.
  return ok && id >= 1 && id == std::floor(id) && id < 9.0e15 ? qint64(id) : 0;
}

}  // namespace

// Raises on the first thing that makes the file unusable. It looks only at the local file, so a
// refusal costs no server path and no upload.
void ValiderBildefil(const QString& path) {
  if (!QFileInfo(path).isFile()) throw EEnkeltBildeProblem(QStringLiteral("Finner ikke filen: ") + path);
  QImageReader reader(path);
  // The content decides, as a renamed or wrongly named file is common among scans.
  reader.setDecideFormatFromContent(true);
  const QByteArray format = reader.format().toLower();
  if (format.isEmpty())
    throw EEnkeltBildeProblem(QStringLiteral("Ukjent/ikke støttet bildeformat på filen: ") + path);
  if (format == "tif" || format == "tiff") {
    // A count of 0, which the reader gives when it cannot tell, is refused as well as 2 or more.
    const int pages = reader.imageCount();
    if (pages != 1)
      throw EEnkeltBildeProblem(QStringLiteral("Bildet inneholder multiple (%1) tif-sider. Dette støttes ikke av systemet.")
                                    .arg(pages));
  }
}

TBildeInnleggingKjoring::TBildeInnleggingKjoring(std::shared_ptr<IOxaDBServices> services)
    : m_services(std::move(services)) {
  OXA_ASSERT(m_services != nullptr);
  m_server.SetDBServices(m_services);
}

QString TBildeInnleggingKjoring::FinnKortMedFilnavn(int mediakortTabellId, const QString& path) {
  QVariant antall;
  const qint64 id = cardNumber(m_server.FINN_EOBJEKT_MED_FILNAVN(mediakortTabellId, path, antall));
  return id > 0 ? QString::number(id) : QString();
}

// Asks the server file by file and stops at the first hit, so a list without hits costs one call
// per file.
QString TBildeInnleggingKjoring::ForsteFilPaaEksisterendeKort(int mediakortTabellId, const QStringList& files) {
  for (const QString& path : files)
    if (!FinnKortMedFilnavn(mediakortTabellId, path).isEmpty()) return path;
  return {};
}

// Takes one file the whole way to its commit. Errors pass through to LeggInnBilder, which rolls
// back, so nothing here cleans up after itself.
void TBildeInnleggingKjoring::LastOppOgArkiver(const QString& path, const QString& prosessString,
                                               const TBildeInnleggingMaal& maal, const QVariant& mediakortRelasjon,
                                               bool matchFilnavn, TBildeInnleggingResultat& resultat) {
  ValiderBildefil(path);
  const QString serverPath = m_server.GET_DEST_PATH(1, maal.mediakortTabellId).toString();
  UploadFileToServer(m_services, path, serverPath);

  // The current object goes before a match on the file name. A target still empty after both means
  // that a new card is made.
  QString target = maal.gjeldendeObjektId;
  if (target.isEmpty() && matchFilnavn) target = FinnKortMedFilnavn(maal.mediakortTabellId, path);

  bool nyttKort = false;
  QVariant kortId, filId;
  if (maal.samlingsobjektTabellId > 0) {
    if (target.isEmpty()) {
      // The new collection object is not committed here, so it disappears again if the
      // registration below fails.
      const qint64 id = cardNumber(m_server.OPPRETT_NYTT_KORT(maal.samlingsobjektTabellId, maal.initSamlingsobjekt, path));
      if (id <= 0) throw Exception(QStringLiteral("Samlingsobjektet ble ikke opprettet."));
      target = QString::number(id);
      nyttKort = true;
    }
    m_server.LOAD_IMAGE_TIL_SAMLINGSOBJEKT(serverPath, maal.mediakortTabellId, maal.samlingsobjektTabellId, target,
                                           maal.initMediakort, mediakortRelasjon, maal.relasjon, prosessString, path,
                                           kortId, filId);
  } else if (!target.isEmpty()) {
    m_server.LOAD_IMAGE_TIL_MEDIAKORT(serverPath, maal.mediakortTabellId, target, mediakortRelasjon, prosessString,
                                      path, filId);
  } else {
    m_server.LOAD_IMAGE_TIL_NYTT_MEDIAKORT(serverPath, maal.mediakortTabellId, maal.initMediakort, mediakortRelasjon,
                                           prosessString, path, kortId, filId);
    nyttKort = true;
  }
  // Committing per file means that a later file's rollback cannot undo this one.
  m_services->Commit();
  // Counted once committed: a card made for a file that failed later was rolled back with it.
  if (nyttKort)
    ++resultat.antallNyeKort;
  else
    ++resultat.antallEksisterendeKort;
}

TBildeInnleggingResultat TBildeInnleggingKjoring::LeggInnBilder(const QStringList& files, const QString& prosessString,
                                                                const TBildeInnleggingMaal& maal, bool fortsettVedFeil,
                                                                IBildeInnleggingSvar& svar) {
  OXA_ASSERT(maal.mediakortTabellId > 0);
  // The relation is needed only when the pictures go to a collection object.
  OXA_ASSERT(maal.samlingsobjektTabellId <= 0 || maal.relasjon > 0);
  TBildeInnleggingResultat resultat;
  // All files start as waiting, so an early return reports them as not uploaded.
  resultat.gjenstaar = files;
  const int totalt = int(files.size());
  svar.Spor(QStringLiteral("XML-skript: ") + kCrLf + prosessString);

  bool matchFilnavn = false;
  const QString funnet = ForsteFilPaaEksisterendeKort(maal.mediakortTabellId, files);
  if (!funnet.isEmpty()) {
    switch (svar.SporJaNeiAvbryt(
        QStringLiteral("Filen: ") + funnet + QStringLiteral(" (og muligens andre) er tilknyttet eksisterende kort.") +
        kCrLf + kCrLf +
        QStringLiteral("Ønsker du å forsøke å laste inn bilder på eksisterende kort der det er overenstemmelse med "
                       "filnavnet (istedet for utelukkende å opprette nye kort)?"))) {
      // Yes affects only the files with a match; the others still get new cards.
      case IBildeInnleggingSvar::Svar::Ja: matchFilnavn = true; break;
      case IBildeInnleggingSvar::Svar::Nei: break;
      case IBildeInnleggingSvar::Svar::Avbryt:
        resultat.avbrutt = true;
        return resultat;
    }
  }

  // The relation of the pictures to their media cards, read once for the run.
  auto* doa = dynamic_cast<IOxaOracleDOADBServices*>(m_services.get());
  OXA_ASSERT(doa != nullptr);
  TPackageCall relasjonCall(doa->GetSession(), QStringLiteral("media_base"), QStringLiteral("get_mediakort_relasjons_id"));
  relasjonCall.arg(maal.mediakortTabellId, db::DataType::Integer).returns(db::DataType::Integer).readOnly().execute();
  const QVariant mediakortRelasjon = relasjonCall.result();

  // Ends whatever the session already held, so that a rollback for a failed file undoes that
  // file's work alone.
  if (totalt > 0) m_services->Commit();
  QStringList& rest = resultat.gjenstaar;
  // An uploaded file is removed and the next one slides into pos; a failed one stays and pos moves
  // past it. With A, B, C where B fails, pos goes 0, 0, 1, 1 and only B is left.
  int pos = 0;
  while (pos < rest.size()) {
    const QString path = rest.at(pos);
    try {
      LastOppOgArkiver(path, prosessString, maal, mediakortRelasjon, matchFilnavn, resultat);
      rest.removeAt(pos);
      resultat.lastetOpp.append(path);
      ++resultat.antallLastetOpp;
    } catch (const EAbort&) {
      // An abort is not an error: no message and no count, and the file stays among the waiting.
      // It is caught ahead of the general handler, which would count it as a failure.
      m_services->Rollback();
      resultat.avbrutt = true;
      return resultat;
    } catch (const std::exception& error) {
      m_services->Rollback();
      const QString text = QStringLiteral("Problem med å laste opp filen: ") + path + kCrLf + errorClassName(error) +
                           QStringLiteral(": ") + errorText(error) + kCrLf + QStringLiteral("Denne filen hoppes over.");
      if (!fortsettVedFeil) svar.VisMelding(text);
      resultat.feilmeldinger += text + kCrLf;
      ++resultat.antallFeil;
      ++pos;
      // Leaves the loop, not the method, so the closing messages below are still shown.
      if (!fortsettVedFeil) break;
    }
    try {
      // Failed files count as handled: one uploaded and one failed out of three is reported as 2
      // of 3.
      svar.Fremdrift(resultat.antallLastetOpp + resultat.antallFeil, totalt);
    } catch (const EAbort&) {
      // The file just handled is already committed or rolled back, so there is nothing to undo
      // here.
      resultat.avbrutt = true;
      return resultat;
    }
  }

  // With a current object the pictures go to that object, so the split between new and existing
  // cards would tell the user nothing.
  if (maal.gjeldendeObjektId.isEmpty())
    svar.VisMelding(QStringLiteral("Antall nye kort opprettet: %1").arg(resultat.antallNyeKort) + kCrLf +
                    QStringLiteral("Antall bilder lastet inn på allerede eksisterende kort: %1")
                        .arg(resultat.antallEksisterendeKort));
  if (resultat.antallFeil > 0)
    svar.VisMelding(QStringLiteral("Problemer med å laste opp %1 bilde(r).").arg(resultat.antallFeil) + kCrLf + kCrLf +
                    QStringLiteral("Trykk på fliken 'Feilmeldinger' for å se hvilke som ikke gikk."));
  return resultat;
}

TBildeInnleggingResultat TBildeInnleggingKjoring::OpprettKortUtenBildefiler(const QStringList& files, int antall,
                                                                            const QString& prosessString,
                                                                            const TBildeInnleggingMaal& maal,
                                                                            IBildeInnleggingSvar& svar) {
  OXA_ASSERT(maal.mediakortTabellId > 0);
  TBildeInnleggingResultat resultat;
  resultat.gjenstaar = files;
  if (!maal.gjeldendeObjektId.isEmpty())
    throw Exception(QStringLiteral("Kortet finnes allerede; det er ingen nye kort å opprette uten bildefiler."));
  svar.Spor(QStringLiteral("XML-skript: ") + kCrLf + prosessString);
  const QString funnet = ForsteFilPaaEksisterendeKort(maal.mediakortTabellId, files);
  if (!funnet.isEmpty() &&
      svar.SporJaNeiAvbryt(QStringLiteral("Filen: ") + funnet + QStringLiteral(" (og muligens andre) er muligens lagt inn fra før.") +
                           kCrLf + kCrLf +
                           QStringLiteral("Er du sikker på at du ønsker å opprette nye kort basert på disse filnavnene?")) !=
          IBildeInnleggingSvar::Svar::Ja) {
    resultat.avbrutt = true;
    return resultat;
  }
  const bool samlingsobjekt = maal.samlingsobjektTabellId > 0;
  const int tabell = samlingsobjekt ? maal.samlingsobjektTabellId : maal.mediakortTabellId;
  const QString& init = samlingsobjekt ? maal.initSamlingsobjekt : maal.initMediakort;
  // Without names, antall 3 gives three empty names and thus three nameless cards; a negative
  // antall gives none.
  const QStringList names = files.isEmpty() ? QStringList(std::max(antall, 0), QString()) : files;
  try {
    for (const QString& name : names) {
      // An empty name is sent as null rather than as an empty text.
      m_server.OPPRETT_NYTT_KORT(tabell, init, name.isEmpty() ? QVariant() : QVariant(name));
      ++resultat.antallNyeKort;
    }
    m_services->Commit();
  } catch (...) {
    // Undoes the cards made so far whatever was thrown, then passes the same error on.
    m_services->Rollback();
    throw;
  }
  resultat.gjenstaar.clear();
  return resultat;
}

}  // namespace oxa
