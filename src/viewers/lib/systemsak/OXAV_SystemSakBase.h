#pragma once
// What the two case-log viewers share: one case of the viewer's table (its schema-qualified name
// from the model), edited in place in a data set of the viewer and saved only with "Lagre", and
// the tool bar of the editing viewers. Slett deletes the case through the data set; the deletion
// waits for "Lagre" too.

#include "oxa_viewers_systemsak_export.h"
#include "OXA_BasicEditViewer.h"

#include <QtCore/QPointer>

namespace oxa::db {
class DataSet;
}

namespace oxa {

class TOxaFieldLinks;

class OXA_VIEWERS_SYSTEMSAK_EXPORT TOxaSystemSakViewerBase : public TOxaBasicEditViewer {
  Q_OBJECT
 public:
  TOxaSystemSakViewerBase(QWidget* parent, const QString& designName);

  db::DataSet* Sak = nullptr;

 protected:
  void InitForTable(TOXA_MetaController* metaController, int tableID) override;
  void ShowCurrentObject() override;
  db::DataSet* ObjectDataSet() const override { return Sak; }
  void DeleteConfirmed() override;

  // The table's schema-qualified name, each part a plain SQL name; raises "Mangler
  // skjema-prefiks på tabellen: ..." for a table without a schema in the model.
  QString QualifiedTableName() const;
  // Opens the (empty) data set once the session is there.
  void OpenDataSet();

  TOxaFieldLinks* Links = nullptr;
  // Where the focus goes once the object is shown (a new case's first field); the controls are
  // made again while it is loaded, so the focus is set after that.
  QPointer<QWidget> FocusAfterShow;
};

}  // namespace oxa
