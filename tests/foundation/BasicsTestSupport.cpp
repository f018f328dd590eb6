#include "BasicsTestSupport.h"

#include "L1DebugWindow.h"
#include "OXA_Basis.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace oxa::test {

namespace {

// Starts the modules in the program's order and keeps the user's settings out of the real home.
class BasicsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(m_settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    InitL1basis();
    InitOXA_Basis();
    InitL1DebugWindow();
  }
  void TearDown() override {
    FinalizeL1DebugWindow();
    FinalizeOXA_Basis();
    FinalizeL1basis();
  }

 private:
  QTemporaryDir m_settings;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new BasicsEnvironment);

QString stripMnemonic(QString s) { return s.remove(u'&'); }

}  // namespace

SeenDialog describe(QDialog& dialog) {
  SeenDialog seen;
  seen.className = QString::fromLatin1(dialog.metaObject()->className());
  seen.title = dialog.windowTitle();
  seen.size = dialog.size();
  if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
    seen.text = box->text();
    seen.hasIcon = box->icon() != QMessageBox::NoIcon;
    for (QAbstractButton* b : box->buttons()) seen.buttons << stripMnemonic(b->text());
    if (box->defaultButton()) seen.defaultButton = stripMnemonic(box->defaultButton()->text());
    return seen;
  }
  if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("Message"))) seen.text = label->text();
  seen.hasIcon = dialog.findChild<QLabel*>(QStringLiteral("Image")) != nullptr;
  seen.hasCheckBox = dialog.findChild<QCheckBox*>() != nullptr;
  for (int i = 0;; ++i) {
    auto* b = dialog.findChild<QPushButton*>(QStringLiteral("Button%1").arg(i));
    if (!b) break;
    seen.buttons << b->text();
    if (b->isDefault()) seen.defaultButton = b->text();
  }
  return seen;
}

DialogAnswerer::DialogAnswerer(QString button, bool tick) : m_button(std::move(button)), m_tick(tick) {
  SetDialogResponder([this](QDialog& dialog) {
    m_seen.append(describe(dialog));
    if (m_tick)
      if (auto* box = dialog.findChild<QCheckBox*>()) box->setChecked(true);
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>()) {
      if (qobject_cast<QCheckBox*>(b)) continue;
      if (b->text() == m_button || stripMnemonic(b->text()) == m_button) {
        b->click();
        return;
      }
    }
    ADD_FAILURE() << "no button " << m_button.toStdString() << " in dialog " << m_seen.last().text.toStdString();
  });
}

DialogAnswerer::~DialogAnswerer() { SetDialogResponder({}); }

void DialogAnswerer::answerWith(QString button, bool tick) {
  m_button = std::move(button);
  m_tick = tick;
}

}  // namespace oxa::test
