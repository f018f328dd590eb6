#pragma once
// The museum system's case log: one case with the objects concerned, description, proposal,
// solution, dates, status, category, the responsible unit and the comments of an outside
// organisation, the documentation section and the maker. New cases are made and numbered by the
// server package oxa_museum_systemsak.

#include "oxa_viewers_systemsak_export.h"
#include "OXAV_SystemSakBase.h"

#include <memory>

namespace Ui {
class TOXAV_MuseumSystemSak;
}

namespace oxa {

class TOxaMuseumSystemsak;

class OXA_VIEWERS_SYSTEMSAK_EXPORT TOXAV_MuseumSystemSak : public TOxaSystemSakViewerBase {
  Q_OBJECT
 public:
  explicit TOXAV_MuseumSystemSak(QWidget* parent = nullptr);
  ~TOXAV_MuseumSystemSak() override;

  std::unique_ptr<Ui::TOXAV_MuseumSystemSak> ui;
  TOxaMuseumSystemsak* MuseumSystemsak = nullptr;

  // The units and working groups that answer for cases.
  static const QStringList ResponsibleUnits;

 protected:
  void ConnectToDatabase() override;
  QString CreateNewObject() override;
};

}  // namespace oxa
