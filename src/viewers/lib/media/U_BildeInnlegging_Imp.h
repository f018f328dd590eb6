#pragma once
// One photo version of a set-up: one IMAGE element of the process string (U_BildeInnlegging.h).

#include "U_BildeInnlegging.h"

#include <QtCore/QString>

#include <memory>

class QDomElement;

namespace oxa {

class IOxaDBServices;

// The types an IMAGE element names.
enum class TFotoType { DigitalFoto, DigitalKopi, AnalogFoto };

class TFotoOppsettDataObjekt {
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

}  // namespace oxa
