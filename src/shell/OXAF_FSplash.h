#pragma once
// The splash window shown while the program comes up: the program's picture with rounded corners
// and its version. Made by the module's initialisation; the main routine frees it once the main
// window is there (FreeSplashScreen), else the module's finalisation does.

#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

class QLabel;

namespace oxa {

class TSplashScreen : public QWidget {
  Q_OBJECT
 public:
  explicit TSplashScreen(QWidget* parent = nullptr);

  QLabel* Image = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* LblVersion = nullptr;

  // The pixels of the 580 x 350 picture left transparent to round its corners.
  static QList<QPoint> CornerPixels();
};

// The program's picture as the splash window shows it, its rounded corners transparent; the
// version window shows it too, after the splash window has gone.
QPixmap SplashPicture();

// The splash window while it exists; null before its module started and once freed.
TSplashScreen* SplashScreen();
// Frees the splash window (the main routine, once its window is shown).
void FreeSplashScreen();

void InitOXAF_FSplash();
void FinalizeOXAF_FSplash();

}  // namespace oxa
