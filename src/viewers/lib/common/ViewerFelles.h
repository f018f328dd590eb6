#pragma once
// What the viewer packages and their windows share beside the viewer base: the register's settings
// and the person search with its "Ny Person".

#include "oxa_viewers_common_export.h"
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <exception>
#include <functional>
#include <memory>

class QWidget;

namespace oxa {

class IOxaDBServices;
class TOxaSearchDialog;

// A value of the register (PK_REGISTER) read on the services' session; standard when it has none.
OXA_VIEWERS_COMMON_EXPORT QString ViewerInnstilling(IOxaDBServices& services, const QString& navn,
                                                    const QString& standard);
// The server refused a row as a duplicate of one it holds.
OXA_VIEWERS_COMMON_EXPORT bool ErDuplikat(const std::exception& e);

// A person search as a grid shows it: its caption and columns, the statement it runs for the typed
// text (bound, never pasted), and what its "Ny Person" does. newPerson makes a person from the
// search text (the name may come back changed) and answers its id; an invalid id keeps the search
// open.
struct TPersonSoekOppsett {
  QString caption;
  // The search's key and name columns.
  QString keyField = QStringLiteral("PERSON_ID");
  QString nameResult = QStringLiteral("NAVN");
  QList<QPair<QString, QString>> headers;
  QStringList hidden;
  // Further settings of the dialog (height, place, labels).
  std::function<void(TOxaSearchDialog&)> configure;
  std::function<void(QString& text, QString& sql, QVariantMap& binds)> query;
  std::function<QVariant(QWidget* parent, QString& name)> newPerson;
  QString newPersonButtonName;
};

// The persons of the common register (FELLES__PERSON) of a universe and those of none, by name
// and address. Its "Ny Person" asks for a name ("Legge til ny person i referansetabellen") and
// adds the person with the universe on the services' session, where it waits for their commit.
// The universe is asked for once per search, as it opens.
OXA_VIEWERS_COMMON_EXPORT TPersonSoekOppsett FellesPersonSoek(std::shared_ptr<IOxaDBServices> services,
                                                              std::function<QVariant()> univers);

// What a person search ended with: a person picked, one made by "Ny Person" (which closes the
// search), or neither.
struct TPersonSoekSvar {
  bool valgt = false;
  bool ny = false;
  QVariant id;
  QString navn;
};
// Runs the search as a dialog of parent's window on the services' session, starting from text.
// A failing "Ny Person" is told and leaves the search open.
OXA_VIEWERS_COMMON_EXPORT TPersonSoekSvar KjorPersonSoek(IOxaDBServices& services, QWidget* parent,
                                                         const TPersonSoekOppsett& search, const QString& text);

}  // namespace oxa
