#pragma once
// The module version control's classes: TOxaLoadableModule, one program or package file under
// version control, and TOxaModuleVersionControl, which keeps the modules, checks and upgrades
// them, stores new versions and restarts the program.

#include "OXA_DynamicModuleVersionControl.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

#include "db/Session.h"

class QProgressDialog;

namespace oxa {

class IOxaOracleDOADBServices;

enum class TOxaModuleKind { Package, Application };

class TOxaLoadableModule {
 public:
  explicit TOxaLoadableModule(TOxaModuleVersionControl* control);
  virtual ~TOxaLoadableModule() = default;

  // An empty module, then Register(fileName) (an empty name registers the running program).
  static std::unique_ptr<TOxaLoadableModule> CreateAndRegister(TOxaModuleVersionControl* control,
                                                               const QString& fileName);
  // An empty module, then LoadFromDatabase(moduleName).
  static std::unique_ptr<TOxaLoadableModule> CreateByName(TOxaModuleVersionControl* control, const QString& moduleName);

  // Reads the version the database asks for. A name with folder parts is refused; a module the
  // database does not know raises the silent abort after a trace warning.
  void LoadFromDatabase(const QString& moduleName);
  // Stores the package file, or with no name the running program and its loaded packages, as a
  // new version (signed), and takes its name and version.
  void Register(const QString& fileName);
  // True when the local file is missing or older than the database's.
  bool IsOutdated() const;
  // Fetches the stored file, checks its size and signature, and puts it in place (see .cpp).
  void Upgrade();

  TOxaModuleVersionControl* Control() const { return m_control; }
  QString Name;
  QString ID;
  TOxaModuleKind Kind = TOxaModuleKind::Package;
  QString LocalPath;
  qint64 DbVersion = 0;
  qint64 LocalVersion = 0;
  qint64 Bytes = 0;
  bool RestartNeeded = false;

 private:
  TOxaModuleVersionControl* m_control;
};

class TOxaModuleVersionControl : public QObject {
  Q_OBJECT
 public:
  explicit TOxaModuleVersionControl(QObject* owner = nullptr);
  ~TOxaModuleVersionControl() override;

  oxa::db::Session* Session() const { return m_session; }
  void SetSession(oxa::db::Session* session);
  // Database services over the session, made anew whenever the session changes.
  std::shared_ptr<IOxaOracleDOADBServices> DBServices() const { return m_dbServices; }

  QString BplDirectory() const { return m_bplDirectory; }
  void SetBplDirectory(const QString& folder);

  bool CheckForNewVersion();
  TOxaLoadableModule* FindOrAddModule(const QString& name);
  void UpgradeOutdated();
  void UpgradeAll();
  bool RestartNeeded() const;
  // Writes the restart file, writes the restarter out of the program's resources into the
  // private folder and starts it, handing it the logon through a pipe; then ends the program.
  void RestartApplication(bool keepParameters, const TOxaRestartLogon& logon);
  void Disable() { m_disabled = true; }
  bool Disabled() const { return m_disabled; }
  TOxaLoadableModule* RegisterApplication();
  TOxaLoadableModule* RegisterPackageFile(const QString& fileName);
  // The restart file, made on first use in the private folder.
  QString GetRestartIniFile();
  // A folder of this user only (mode 0700), made on first use, removed with the control unless a
  // restart uses it.
  QString PrivateDirectory();
  QString ExpandPathMacros(const QString& text) const;
  // The program's folder, with a trailing "/".
  QString ApplicationDirectory() const;

  const std::vector<std::unique_ptr<TOxaLoadableModule>>& Modules() const { return m_modules; }
  QProgressDialog* ProgressDialog() const { return m_progress; }

  // The program file that is checked and registered; the running program unless set.
  QString ApplicationFile() const;
  void SetApplicationFile(const QString& path) { m_applicationFile = path; }
  // The key that stored files must be signed with; the built-in key unless set.
  QByteArray PublicKey() const;
  void SetPublicKey(const QByteArray& pem) { m_publicKey = pem; }
  // The private key file that new versions are signed with; registration refuses without one.
  QString SigningKeyFile() const { return m_signingKeyFile; }
  void SetSigningKeyFile(const QString& path) { m_signingKeyFile = path; }
  QByteArray ReadSigningKey() const;

  // Files loaded into this process: the program first, then the shared libraries from the
  // program's folder (the packages among them).
  QStringList LoadedModuleFiles() const;
  // What ends the program once the restarter runs (it gets the restarter's process id); the
  // program exits with code 0 unless set.
  static void SetRestartTerminator(std::function<void(qint64)> terminator);
  static bool HasRestartTerminator();

  // Adds a line to the restart file's "rename" section.
  void AddRenameLine(const QString& target, const QString& newFile);

 private:
  friend class TOxaLoadableModule;
  std::vector<std::unique_ptr<TOxaLoadableModule>> m_modules;
  QPointer<oxa::db::Session> m_session;
  std::shared_ptr<IOxaOracleDOADBServices> m_dbServices;
  QProgressDialog* m_progress = nullptr;
  QString m_bplDirectory;
  bool m_disabled = false;
  QString m_restartIniFile;
  QString m_privateDirectory;
  bool m_keepPrivateDirectory = false;
  QString m_applicationFile;
  QByteArray m_publicKey;
  QString m_signingKeyFile;
  QList<QPair<QString, QString>> m_renameLines;
};

}  // namespace oxa
