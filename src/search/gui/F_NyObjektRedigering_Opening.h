#pragma once
// What a search window reads of the model as it opens (its table's result layouts, its search
// layouts with the default one's content, whether the table has an information page), read in one
// round trip before the window is made instead of one read at each step of making it.

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace oxa {

class IOxaMetaData_FieldLayoutInfo;
class TOXA_MetaController;
class TOxaMetaData_Table;
class TOxaSettingsUntouched;

struct TOxaWindowOpeningRead {
  // The table's result layouts, in the order the server gave them, each whole.
  QStringList layoutNames;
  QList<int> layoutIDs;
  QList<std::shared_ptr<IOxaMetaData_FieldLayoutInfo>> layouts;
  QList<QPair<QString, int>> searchLayouts;
  // The table's default search layout and its stored content; empty when it has none stored.
  int searchLayoutID = 0;
  QString searchLayoutContent;
  bool hasInfo = false;

  // The result layout of that ID among the table's; null when it is not one of them.
  std::shared_ptr<IOxaMetaData_FieldLayoutInfo> FindLayout(int layoutID) const;
};

// Sends the read ahead on the model's connection, so that its answer comes while the window's
// controls are made; ReadWindowOpening with the same arguments then takes it. Anything else run
// on that connection meanwhile lets it go, and ReadWindowOpening reads it anew. What it answers is
// kept until the read is taken: the read switches none of the connection's settings.
std::unique_ptr<TOxaSettingsUntouched> ReadWindowOpeningAhead(TOXA_MetaController* controller,
                                                              TOxaMetaData_Table* table, int platformID);
// Null when the model's layouts are not kept where it reads them, or when the read fails: the
// window then reads each as it goes, and meets and tells the trouble there.
std::shared_ptr<TOxaWindowOpeningRead> ReadWindowOpening(TOXA_MetaController* controller, TOxaMetaData_Table* table,
                                                         int platformID);

}  // namespace oxa
