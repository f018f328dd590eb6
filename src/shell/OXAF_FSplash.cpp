#include "OXAF_FSplash.h"

#include "OXA_FileUtils.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QRegion>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace oxa {

namespace {

TSplashScreen* g_splash = nullptr;

constexpr int kPictureWidth = 580;
constexpr int kPictureHeight = 350;

// The program's own picture: a dark field with its name.
QImage splashPicture() {
  QImage image(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
  // Top to bottom from one blue to a darker one. The picture is made at every start, before the
  // first window shows: the rows are filled with their colours, which costs a small part of what a
  // painter's gradient costs.
  const QColor top(0x1d, 0x3b, 0x53), bottom(0x0b, 0x1a, 0x26);
  for (int y = 0; y < kPictureHeight; ++y) {
    const double t = (y + 0.5) / kPictureHeight;
    const auto mix = [t](int a, int b) { return qRound(a + (b - a) * t); };
    const QRgb colour = qRgb(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                             mix(top.blue(), bottom.blue()));
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(line, line + kPictureWidth, colour);
  }
  QPainter p(&image);
  p.setPen(QColor(0xe8, 0xd8, 0xb0));
  QFont title(QStringLiteral("Sans Serif"), 54, QFont::Bold);
  p.setFont(title);
  p.drawText(QRect(0, 90, kPictureWidth, 110), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("OXA"));
  QFont subtitle(QStringLiteral("Sans Serif"), 14);
  p.setFont(subtitle);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 205, kPictureWidth, 40), Qt::AlignHCenter | Qt::AlignVCenter,
             QStringLiteral("Samlingsforvaltning for museer"));
  return image;
}

}  // namespace

QList<QPoint> TSplashScreen::CornerPixels() {
  // Column, pixels from the top edge, pixels from the bottom edge.
  static const int table[][3] = {{0, 5, 6},   {1, 3, 4},   {2, 2, 3},   {3, 1, 2},   {4, 0, 1},   {5, 0, 1},
                                 {574, 1, 1}, {575, 1, 1}, {576, 2, 2}, {577, 3, 3}, {578, 4, 4}, {579, 6, 6}};
  QList<QPoint> pixels;
  for (const auto& row : table) {
    for (int y = 0; y < row[1]; ++y) pixels << QPoint(row[0], y);
    for (int y = 0; y < row[2]; ++y) pixels << QPoint(row[0], kPictureHeight - 1 - y);
  }
  return pixels;
}

TSplashScreen::TSplashScreen(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("SplashScreen"));
  setFixedSize(580, 465);
  setCursor(Qt::WaitCursor);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);

  Image = new QLabel(this);
  Image->setObjectName(QStringLiteral("Image"));
  Image->setGeometry(0, 0, kPictureWidth, kPictureHeight);
  Image->setAttribute(Qt::WA_TranslucentBackground);
  QRegion shape(rect());
  for (const QPoint& pixel : CornerPixels()) shape -= QRegion(pixel.x(), pixel.y(), 1, 1);
  Image->setPixmap(SplashPicture());
  // Screens without windows (offscreen runs) have no masks to set.
  if (QGuiApplication::platformName() != QStringLiteral("offscreen")) setMask(shape);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(465, 356, 97, 109);
  Image1->hide();

  LblVersion = new QLabel(this);
  LblVersion->setObjectName(QStringLiteral("LblVersion"));
  LblVersion->setAttribute(Qt::WA_TranslucentBackground);
  QFont font = LblVersion->font();
  font.setBold(true);
  font.setPointSize(8);
  LblVersion->setFont(font);
  LblVersion->setStyleSheet(QStringLiteral("color: white"));
  LblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  const qint64 version = OXA_FileUtils::GetFileVersion64(QCoreApplication::applicationFilePath());
  LblVersion->setText(QStringLiteral("Versjon ") +
                      (version < 0 ? QString() : OXA_FileUtils::FormatFileVersion(version)));
  LblVersion->adjustSize();
  // Right-aligned: the label ends where a label of its design width at 502 would.
  LblVersion->move(502 + 70 - LblVersion->width(), 32);
}

QPixmap SplashPicture() {
  QImage picture = splashPicture();
  for (const QPoint& pixel : TSplashScreen::CornerPixels()) picture.setPixelColor(pixel, Qt::transparent);
  return QPixmap::fromImage(picture);
}

TSplashScreen* SplashScreen() { return g_splash; }

void FreeSplashScreen() {
  delete g_splash;
  g_splash = nullptr;
}

void InitOXAF_FSplash() {
  g_splash = new TSplashScreen;
  if (QScreen* screen = QGuiApplication::primaryScreen())
    g_splash->move(screen->availableGeometry().center() - g_splash->rect().center());
  g_splash->show();
  g_splash->repaint();
  QCoreApplication::processEvents();
}

void FinalizeOXAF_FSplash() { FreeSplashScreen(); }

}  // namespace oxa
