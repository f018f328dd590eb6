// A package loaded at run time shares the program's process-wide state: its registrations land in
// the program's registries, and it sees the program's instances, not copies of its own.
#include "OXA_Application_Imp.h"
#include "OXA_Basis.h"
#include "OXA_DOAMetaController.h"

#include <QtCore/QLibrary>

#include <gtest/gtest.h>

namespace oxa {
namespace {

using Procedure = void (*)();
using Address = const void* (*)();
using Count = int (*)();

class PackageLoadTest : public ::testing::Test {
 protected:
  // The application is set before the package is loaded, so the package meets program state that
  // already exists. A failed load ends the setup and skips the test body, but TearDown still runs.
  void SetUp() override {
    InitOXA_Basis();
    m_services = std::make_shared<TOxaApplicationServices>();
    SetApplication(m_services);
    m_package.setFileName(QStringLiteral(OXA_TEST_PACKAGE));
    ASSERT_TRUE(m_package.load()) << m_package.errorString().toStdString();
  }
  // Takes things down in the reverse order: the package goes while the application and the basis
  // are still there.
  void TearDown() override {
    m_package.unload();
    SetApplication(nullptr);
    FinalizeOXA_Basis();
  }

  // The caller must name F, as nothing in the arguments tells it. The check is EXPECT because
  // gtest's ASSERT cannot be used in a function that returns a value.
  template <class F>
  F resolve(const char* name) {
    auto f = reinterpret_cast<F>(m_package.resolve(name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  std::shared_ptr<TOxaApplicationServices> m_services;
  QLibrary m_package;
};

TEST_F(PackageLoadTest, SeesTheProgramsInstances) {
  TOXA_DOAMetaController controller;
  ASSERT_EQ(GlobalMetaController(), &controller);
  // Without this check, two null pointers would pass as the same instance below.
  ASSERT_NE(TOxaWaitManager::Instance(), nullptr);
  EXPECT_EQ(resolve<Address>("PackageApplication")(), static_cast<const void*>(m_services.get()));
  EXPECT_EQ(resolve<Address>("PackageWaitManager")(), static_cast<const void*>(TOxaWaitManager::Instance()));
  EXPECT_EQ(resolve<Address>("PackageMetaController")(), static_cast<const void*>(GlobalMetaController()));
}

TEST_F(PackageLoadTest, RegistersInTheProgramsRegistry) {
  // Counted first, since the test relies only on the difference and not on an empty registry.
  const int before = m_services->EventHandlers()->IdleHandlerCount();
  resolve<Procedure>("RegisterPackage")();
  ASSERT_EQ(m_services->EventHandlers()->IdleHandlerCount(), before + 1);

  // The program's idle round reaches the package's handler.
  EXPECT_TRUE(m_services->EventHandlers()->NotifyIdle());
  EXPECT_EQ(resolve<Count>("PackageIdleCalls")(), 1);

  // Has to come before TearDown unloads the package, or the registry would keep a handler whose
  // code is gone.
  resolve<Procedure>("UnRegisterPackage")();
  EXPECT_EQ(m_services->EventHandlers()->IdleHandlerCount(), before);
  m_services->EventHandlers()->NotifyIdle();
  // Still 1 after a second idle round, so the handler is really out of reach and not just
  // uncounted.
  EXPECT_EQ(resolve<Count>("PackageIdleCalls")(), 1);
}

}  // namespace
}  // namespace oxa
