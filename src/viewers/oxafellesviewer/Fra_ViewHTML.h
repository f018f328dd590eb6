#pragma once
// The HTML view as a viewer frame: the object's page as the database makes it, with a tool bar to
// step through the search result, choose the font and print. It shows any table, so the common
// viewer package offers it for every table.

#include "oxa_viewers_felles_export.h"
#include "Fra_ObjectViewer.h"

class QAction;
class QToolBar;

namespace oxa {

class TOxaObjectViewHTML;

class OXA_VIEWERS_FELLES_EXPORT TOxaViewHTML : public TOxaObjectViewerFrame {
  Q_OBJECT
 public:
  explicit TOxaViewHTML(QWidget* parent = nullptr);

  void ViewObject(const QString& key, std::shared_ptr<IOXAObjectViewerArgument> argument) override;
  // Forgets the key; the page shown stays.
  void ClearObject(bool newObject) override;
  void SetBrowser(std::shared_ptr<IOXAObjectViewerBrowser> browser) override;

  TOxaObjectViewHTML* OxaObjectViewHTML = nullptr;
  QAction* actFont = nullptr;
  QAction* actPrint = nullptr;
  QAction* actPrevious = nullptr;
  QAction* actNext = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QToolBar* ToolBar2 = nullptr;
  const QString& CurrentKey() const { return m_currentKey; }

 protected:
  void InitForTable(TOXA_MetaController* metaController, int tableID) override;
  void ConnectToDatabase() override;

 private:
  void UpdateActions();
  TOXA_MetaController* m_metaController = nullptr;
  int m_tableID = 0;
  QString m_currentKey;
};

}  // namespace oxa
