// Qt's own texts in the program's language: the standard buttons of a message box speak Norwegian
// once the program has set up its translations, and answer to their Norwegian keys.
#include "OXA_ProgramModules.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMessageBox>
#include <gtest/gtest.h>

namespace {

TEST(QtTextsTest, MessageBoxButtonsSpeakNorwegian) {
  ASSERT_TRUE(oxa::InstallQtTranslations()) << "Qt's Norwegian translations are installed";
  EXPECT_TRUE(oxa::InstallQtTranslations()) << "a second call keeps the one set-up";

  QMessageBox box(QMessageBox::Question, QStringLiteral("Slette"), QStringLiteral("Vil du slette raden?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
  EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("&Nei"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("Avbryt"));

  // The user answers with the letter the button shows.
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QTest::keyClick(&box, Qt::Key_N);
  EXPECT_TRUE(QTest::qWaitFor([&] { return box.clickedButton() != nullptr; }));
  EXPECT_EQ(box.clickedButton(), box.button(QMessageBox::No));
}

}  // namespace
