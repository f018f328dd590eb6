#pragma once
// Copy set-ups: which fields of which tables go over when the user copies one registered object
// into another. Set-ups are grouped by type; a type names the tables that may take part, and each
// set-up of the type lists, per table, the fields to copy. A set-up is stored in the metadata
// schema as a small XML text:
//
//   <oppsett>
//      <tabell navn="FOTOKORT" skjema="FOTO">
//         <felt navn="FOTOGRAF_ID"/>
//      </tabell>
//   </oppsett>
//
// (CR LF after every line, three blanks per level, no declaration). The classes are in
// OXA_Kopieringsoppsett_Imp.h.

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

namespace oxa {

class IOxaDBServices;

// The id of the copy set-up type of that name (compared without regard to case; % and _ in the
// name match as patterns), or -1. With mustExist an unknown name raises the internal error.
int Oxa_FinnKopieringsoppsettType(IOxaDBServices& services, const QString& typeName, bool mustExist);

// A choice list entry: the text and its tag.
using TOxaKopieringsoppsettValg = QPair<QString, int>;

// The choice list of a type's set-ups: "..blank.." tagged 0, then each set-up's name tagged with
// its id (-1 when it has none), in the order the database gives them.
void Oxa_FyllKopieringsoppsettListe(IOxaDBServices& services, int typeID, QList<TOxaKopieringsoppsettValg>& strings);

}  // namespace oxa
