#pragma once
// The initial values a new media card or collection object of one table starts with, edited as an
// initial-object layout of the query system: the table's stored layouts in a list, the chosen one
// (or the table's default layout) in the query inspector, "Rediger oppsett" for the layout editor.
// The values typed in become the layout's XML, which the batch insertion hands to the server with
// each card it makes; the server reads it by field ids, so nothing typed here becomes SQL.

#include "oxa_viewers_uploadgui_export.h"
#include <QtWidgets/QWidget>

#include <memory>

namespace Ui {
class TfraBildeInnlegging_InitOppsett;
}

namespace oxa {

namespace widgets {
class PropertyGrid;
}
class IOXAMetaData;
class IOxaDBServices;
class IOxaInitObjectLayout;
class IOxaQueryBuilder;
class IOxaQueryInspector;
class IOxaXMLHolder;
class TOxaMetaData_Table;

class OXA_VIEWERS_UPLOADGUI_EXPORT TfraBildeInnlegging_InitOppsett : public QWidget {
  Q_OBJECT
 public:
  // The services fill the inspector's pick lists; they must be given.
  explicit TfraBildeInnlegging_InitOppsett(std::shared_ptr<IOxaDBServices> services, QWidget* parent = nullptr);
  ~TfraBildeInnlegging_InitOppsett() override;

  // Sets the frame up for the table of the model and shows its first layout. The test button and
  // memo are shown only when Ctrl is held down now.
  void SettOpp(const std::shared_ptr<IOXAMetaData>& model, TOxaMetaData_Table* table);
  TOxaMetaData_Table* Tabell() const { return m_table; }

  // Refills the layout list; the chosen layout stays when it is still there, else the first.
  void FyllLayoutListe();
  // Shows the chosen layout (or the table's default one when there is none) in the inspector.
  void VisLayout();
  // The layout with the inspector's values as XML text; empty when no value is given.
  QString XML();
  std::shared_ptr<IOxaXMLHolder> GetXMLHolder();
  widgets::PropertyGrid* Inspector() const;

 private:
  std::shared_ptr<IOxaInitObjectLayout> NyLayout();
  void RedigerOppsett();

  std::shared_ptr<IOxaDBServices> m_services;
  std::unique_ptr<Ui::TfraBildeInnlegging_InitOppsett> m_ui;
  std::shared_ptr<IOXAMetaData> m_model;
  TOxaMetaData_Table* m_table = nullptr;
  std::shared_ptr<IOxaQueryBuilder> m_builder;
  std::shared_ptr<IOxaQueryInspector> m_inspector;
};

}  // namespace oxa
