#include "OXA_DynamicLoadViewers_Imp.h"

#include "L1DebugWindow.h"
#include "OXA_Application.h"
#include "OXA_MetaData.h"

#include <QtCore/QObject>

#include <cstdio>

namespace oxa {

namespace {

// Held by each viewer frame a package made, as the frame's child: the package object stays while
// a frame of it is shown, and CanUnload and the check at the package's end count the frames.
class TOxaPackageReference final : public QObject {
 public:
  TOxaPackageReference(QObject* frame, std::shared_ptr<TOxaDynamicLoadPackage> package)
      : QObject(frame), m_package(std::move(package)) {}

 private:
  std::shared_ptr<TOxaDynamicLoadPackage> m_package;
};

}  // namespace

TOxaDynamicLoadPackage::~TOxaDynamicLoadPackage() {
  QString names;
  GetViewerNames(names);
  DebugWindow().Print(QStringLiteral("Sletter dynamisk pakke ") + names);
  m_handlers.clear();
  m_classes.clear();
}

int TOxaDynamicLoadPackage::IndexOfClass(const QString& className) const {
  for (int i = 0; i < m_classes.size(); ++i)
    if (m_classes[i].ClassName.compare(className, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TOxaDynamicLoadPackage::CreateViewer(const QString& viewerName, const std::shared_ptr<IOXAPackageViewerData>& data,
                                          IOXAObjectViewer*& viewer) {
  const int index = IndexOfClass(viewerName);
  if (index < 0) return;
  OXA_ASSERT(data);
  // A frame becomes a child of its owner when the owner is a widget; any other owner (the data
  // module, say) leaves it to the host that docks it.
  QWidget* parent = qobject_cast<QWidget*>(data->GetOwner());
  TOxaObjectViewerFrame* frame = m_classes[index].CreateForTable(parent, data->GetMetaController(), data->GetTableId());
  if (frame)
    if (auto self = weak_from_this().lock()) new TOxaPackageReference(frame, std::move(self));
  viewer = frame;
}

bool TOxaDynamicLoadPackage::HasViewer(const QString& viewerName) { return IndexOfClass(viewerName) >= 0; }

void TOxaDynamicLoadPackage::GetViewerNames(QString& names) {
  QStringList list;
  for (const auto& c : m_classes) list << c.ClassName;
  names = list.join(QStringLiteral(", "));
}

int TOxaDynamicLoadPackage::AddViewerClass(const TOxaObjectViewerFrameClass& frameClass) {
  OXA_ASSERT(static_cast<bool>(frameClass) && !frameClass.ClassName.isEmpty());
  const int index = IndexOfClass(frameClass.ClassName);
  if (index >= 0) return index;
  m_classes.append(frameClass);
  return int(m_classes.size()) - 1;
}

int TOxaDynamicLoadPackage::AddOperationHandler(const QString& operationName,
                                                std::shared_ptr<IOxaOperationHandler> handler) {
  OXA_ASSERT(!operationName.isEmpty() && handler);
  m_handlers.append({operationName, std::move(handler)});
  return int(m_handlers.size()) - 1;
}

void TOxaDynamicLoadPackage::RegisterOperationHandlers(IOXAApplication* host) {
  OXA_ASSERT(host);
  for (const auto& [name, handler] : m_handlers) host->SetOperationHandler(name, handler);
}

bool TOxaDynamicLoadPackage::CanUnload() {
  // The package library's own reference is one; the caller's temporary copy would be another, so
  // count through a weak reference.
  if (weak_from_this().use_count() >= 2) return false;
  for (const auto& entry : m_handlers)
    if (entry.second->GetRefCount() > 1) return false;
  return true;
}

void TOxaDynamicLoadPackage::CheckReferenceCount() {
  const long count = weak_from_this().use_count();
  if (count != 1)
    RaiseAssertion(QStringLiteral("Reference count for object 0x%1, classname %2, is %3")
                       .arg(quintptr(this), 0, 16)
                       .arg(QStringLiteral("TOxaDynamicLoadPackage"))
                       .arg(count),
                   __FILE__, __LINE__);
}

std::shared_ptr<IOXADynamicLoadPackageEx> CreateDynamicLoadPackage() {
  return std::make_shared<TOxaDynamicLoadPackage>();
}

void FinalizeDynamicLoadPackage(std::shared_ptr<IOXADynamicLoadPackageEx>& package) noexcept {
  if (!package) return;
  // This runs as the package library ends, at the end of the program too: a reference still held
  // is a programming error to be seen in the trace and on the error output, but nothing may be
  // thrown from here.
  try {
    try {
      package->CheckReferenceCount();
    } catch (const Exception& e) {
      QString names;
      package->GetViewerNames(names);
      const QString text = e.message() + QStringLiteral(" [") + names + QStringLiteral("]");
      DebugWindow().Warning(text);
      std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    package.reset();
  } catch (...) {
    package.reset();
  }
}

}  // namespace oxa
