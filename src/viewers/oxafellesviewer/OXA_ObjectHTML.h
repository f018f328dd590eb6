#pragma once
// The HTML view of an object: the database makes a page for any object of any table, and this
// panel shows it. It answers its pages and pictures itself: "internal://database/..." addresses
// are served from the database through the panel's session; pictures of http(s) addresses are
// fetched in the background, with a time limit, and put in place when they come.
//
//   objectviewer.cgi?tabid=T&primarykey=K   the page of object K of table T of the model
//   display.cgi?schema=P&exec=R&name=value  a page of routine R of package P, which must be on the
//                                           database's list of routines pages may ask for
//   images.cgi?table=S.T&column=C&key=K     the picture of column C of the row K of table S.T,
//              [&mimeout=image/png&w=0&h=0] as the type and size asked for; datatype says how the
//              [&datatype=ordimage&mimein=..]  column keeps it (a picture column unless "blob"),
//                                           mimein what type it is stored as
//
// Every value goes to the database bound, never written into a statement. Other viewers place the
// panel on a page of their own; the frame TOxaViewHTML shows it with a tool bar.

#include "oxa_viewers_felles_export.h"
#include "OXA_Basis.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QWidget>

#include <memory>

class QAction;
class QFontDialog;
class QMenu;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;

namespace oxa {

class IOxaDBServices;
class TOXA_MetaController;
class TOxaObjectViewHTML;

// An address as the view reads it: protocol before "://", host up to the next "/", script up to
// "?", then name=value parameters separated by "&" (values percent-decoded).
struct OXA_VIEWERS_FELLES_EXPORT TOxaParsedURL {
  QString Protocol;
  QString Host;
  QString Script;
  QList<QPair<QString, QString>> Params;
  bool Has(const QString& name) const;
  QString Param(const QString& name, const QString& defaultValue = {}) const;
};

// The browser of the panel: its pictures come from the panel.
class TOxaObjectViewHTMLBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  explicit TOxaObjectViewHTMLBrowser(TOxaObjectViewHTML* panel);
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  TOxaObjectViewHTML* m_panel;
};

// The window that lists the HTML of each page loaded (hidden at first; closing hides it).
class OXA_VIEWERS_FELLES_EXPORT TOxaObjectViewHTMLSource : public QWidget {
  Q_OBJECT
 public:
  explicit TOxaObjectViewHTMLSource(QWidget* parent = nullptr);
  QPlainTextEdit* Memo = nullptr;
  QPushButton* btnClear = nullptr;
};

class OXA_VIEWERS_FELLES_EXPORT TOxaObjectViewHTML : public QWidget {
  Q_OBJECT
 public:
  explicit TOxaObjectViewHTML(QWidget* parent = nullptr);
  ~TOxaObjectViewHTML() override;

  // The word that names this kind of client to the database's presentation package.
  static inline const QString kClientType = QStringLiteral("OXA");
  // How long an http(s) picture may take.
  static constexpr int kFetchTimeoutMs = 10000;

  void SetDBServices(const std::shared_ptr<IOxaDBServices>& services);
  void SetMetaController(TOXA_MetaController* controller) { m_metaController = controller; }
  void SetTableID(int id) { m_tableID = id; }
  int TableID() const { return m_tableID; }
  // Shows the object when the key differs from the one shown.
  void SetObjectKey(const QString& key);
  const QString& ObjectKey() const { return m_objectKey; }
  // Loads the object's page; with an empty key the page shown stays.
  void ShowObject();
  void Refresh() { ShowObject(); }
  // Loads a page of an internal address (what a followed link does).
  void OpenURL(const QUrl& url);

  // The font dialog: the browser's default font and colour to start with; OK and "Bruk" apply.
  void ChooseFont();
  void ApplyFont(const QFont& font, const QColor& color);
  void LoadFontSettings();
  void SaveFontSettings();
  void Print();

  static TOxaParsedURL ParseURL(const QString& url);
  // The page of an internal address; raises for what it refuses and for database errors. An
  // address of another protocol gets no answer (an empty array).
  QByteArray HandlePageRequest(const QString& url);
  // The picture of an internal address; raises likewise.
  QByteArray HandleImageRequest(const QString& url);

  QTextBrowser* Browser() const { return m_browser; }
  TOxaObjectViewHTMLSource* SourceWindow() const { return m_source; }
  QMenu* PopupMenu() const { return m_popup; }
  // The source window is shown.
  bool ViewSource() const;
  void SetViewSource(bool on);
  // A right click opens the panel's own menu; off, the view has no menu.
  bool ViewPopupMenu() const { return m_viewPopupMenu; }
  void SetViewPopupMenu(bool on);
  // The message of the last request that failed, shown in the view; empty after a good page.
  const QString& LastError() const { return m_lastError; }
  // The HTML of the page shown.
  const QString& PageHTML() const { return m_pageHTML; }

  // Where the font settings live (below the user's settings of the program).
  QString RegistryKey = QStringLiteral("\\Software\\OXA\\Viewers\\OxaViewHTML");
  QString DefFontName = QStringLiteral("Arial");
  QString DefPreFontName = QStringLiteral("Courier New");
  int DefFontSize = 10;
  QColor DefFontColor;
  QColor DefHotSpotColor = Qt::blue;
  QColor DefVisitedLinkColor = QColor(128, 0, 128);
  QColor DefOverLinkColor = Qt::blue;
  bool ViewSourceOnPopup = true;

 Q_SIGNALS:
  // A picture fetched over http(s) was put in place (or failed).
  void httpImageFinished(const QUrl& url, bool ok);

 private:
  friend class TOxaObjectViewHTMLBrowser;
  QVariant ImageResource(const QUrl& url);
  void StartHttpFetch(const QUrl& url);
  void ShowPage(const QString& html, const QUrl& url);
  void ShowError(const QString& message);
  void ApplyDefaults();
  QString RunPackagePage(const QString& call, const QVariantList& binds, const QStringList& bindNames);

  TOxaObjectViewHTMLBrowser* m_browser = nullptr;
  TOxaObjectViewHTMLSource* m_source = nullptr;
  QMenu* m_popup = nullptr;
  QAction* m_actCopy = nullptr;
  QAction* m_actSelectAll = nullptr;
  QAction* m_actSource = nullptr;
  bool m_viewPopupMenu = true;
  QNetworkAccessManager* m_network = nullptr;
  std::shared_ptr<IOxaDBServices> m_services;
  TOXA_MetaController* m_metaController = nullptr;
  int m_tableID = 0;
  QString m_objectKey;
  QString m_lastError;
  QString m_pageHTML;
  QHash<QUrl, QByteArray> m_httpImages;
  QHash<QUrl, bool> m_httpPending;
  // Failed addresses are not fetched again for every layout of the same page.
  QSet<QUrl> m_httpFailed;
};

}  // namespace oxa
