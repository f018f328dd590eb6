#pragma once
// The program's "about" window: the splash picture, the program's name, version and download
// page, and on a second page the version strings of every module loaded in the process.

#include <QtGui/QPixmap>
#include <QtWidgets/QDialog>

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QAction;

namespace oxa {

class TFormVersionInfo : public QDialog {
  Q_OBJECT
 public:
  // The picture is a copy of the splash screen's; it must exist (failed precondition otherwise).
  TFormVersionInfo(const QPixmap& splashPicture, QWidget* parent = nullptr);

  QTabWidget* PageControl() const { return m_pages; }
  QLabel* Image() const { return m_image; }
  QLabel* LblName() const { return m_name; }
  QLabel* LblVersion() const { return m_version; }
  QLabel* LblLink() const { return m_link; }
  QPlainTextEdit* Memo() const { return m_memo; }
  QAction* ActKopier() const { return m_copy; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillModules();

  QTabWidget* m_pages;
  QLabel* m_image;
  QLabel* m_name;
  QLabel* m_version;
  QLabel* m_link;
  QPlainTextEdit* m_memo;
  QAction* m_copy;
};

}  // namespace oxa
