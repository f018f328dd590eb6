#pragma once
// What every viewer package library carries: its package object, made on the first
// RegisterPackage by the package's own set-up routine (which adds the package's viewer classes),
// and the two exported entry points. A package source file writes, once:
//
//   static void setUpPackage(oxa::IOXADynamicLoadPackageEx& package) {
//     package.AddViewerClass(oxa::TOxaObjectViewerFrame::FrameClass<TMyViewer>(QStringLiteral("TMyViewer")));
//   }
//   OXA_VIEWER_PACKAGE(setUpPackage)
//
// and is built with oxa_add_viewer_package (cmake), which puts the library into the program's
// package folder, links none of the program's own libraries and gives it its version stamp: a
// package's sources carry none of their own.

#include "OXA_Application.h"
#include "Fra_ObjectViewer.h"
#include "OXA_DynamicLoadViewers.h"

namespace oxa {

class TOxaPackageInclude {
 public:
  using SetUpRoutine = void (*)(IOXADynamicLoadPackageEx& package);
  constexpr explicit TOxaPackageInclude(SetUpRoutine setUp) : m_setUp(setUp) {}
  // The library's finalisation: a package object still held by a viewer or the program is
  // reported, not thrown.
  ~TOxaPackageInclude() { Finalize(); }

  void Register(IOXAApplication* host, std::shared_ptr<IOXADynamicLoadPackage>* package) {
    if (!host) RaiseAssertion(QStringLiteral("RegisterPackage uten vert (OXA_PackageInitInclude)"), __FILE__, __LINE__);
    OXA_ASSERT(package);
    m_host = host;
    if (!m_package) {
      auto made = CreateDynamicLoadPackage();
      if (m_setUp) m_setUp(*made);
      m_package = std::move(made);
    }
    m_package->RegisterOperationHandlers(host);
    *package = m_package;
  }

  bool UnRegister() {
    if (!m_package) return true;
    if (!m_package->CanUnload()) return false;
    m_package.reset();
    m_host = nullptr;
    return true;
  }

  IOXAApplication* Host() const { return m_host; }

  void Finalize() noexcept {
    FinalizeDynamicLoadPackage(m_package);
    m_host = nullptr;
  }

 private:
  SetUpRoutine m_setUp;
  std::shared_ptr<IOXADynamicLoadPackageEx> m_package;
  IOXAApplication* m_host = nullptr;
};

}  // namespace oxa

#define OXA_VIEWER_PACKAGE(setUpRoutine)                                                       \
  namespace {                                                                                  \
  constinit ::oxa::TOxaPackageInclude oxaPackageInclude(setUpRoutine);                         \
  }                                                                                            \
  extern "C" __attribute__((visibility("default"))) void RegisterPackage(                      \
      ::oxa::IOXAApplication* host, std::shared_ptr<::oxa::IOXADynamicLoadPackage>* package) { \
    oxaPackageInclude.Register(host, package);                                                 \
  }                                                                                            \
  extern "C" __attribute__((visibility("default"))) bool UnRegisterPackage() { return oxaPackageInclude.UnRegister(); }
