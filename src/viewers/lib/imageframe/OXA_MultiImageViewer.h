#pragma once
// The multi-image window of an object: the media files of all the object's media-group units as
// stamp pictures with page and format in a list, the chosen one in the single-image frame beside
// it, previous and next stepping through the list. Hosts reach it through a connection:
//
//   std::shared_ptr<IOxaMultiImageViewerSettings> settings;
//   LagMultiImageViewerSettings(true /*pages*/, false /*by units*/, true, settings);
//   std::shared_ptr<IOxaMultiImageViewerConnection> connection;
//   LagMultiImageViewerConnection(services, {12, "Ting"}, settings, connection);
//   connection->ShowObject("4");   // makes the window on first use, shows the object's pictures
//
// The connection keeps one window at a time; when the user closes it, the next ShowObject makes
// a new one. The window edits nothing.

#include "oxa_viewers_imageframe_export.h"
#include "OXA_Basis.h"

#include <QtCore/QString>

#include <memory>

namespace oxa {

class IOxaDBServices;

// The table of the objects: its id in the model and its name as the user sees it.
struct TOxaMultiImageTable {
  int TableID = 0;
  QString DisplayName;
};

class IOxaMultiImageViewerSettings : public IInterface {
 public:
  // The list's "Side" column is shown.
  virtual bool GetShowPageNumbers() = 0;
  virtual void SetShowPageNumbers(bool value) = 0;
  // The list holds each media-group unit's display file only, instead of every file.
  virtual bool GetListByMediaGroupUnits() = 0;
  virtual void SetListByMediaGroupUnits(bool value) = 0;
  // Kept for the hosts that set it; the window does not read it.
  virtual bool GetThirdFlag() = 0;
  virtual void SetThirdFlag(bool value) = 0;
};

OXA_VIEWERS_IMAGEFRAME_EXPORT void LagMultiImageViewerSettings(bool showPageNumbers, bool listByUnits, bool thirdFlag,
                                                               std::shared_ptr<IOxaMultiImageViewerSettings>& settings);

class IOxaMultiImageViewerConnection : public IInterface {
 public:
  // The window went; the next ShowObject makes a new one.
  virtual void ViewerClosed() = 0;
  // Shows the object with this key (as text) in the window, made when there is none, and shows
  // the window.
  virtual void ShowObject(const QString& key) = 0;
  // The window of the moment; null when none is open.
  virtual QWidget* Window() = 0;
};

// Services and table are required; without settings the defaults (no page numbers, every file).
OXA_VIEWERS_IMAGEFRAME_EXPORT void LagMultiImageViewerConnection(
    const std::shared_ptr<IOxaDBServices>& services, const TOxaMultiImageTable& table,
    std::shared_ptr<IOxaMultiImageViewerSettings> settings,
    std::shared_ptr<IOxaMultiImageViewerConnection>& connection);

}  // namespace oxa
