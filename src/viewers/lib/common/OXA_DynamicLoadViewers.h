#pragma once
// Viewer packages: a package is a shared library in the program's package folder that lists the
// viewer frame classes it brings (and the operation handlers it offers the program). The program
// loads it, calls its exported RegisterPackage with the application object and keeps the package
// object it gets back; the viewer registry asks that object for viewers by class name.
//
// A package library shares the program's own instances of everything (the meta controller, the
// registries): the program exports its symbols and a package links none of the program's
// libraries. Packages are written with OXA_PackageInitInclude.h.

#include "oxa_viewers_common_export.h"
#include "OXA_Basis.h"

#include <QtCore/QString>

#include <memory>

class QObject;

namespace oxa {

class IOXAApplication;
class IOxaOperationHandler;
class TOXA_MetaController;
struct TOxaObjectViewerFrameClass;

// What a package gets to make a viewer: the meta controller, the table and the owner.
class IOXAPackageViewerData {
 public:
  virtual ~IOXAPackageViewerData() = default;
  virtual void SetMetaController(TOXA_MetaController* controller) = 0;
  virtual TOXA_MetaController* GetMetaController() = 0;
  virtual void SetTableId(int tableID) = 0;
  virtual int GetTableId() = 0;
  virtual void SetOwner(QObject* owner) = 0;
  virtual QObject* GetOwner() = 0;
};

// What a package gets to build a viewer; the viewer registry makes one per request.
class TOxaLoadablePackageViewerData final : public IOXAPackageViewerData {
 public:
  TOxaLoadablePackageViewerData(TOXA_MetaController* controller, int tableID, QObject* owner)
      : m_controller(controller), m_tableID(tableID), m_owner(owner) {}
  void SetMetaController(TOXA_MetaController* controller) override { m_controller = controller; }
  TOXA_MetaController* GetMetaController() override { return m_controller; }
  void SetTableId(int tableID) override { m_tableID = tableID; }
  int GetTableId() override { return m_tableID; }
  void SetOwner(QObject* owner) override { m_owner = owner; }
  QObject* GetOwner() override { return m_owner; }

 private:
  TOXA_MetaController* m_controller;
  int m_tableID;
  QObject* m_owner;
};

// What the program uses of a package.
class IOXADynamicLoadPackage {
 public:
  virtual ~IOXADynamicLoadPackage() = default;
  // A frame of the class with that name (any case) for the data's table; viewer is left as it is
  // when the package has no such class.
  virtual void CreateViewer(const QString& viewerName, const std::shared_ptr<IOXAPackageViewerData>& data,
                            IOXAObjectViewer*& viewer) = 0;
  // Whether a class of that name (any case) is in the package.
  virtual bool HasViewer(const QString& viewerName) = 0;
  // The class names, joined by ", ".
  virtual void GetViewerNames(QString& names) = 0;
  // Reserved; does nothing.
  virtual void Reserved(const std::shared_ptr<IInterface>& argument) = 0;
};

// What the package library itself uses of its package object.
class IOXADynamicLoadPackageEx : public IOXADynamicLoadPackage {
 public:
  // Appends the class unless a class of its name is there; answers its index.
  virtual int AddViewerClass(const TOxaObjectViewerFrameClass& frameClass) = 0;
  // Appends the pair (both required); answers its index.
  virtual int AddOperationHandler(const QString& operationName, std::shared_ptr<IOxaOperationHandler> handler) = 0;
  // Gives each handler to the operations of its name in the program's model, in list order.
  virtual void RegisterOperationHandlers(IOXAApplication* host) = 0;
  // True when nothing but the package library holds the package object (the program's package list
  // and every viewer frame the package made and that still lives hold it too) and no handler is
  // held elsewhere.
  virtual bool CanUnload() = 0;
  // Fails its assertion when the package object is held by anything but the package library; the
  // library's finalisation reports that failure instead of throwing it.
  virtual void CheckReferenceCount() = 0;
};

// The exported entry points of a package library, by these names, with C linkage.
//   RegisterPackage: asserts the host, keeps it, hands the operation handlers over and answers the
//   package object.
//   UnRegisterPackage: when the package can be unloaded, lets go of its package object; answers
//   whether it could.
using TOxaRegisterPackageProc = void (*)(IOXAApplication* host, std::shared_ptr<IOXADynamicLoadPackage>* package);
using TOxaUnRegisterPackageProc = bool (*)();

inline const char* const OxaRegisterPackageEntry = "RegisterPackage";
inline const char* const OxaUnRegisterPackageEntry = "UnRegisterPackage";

// A package library's package object, made once by its set-up (OXA_PackageInitInclude.h).
OXA_VIEWERS_COMMON_EXPORT std::shared_ptr<IOXADynamicLoadPackageEx> CreateDynamicLoadPackage();
// The end of a package library's package object (the package library's finalisation, at its
// unloading or the program's end): CheckReferenceCount, whose failure is written to the trace and
// the error output (never thrown), then the library's reference is let go of.
OXA_VIEWERS_COMMON_EXPORT void FinalizeDynamicLoadPackage(std::shared_ptr<IOXADynamicLoadPackageEx>& package) noexcept;

}  // namespace oxa
