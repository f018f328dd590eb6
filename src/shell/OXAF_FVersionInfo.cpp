/*
 * Builds the window's two pages once, in the constructor, and fills the module page anew each time
 * the window is shown. The labels for the picture and the download page have no click handling of
 * their own: the window installs itself as their event filter and acts on the release of the left
 * button. The picture closes the window as accepted, and the link's text is handed to the shell as
 * the document to open.
 */
#include "OXAF_FVersionInfo.h"

#include "OXA_Basis.h"
#include "OXA_DynamicModuleVersionControl.h"
#include "OXA_FileUtils.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QBitmap>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {
const char kDownloadPage[] = "https://oxa.example/nedlasting";
}  // namespace

TFormVersionInfo::TFormVersionInfo(const QPixmap& splashPicture, QWidget* parent) : QDialog(parent) {
  // Tested before a widget is made, because the see-through colour is read from the picture's
  // pixel (0, 0) below, and a null picture has none.
  if (splashPicture.isNull()) RaiseAssertion(QStringLiteral("Splash-bildet finnes ikke"), __FILE__, __LINE__);
  setObjectName(QStringLiteral("FormVersionInfo"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QGuiApplication::applicationDisplayName());
  setFixedSize(591, 451);

  m_pages = new QTabWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_pages);

  // "Applikasjon": the picture, and the name, version and link in a panel under it.
  auto* appPage = new QWidget;
  auto* appLayout = new QVBoxLayout(appPage);
  appLayout->setContentsMargins(0, 0, 0, 0);
  appLayout->setSpacing(0);
  m_image = new QLabel;
  m_image->setObjectName(QStringLiteral("Image"));
  m_image->setAlignment(Qt::AlignCenter);
  // Drawn transparently: the colour of the picture's top-left pixel is the see-through colour.
  QPixmap picture = splashPicture;
  const QColor transparent = splashPicture.toImage().pixelColor(0, 0);
  picture.setMask(picture.createMaskFromColor(transparent, Qt::MaskInColor));
  m_image->setPixmap(picture);
  m_image->installEventFilter(this);
  // The stretch of 1 gives the picture the height that is left over by the panel, which is fixed
  // at 71.
  appLayout->addWidget(m_image, 1);

  auto* panel = new QWidget;
  panel->setFixedHeight(71);
  auto* panelLayout = new QVBoxLayout(panel);
  QFont bold = font();
  bold.setBold(true);
  m_name = new QLabel(QStringLiteral("OXA samlingsklient"));
  m_name->setFont(bold);
  const QString version = OXA_FileUtils::FormatFileVersion(
      OXA_FileUtils::GetFileVersion64(QCoreApplication::applicationFilePath()));
  m_version = new QLabel(QStringLiteral("Versjon ") + version);
  m_version->setFont(bold);
  m_link = new QLabel(QString::fromLatin1(kDownloadPage));
  // As plain text the label has no link of its own to activate, so the click is taken in
  // eventFilter, and text() gives back the very string that is opened.
  m_link->setTextFormat(Qt::PlainText);
  QFont linkFont = bold;
  linkFont.setUnderline(true);
  m_link->setFont(linkFont);
  QPalette linkPalette = m_link->palette();
  linkPalette.setColor(QPalette::WindowText, Qt::blue);
  m_link->setPalette(linkPalette);
  m_link->setCursor(Qt::PointingHandCursor);
  m_link->installEventFilter(this);
  for (QLabel* l : {m_name, m_version, m_link}) panelLayout->addWidget(l);
  appLayout->addWidget(panel);
  m_pages->addTab(appPage, QStringLiteral("Applikasjon"));

  // "Programmoduler": the version strings, read-only, with "Kopier" on its menu.
  m_memo = new QPlainTextEdit;
  m_memo->setReadOnly(true);
  m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette memoPalette = m_memo->palette();
  // The text field takes the button colour as its background, so that it looks like part of the
  // window and not like a field to type in.
  memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
  m_memo->setPalette(memoPalette);
  m_copy = new QAction(QStringLiteral("Kopier"), m_memo);
  connect(m_copy, &QAction::triggered, this, [this] {
    // The whole text is copied whatever was selected before, and it stays selected afterwards.
    m_memo->selectAll();
    m_memo->copy();
  });
  m_memo->setContextMenuPolicy(Qt::ActionsContextMenu);
  m_memo->addAction(m_copy);
  m_pages->addTab(m_memo, QStringLiteral("Programmoduler"));

  // Centred on the parent's top-level window, in screen coordinates. With that window at (100,
  // 100) and 1001 x 801 in size, its centre is (600, 500); this window's own centre is (295, 225),
  // so it goes to (305, 275). Without a parent the placement is left to the window system.
  if (parent) move(parent->window()->geometry().center() - rect().center());
}

void TFormVersionInfo::showEvent(QShowEvent* event) {
  // Read at each show and not in the constructor, so that packages loaded since the last show are
  // listed too.
  FillModules();
  QDialog::showEvent(event);
}

void TFormVersionInfo::FillModules() {
  m_memo->clear();
  QStringList lines;
  for (const QString& file : LoadedProgramModules()) {
    QStringList strings;
    OXA_FileUtils::GetFileVersionStrings(file, strings);
    // Each module ends with an empty line, a dashed line and another empty line. A module that
    // gives no version strings still adds these three.
    lines << strings << QString() << QStringLiteral("--------------") << QString();
  }
  m_memo->setPlainText(lines.join(u'\n'));
}

bool TFormVersionInfo::eventFilter(QObject* watched, QEvent* event) {
  // The type is tested first, since the cast holds for mouse events alone. Returning true keeps
  // the handled release from the label; other events go on to the base class.
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == m_image) {
      accept();
      return true;
    }
    if (watched == m_link) {
      ShellOpenDocument(m_link->text());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace oxa
