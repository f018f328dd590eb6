#pragma once
// The system's own case log: one case with its description, proposal, solution, dates, status,
// category, the responsible party and the comments of the user, the subject specialist and the
// developer. A new case gets its number from the server as it is inserted.

#include "oxa_viewers_systemsak_export.h"
#include "OXAV_SystemSakBase.h"

#include <memory>

namespace Ui {
class TOXAV_SystemSak;
}

namespace oxa {

class OXA_VIEWERS_SYSTEMSAK_EXPORT TOXAV_SystemSak : public TOxaSystemSakViewerBase {
  Q_OBJECT
 public:
  explicit TOXAV_SystemSak(QWidget* parent = nullptr);
  ~TOXAV_SystemSak() override;

  std::unique_ptr<Ui::TOXAV_SystemSak> ui;

 protected:
  void ConnectToDatabase() override;
  QString CreateNewObject() override;

 private:
  void setUpLabelsAndPickLists();
};

}  // namespace oxa
