// The end of a viewer package: a program that ends while a viewer the package made is still
// shown has it reported (the package object's reference count, on the error output and in the
// trace) and still ends normally; a program that closed its viewers first reports nothing. The
// program is this test program in a process of its own, running the data module with the test
// package through ViewerRegistryTest.DISABLED_EndsWithAViewerOfThePackage.
#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct EndCase {
  const char* viewer;  // "open" or "closed" when the program ends
  bool reported;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.viewer; }

class PackageEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(PackageEndTest, AViewerStillShownAtTheEndIsReportedWithoutAbortingTheEnd) {
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("OXA_PACKAGE_END"), QString::fromLatin1(GetParam().viewer));
  probe.setProcessEnvironment(env);
  probe.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=ViewerRegistryTest.DISABLED_EndsWithAViewerOfThePackage"),
               QStringLiteral("--gtest_also_run_disabled_tests")});
  ASSERT_TRUE(probe.waitForFinished(120000)) << probe.errorString().toStdString();
  const QString errors = QString::fromLocal8Bit(probe.readAllStandardError());
  const QString output = QString::fromLocal8Bit(probe.readAllStandardOutput());
  ASSERT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString() << errors.toStdString();
  EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << errors.toStdString();
  EXPECT_EQ(probe.exitCode(), 0) << errors.toStdString();
  const bool reported = errors.contains(QStringLiteral("classname TOxaDynamicLoadPackage, is 2")) &&
                        errors.contains(QStringLiteral("[TOxaTestViewerA, TOxaTestViewerB]"));
  EXPECT_EQ(reported, GetParam().reported) << errors.toStdString();
  EXPECT_EQ(errors.contains(QStringLiteral("Reference count for object")), GetParam().reported) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Viewer, PackageEndTest, ::testing::Values(EndCase{"open", true}, EndCase{"closed", false}),
                         [](const auto& info) { return std::string(info.param.viewer); });

}  // namespace
