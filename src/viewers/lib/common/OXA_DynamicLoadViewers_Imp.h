#pragma once
// The package object every viewer package library makes once: its list of viewer frame classes and
// its list of operation handlers.

#include "oxa_viewers_common_export.h"
#include "Fra_ObjectViewer.h"
#include "OXA_DynamicLoadViewers.h"

#include <QtCore/QList>

#include <utility>

namespace oxa {

class OXA_VIEWERS_COMMON_EXPORT TOxaDynamicLoadPackage final
    : public IOXADynamicLoadPackageEx,
      public std::enable_shared_from_this<TOxaDynamicLoadPackage> {
 public:
  TOxaDynamicLoadPackage() = default;
  // Writes "Sletter dynamisk pakke " with the class names to the trace.
  ~TOxaDynamicLoadPackage() override;

  void CreateViewer(const QString& viewerName, const std::shared_ptr<IOXAPackageViewerData>& data,
                    IOXAObjectViewer*& viewer) override;
  bool HasViewer(const QString& viewerName) override;
  void GetViewerNames(QString& names) override;
  void Reserved(const std::shared_ptr<IInterface>&) override {}

  int AddViewerClass(const TOxaObjectViewerFrameClass& frameClass) override;
  int AddOperationHandler(const QString& operationName, std::shared_ptr<IOxaOperationHandler> handler) override;
  void RegisterOperationHandlers(IOXAApplication* host) override;
  bool CanUnload() override;
  void CheckReferenceCount() override;

  int ViewerClassCount() const { return int(m_classes.size()); }
  int OperationHandlerCount() const { return int(m_handlers.size()); }

 private:
  int IndexOfClass(const QString& className) const;

  QList<TOxaObjectViewerFrameClass> m_classes;
  QList<std::pair<QString, std::shared_ptr<IOxaOperationHandler>>> m_handlers;
};

}  // namespace oxa
