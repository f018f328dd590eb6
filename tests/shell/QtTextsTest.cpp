// Qt's own texts in the program's language: the standard buttons of a message box speak Norwegian
// once the program has set up its translations, and answer to their Norwegian keys; the file
// dialog speaks Bokmål, not Nynorsk.
#include "OXA_ProgramModules.h"
#include "widgets/QtTexts.h"

#include <QtCore/QLibraryInfo>
#include <QtCore/QTranslator>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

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

// The file dialog as the user meets it, in Bokmål: its labels, its buttons in both modes, and the
// words Nynorsk has in its place nowhere.
TEST(QtTextsTest, TheFileDialogSpeaksBokmal) {
  ASSERT_TRUE(oxa::InstallQtTranslations());
  struct Case {
    const char* name;
    QFileDialog::AcceptMode mode;
    QString accept;
  };
  const Case cases[] = {
      {"save", QFileDialog::AcceptSave, QStringLiteral("&Lagre")},
      {"open", QFileDialog::AcceptOpen, QStringLiteral("&Åpne")},
  };
  const QStringList nynorsk = {QStringLiteral("namn"), QStringLiteral("Lagra"), QStringLiteral("Opna"),
                               QStringLiteral("Leit"), QStringLiteral("vising")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFileDialog dialog(nullptr, QStringLiteral("Lagre kopi"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(c.mode);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(), QStringLiteral("Søk i:"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text(), QStringLiteral("Fil&navn:"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("fileTypeLabel"))->text(), QStringLiteral("Filtype:"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QStringList shown;
    for (QAbstractButton* b : buttons->buttons()) shown << b->text();
    EXPECT_TRUE(shown.contains(c.accept)) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Avbryt"))) << shown.join(u'|').toStdString();
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
      QString text;
      if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
      else if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
      text += u' ' + w->toolTip();
      for (const QString& word : nynorsk)
        EXPECT_FALSE(text.contains(word)) << w->objectName().toStdString() << ": " << text.toStdString();
    }
    dialog.close();
  }
}

// Each text the program gives in Bokmål is one Qt asks for: Qt's own Norwegian catalogue knows the
// context and source text, so a text Qt does not use (a typing error) cannot hide in the table.
TEST(QtTextsTest, EveryBokmalTextIsOneQtAsksFor) {
  ASSERT_TRUE(oxa::InstallQtTranslations());
  QTranslator nynorsk;
  ASSERT_TRUE(nynorsk.load(QStringLiteral("qtbase_nn"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
  ASSERT_FALSE(oxa::widgets::BokmalQtTexts().empty());
  for (const oxa::widgets::QtText& t : oxa::widgets::BokmalQtTexts()) {
    EXPECT_FALSE(nynorsk.translate(t.context, t.source).isEmpty()) << t.context << ": " << t.source;
    EXPECT_EQ(QCoreApplication::translate(t.context, t.source), t.bokmal) << t.context << ": " << t.source;
  }
}

}  // namespace
