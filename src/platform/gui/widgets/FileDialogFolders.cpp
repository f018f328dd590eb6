/*
 * Picks the folder a file dialog starts in and remembers, by purpose, where the user last chose.
 * An event filter on the application hands each file dialog to PrepareFileDialog() as it is shown,
 * which fixes the purpose, sets the folder and connects to the dialog's closing signals. Choices
 * are stored in the user's settings, while two folders held in memory help tell a start folder Qt
 * supplied from one the caller set.
 */
#include "widgets/FileDialogFolders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QSettings>
#include <QtWidgets/QFileDialog>

namespace oxa::widgets {

namespace {

const char* const kPurposeProperty = "oxaFileDialogPurpose";
const char* const kPreparedProperty = "oxaFileDialogPrepared";

QString settingsKey(const QString& purpose) {
  // A slash would open a group of its own.
  QString key = purpose;
  // The purpose "a/b\c" is kept as "a_b_c"; purposes that differ only in slashes share a folder.
  key.replace(u'/', u'_').replace(u'\\', u'_');
  return QStringLiteral("Software/OXA/FileDialogs/") + key;
}

// The folders a dialog opens in when its caller gave it none: Qt's start folder, or the one a
// dialog of any purpose was last left in or chose in, which Qt takes for the next dialog.
QString& lastChosenFolder() {
  static QString folder;
  return folder;
}
QString& lastLeftFolder() {
  static QString folder;
  return folder;
}

bool callerGaveNoFolder(const QFileDialog& dialog) {
  const QString shown = QDir::cleanPath(dialog.directory().absolutePath());
  // The dialog does not say who set its folder, so this is inferred by comparison: a caller that
  // sets one of these three folders counts as having given none.
  for (const QString& folder : {QDir::currentPath(), lastChosenFolder(), lastLeftFolder()})
    if (!folder.isEmpty() && shown == QDir::cleanPath(folder)) return true;
  return false;
}

void remember(const QFileDialog& dialog) {
  const QStringList chosen = dialog.selectedFiles();
  if (!chosen.isEmpty()) RememberFileDialogChoice(dialog, chosen.constFirst());
}

class ShownFileDialogs final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* dialog = qobject_cast<QFileDialog*>(watched)) PrepareFileDialog(*dialog);
    // False lets the show event go on to the dialog, which by then has its folder.
    return false;
  }
};

}  // namespace

void SetFileDialogPurpose(QFileDialog& dialog, const QString& purpose) {
  dialog.setProperty(kPurposeProperty, purpose);
}

QString FileDialogPurpose(const QFileDialog& dialog) {
  const QString named = dialog.property(kPurposeProperty).toString();
  if (!named.isEmpty()) return named;
  // A save dialog titled "Export" with the filter "Text (*.txt)" gets the purpose
  // "Export|lagre|Text (*.txt)". A change in any of the three parts starts a new purpose with no
  // folder kept.
  return dialog.windowTitle() + u'|' +
         (dialog.acceptMode() == QFileDialog::AcceptSave ? QStringLiteral("lagre") : QStringLiteral("åpne")) + u'|' +
         dialog.nameFilters().join(u';');
}

QString FileDialogFolder(const QString& purpose) {
  const QString kept = QSettings(QSettings::UserScope, QStringLiteral("OXA")).value(settingsKey(purpose)).toString();
  // A kept folder that has since been removed, or cannot be reached, gives way to the home folder.
  if (!kept.isEmpty() && QFileInfo(kept).isDir()) return kept;
  return QDir::homePath();
}

void PrepareFileDialog(QFileDialog& dialog) {
  // The mark lives on the dialog itself. Without it, showing the dialog again would connect the
  // handlers twice and could move it to another folder.
  if (dialog.property(kPreparedProperty).toBool()) return;
  dialog.setProperty(kPreparedProperty, true);
  // The purpose as the dialog opens, kept: Qt fills in its file types once it shows.
  SetFileDialogPurpose(dialog, FileDialogPurpose(dialog));
  if (callerGaveNoFolder(dialog)) dialog.setDirectory(FileDialogFolder(FileDialogPurpose(dialog)));
  QPointer<QFileDialog> watched(&dialog);
  QObject::connect(&dialog, &QDialog::accepted, &dialog, [watched] {
    if (watched) remember(*watched);
  });
  // finished comes for a cancelled dialog too, so the folder it was left in is noted in memory
  // only and not stored as a choice.
  QObject::connect(&dialog, &QDialog::finished, &dialog, [watched] {
    if (watched) lastLeftFolder() = watched->directory().absolutePath();
  });
}

void RememberFileDialogChoice(const QFileDialog& dialog, const QString& chosenPath) {
  if (chosenPath.isEmpty()) return;
  const QFileInfo chosen(chosenPath);
  // When choosing directories the path is itself the folder; otherwise the folder is the file's
  // parent, so /data/a.txt gives /data.
  const QString folder = dialog.fileMode() == QFileDialog::Directory ? chosen.absoluteFilePath()
                                                                     : chosen.absolutePath();
  lastChosenFolder() = folder;
  QSettings(QSettings::UserScope, QStringLiteral("OXA")).setValue(settingsKey(FileDialogPurpose(dialog)), folder);
}

void InstallFileDialogFolders() {
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return;
  const QString name = QStringLiteral("OxaFileDialogFolders");
  // The object name marks the filter as installed, so a second call adds none. The application is
  // the filter's parent and deletes it.
  if (application->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
  auto* filter = new ShownFileDialogs(application);
  filter->setObjectName(name);
  application->installEventFilter(filter);
}

}  // namespace oxa::widgets
