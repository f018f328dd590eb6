#pragma once
// The photo set-up of an upload and its process string. A set-up is a pair of photo versions: the
// digital original, and the analog original when the digital picture is a copy of a photograph
// on film. The pair travels to the media server's registration routines as the process string,
// one IMAGE element or an analog IMAGE element holding the digital one, and is kept by the user in
// settings files (".OXA_Settings") that hold nothing but those elements. The record of one
// version, one IMAGE element, is TFotoOppsettDataObjekt.
//
// Dates of recording are typed by the user and written as ISO dates (YYYY-MM-DD), so every client
// sends the server the same text. Files and strings from clients that wrote the workstation's
// short date (24.12.2003) are still read, and written back in ISO.

#include "oxa_viewers_media_export.h"
#include <QtCore/QDate>
#include <QtCore/QString>

#include <memory>

class QDomElement;

namespace oxa {

class IOxaDBServices;
class IOxaManualXMLWriter;

// The types an IMAGE element names.
enum class TFotoType { DigitalFoto, DigitalKopi, AnalogFoto };

class OXA_VIEWERS_MEDIA_EXPORT TFotoOppsettDataObjekt {
 public:
  // digital: the digital version (true) or the analog original (false), fixed for the record's
  // life. The services look up the person's name; they must be given.
  TFotoOppsettDataObjekt(bool digital, std::shared_ptr<IOxaDBServices> services);

  bool ErDigital() const { return m_digital; }

  // Empties every text, sets the person and the role to 0 and clears er kopi; the kind stays.
  void Nullstill();
  // Whether anything of the version is given: a text other than the person's name, or a person.
  // The role alone does not count.
  bool HarData() const;

  // Opens the element with its attributes, in their fixed order, and leaves it open: the caller
  // writes any inner element and the end tag. isDefault marks the element as the default version.
  // The date is written as an ISO date (FotoOppsettDatoISO), which raises for one it cannot read.
  void SkrivXML(IOxaManualXMLWriter& writer, bool isDefault);
  // Fills the record from one IMAGE element and answers the element's type (compared without
  // regard to case). The person's name is looked up again by the person id. A type that is none of
  // the three raises after the person and the role have been read.
  TFotoType LesFraXML(const QDomElement& element);

  // The version's values. Texts are empty when not given; the three two-valued texts
  // (fargebilde, positiv, reflekskopi) are "1", "0" or empty (unspecified).
  bool erKopi = false;  // the digital version only: the picture is a copy of the digital original
  QString format;       // digital: picture format; analog: film format
  QString dato;         // date of recording, as typed
  QString hardware;     // camera or scanner
  QString settings;     // its settings
  QString software;     // digital: software used; analog: other film information
  QString samling;
  QString personNavn;  // shown only, never written
  int personId = 0;
  int rolleId = 0;      // a row of oxa_felles.personrolle
  QString fargebilde;   // "1" colour, "0" black and white
  QString positiv;      // "1" positive, "0" negative
  QString reflekskopi;  // "1" the analog original is a reflex copy
  QString basemateriale;

 private:
  const bool m_digital;
  std::shared_ptr<IOxaDBServices> m_services;
};

// The extension and the dialogs' filter of settings files.
inline const QString kFotoOppsettFilExtension = QStringLiteral(".OXA_Settings");
inline const QString kFotoOppsettFilFilter = QStringLiteral("Bildeopplastingsdata (*.OXA_Settings)");

// The date of recording as written: the text read as an ISO date, a Norwegian short date
// (d.M.yyyy, or d.M.yy, whose year falls in the hundred years from fifty years before
// referenceYear) or a date in the system's short format, written YYYY-MM-DD. An empty text stays
// empty. Anything else raises the conversion error "'<text>' er ikke en gyldig dato".
OXA_VIEWERS_MEDIA_EXPORT QString FotoOppsettDatoISO(const QString& text,
                                                    int referenceYear = QDate::currentDate().year());

// Writes the pair as the process string's elements: the digital element alone (the default
// version), the analog element alone, or the analog element holding the digital one as a digital
// copy, by which of them have data. Whenever the analog version has data the digital version
// becomes a copy (its er kopi is set).
OXA_VIEWERS_MEDIA_EXPORT void SkrivBildeElementer(IOxaManualXMLWriter& writer, TFotoOppsettDataObjekt& digital,
                                                  TFotoOppsettDataObjekt& analog);
// The process string of the pair, as SkrivBildeElementer writes it.
OXA_VIEWERS_MEDIA_EXPORT QString LagXMLSkript(TFotoOppsettDataObjekt& digital, TFotoOppsettDataObjekt& analog);

// Fills the pair from a process string or a settings file's text. Both records are cleared first;
// an analog root element fills the analog record and its inner IMAGE element the digital record,
// any other root the digital record and its inner element the analog record. A text without a
// root element raises the internal error "XML spørring mangler hovedelement.".
OXA_VIEWERS_MEDIA_EXPORT void LoadFotoOppsettFromXML(const QString& text, TFotoOppsettDataObjekt& digital,
                                                     TFotoOppsettDataObjekt& analog);
// The same for a parsed root element.
void LesBildeElementer(const QDomElement& root, TFotoOppsettDataObjekt& digital, TFotoOppsettDataObjekt& analog);

// The file name a settings file is saved under: ".OXA_Settings" appended when the name has no
// extension at all.
OXA_VIEWERS_MEDIA_EXPORT QString FotoOppsettFilnavn(const QString& fileName);
// Saves the pair's elements to the file (FotoOppsettFilnavn of the name); answers the name used.
OXA_VIEWERS_MEDIA_EXPORT QString LagreOppsettTilFil(const QString& fileName, TFotoOppsettDataObjekt& digital,
                                                    TFotoOppsettDataObjekt& analog);
// The whole text of a settings file. Files are UTF-8; one that is not valid UTF-8 was written in
// the Windows code page by the old clients and is read in that. A file that cannot be opened
// raises with the system's reason.
OXA_VIEWERS_MEDIA_EXPORT QString LesOppsettFil(const QString& fileName);
// Reads the whole file into the pair (LesOppsettFil, LoadFotoOppsettFromXML).
OXA_VIEWERS_MEDIA_EXPORT void HentOppsettFraFil(const QString& fileName, TFotoOppsettDataObjekt& digital,
                                                TFotoOppsettDataObjekt& analog);

}  // namespace oxa
