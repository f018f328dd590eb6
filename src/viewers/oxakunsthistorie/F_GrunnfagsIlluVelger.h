#pragma once
// The illustration picker of the art history: one entry of the curriculum (GRUNNFAGSPENSUM)
// chosen from a list.

#include <QtCore/QString>

#include <memory>

namespace oxa {

class IOxaDBServices;

// The chosen entry with OK; empty with any other end. The list is read from the schema given
// (the viewer's table's).
bool ShowGrunnfagsIlluVelger(const std::shared_ptr<IOxaDBServices>& services, const QString& schema, QString& text);

}  // namespace oxa
