/*
 * Turns an address into a shown page. OpenURL sends web addresses to the desktop and passes the
 * rest to HandlePageRequest, which splits the address with ParseURL, has the database build the
 * page through RunPackagePage and returns it for ShowPage. Laying the page out makes the browser
 * ask the panel for pictures, which come from the database at once or over the network later.
 * Session, metadata controller and table id must be set before the first key, since a key starts
 * loading immediately. Font choices live in the Def fields, are applied before the HTML is set,
 * and are kept in the user's settings.
 */
#include "OXA_ObjectHTML.h"

#include "F_OXA_HTMLPrint.h"
#include "L1SqlNames.h"
#include "L1DebugWindow.h"
#include "L1basis.h"
#include "L1misc.h"
#include "OXA_DOABasis.h"
#include "OXA_FileUtils.h"
#include "OXA_MetaController.h"
#include "OXA_MetaData.h"
#include "OXA_MetaDataModel.h"
#include "db/Query.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QTextDocument>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace oxa {

namespace {

const QString kScriptError = QStringLiteral("Kan ikke håndtere skript [%1], protokoll [%2]");

// "\Software\OXA\Viewers\OxaViewHTML" becomes the settings group "Software/OXA/Viewers/OxaViewHTML".
QString settingsGroup(const QString& key) {
  // QSettings separates groups with "/", and the outer slashes are removed so that the group path
  // has no empty parts at its ends.
  QString group = key;
  group.replace(u'\\', u'/');
  while (group.startsWith(u'/')) group.remove(0, 1);
  while (group.endsWith(u'/')) group.chop(1);
  return group;
}

// The names of the program's own picture tables and columns (schema.table, column): plain
// identifiers only, so that an address can name nothing but a table and a column.
bool isPictureTable(const QString& name) { return name.contains(u'.') && IsQualifiedSqlName(name, 2); }
// One to five digits keep a width or height between 0 and 99999, so the later toInt cannot
// overflow; a sign, as in "-1", is refused.
const QRegularExpression kSize(QStringLiteral("^[0-9]{1,5}$"));
// Lower case is required: "image/png" matches, "image/PNG" does not.
const QRegularExpression kMime(QStringLiteral("^image/[a-z0-9.+-]+$"));

}  // namespace

// Names are compared without regard to case. A parameter that is present with an empty value
// counts as present, which lets callers tell it from a missing one.
bool TOxaParsedURL::Has(const QString& name) const {
  for (const auto& p : Params)
    if (p.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The first of several parameters with the same name wins. The default stands in for a missing
// parameter, not for an empty one: "w=" gives an empty text, which the size check then refuses.
QString TOxaParsedURL::Param(const QString& name, const QString& defaultValue) const {
  for (const auto& p : Params)
    if (p.first.compare(name, Qt::CaseInsensitive) == 0) return p.second;
  return defaultValue;
}

// ---- Browser and source window ---------------------------------------------------------------

TOxaObjectViewHTMLBrowser::TOxaObjectViewHTMLBrowser(TOxaObjectViewHTML* panel) : QTextBrowser(panel), m_panel(panel) {
  setObjectName(QStringLiteral("Browser"));
  // Links are followed by the panel, which answers internal pages itself.
  setOpenLinks(false);
  setOpenExternalLinks(false);
}

QVariant TOxaObjectViewHTMLBrowser::loadResource(int type, const QUrl& name) {
  // The base class is deliberately not asked, so style sheets and other resources get an empty
  // answer instead of being looked up as files. The comparison holds once the panel has stored its
  // browser pointer; until then a picture request is answered with nothing.
  if (type == QTextDocument::ImageResource && m_panel->Browser() == this) return m_panel->ImageResource(name);
  return {};
}

// A tool window of its own that still belongs to the panel as its parent and is destroyed with it.
TOxaObjectViewHTMLSource::TOxaObjectViewHTMLSource(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("OxaObjectViewHTMLSource"));
  setWindowTitle(QStringLiteral("Kildekode"));
  resize(300, 400);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* top = new QWidget(this);
  top->setFixedHeight(26);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(2, 2, 2, 2);
  btnClear = new QPushButton(QStringLiteral("&Tøm"), top);
  btnClear->setFixedSize(50, 22);
  topLayout->addWidget(btnClear);
  topLayout->addStretch();
  Memo = new QPlainTextEdit(this);
  Memo->setReadOnly(true);
  Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(top);
  layout->addWidget(Memo);
  connect(btnClear, &QPushButton::clicked, Memo, &QPlainTextEdit::clear);
}

// ---- Panel ------------------------------------------------------------------------------------------

TOxaObjectViewHTML::TOxaObjectViewHTML(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("OxaObjectViewHTML"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_browser = new TOxaObjectViewHTMLBrowser(this);
  layout->addWidget(m_browser);
  m_source = new TOxaObjectViewHTMLSource(this);
  m_source->hide();
  // Must come before LoadFontSettings at the end of the constructor, so that a stored colour
  // replaces the palette's and not the other way round.
  DefFontColor = palette().color(QPalette::ButtonText);

  m_popup = new QMenu(this);
  m_actCopy = m_popup->addAction(QStringLiteral("&Kopier"), m_browser, &QTextBrowser::copy);
  m_actCopy->setShortcut(QKeySequence::Copy);
  m_actSelectAll = m_popup->addAction(QStringLiteral("Velg &alt"), m_browser, &QTextBrowser::selectAll);
  m_actSelectAll->setShortcut(QKeySequence::SelectAll);
  m_popup->addSeparator();
  m_popup->addAction(QStringLiteral("V&elg skrifttype ..."), this, &TOxaObjectViewHTML::ChooseFont);
  m_popup->addAction(QStringLiteral("&Skriv ut..."), this, &TOxaObjectViewHTML::Print);
  m_popup->addSeparator();
  m_actSource = m_popup->addAction(QStringLiteral("&Vis kildekode"), m_source, &QWidget::show);
  m_browser->setContextMenuPolicy(Qt::CustomContextMenu);
  // The entries are adjusted at each right click, because the selection and ViewSourceOnPopup can
  // change between clicks.
  connect(m_browser, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    if (!m_viewPopupMenu) return;
    m_actCopy->setEnabled(m_browser->textCursor().hasSelection());
    m_actSource->setVisible(ViewSourceOnPopup);
    m_popup->popup(m_browser->viewport()->mapToGlobal(pos));
  });
  connect(m_browser, &QTextBrowser::anchorClicked, this,
          [this](const QUrl& url) { RunHandled([&] { OpenURL(url); }); });
  LoadFontSettings();
}

TOxaObjectViewHTML::~TOxaObjectViewHTML() {
  // The browser asks the panel for pictures while it lays out, also while it goes; it must go
  // while the panel is still whole.
  delete m_browser;
  m_browser = nullptr;
}

void TOxaObjectViewHTML::SetDBServices(const std::shared_ptr<IOxaDBServices>& services) { m_services = services; }

// Only a new key loads a page. Changing the table id or session alone shows nothing new, and the
// same key again is ignored; Refresh loads the object once more in that case.
void TOxaObjectViewHTML::SetObjectKey(const QString& key) {
  if (key == m_objectKey) return;
  m_objectKey = key;
  ShowObject();
}

void TOxaObjectViewHTML::ShowObject() {
  if (m_objectKey.isEmpty()) return;
  // The key is percent-encoded so that its own separators survive the address: key "A&B" travels
  // as "A%26B", is not split at "&" by ParseURL, and is decoded to "A&B" there.
  OpenURL(QUrl(QStringLiteral("internal://database/objectviewer.cgi?tabid=") + QString::number(m_tableID) +
               QStringLiteral("&primarykey=") + QString::fromLatin1(QUrl::toPercentEncoding(m_objectKey))));
}

void TOxaObjectViewHTML::OpenURL(const QUrl& url) {
  if (IsWebAddress(url)) {
    // Web pages belong in the user's browser.
    ShellOpenDocument(url.toString());
    return;
  }
  // Fully encoded text keeps escapes such as "%26" intact until ParseURL has split the parameters;
  // decoding earlier would cut a value at its own "&".
  const QString text = url.toString(QUrl::FullyEncoded);
  try {
    auto wait = TOxaWaitManager::CreateWait();
    const QByteArray page = HandlePageRequest(text);
    // A null answer, as for an address of another protocol, leaves the page shown in place.
    // Failures raised as Exception become an error page below.
    if (!page.isNull()) ShowPage(QString::fromUtf8(page), url);
  } catch (const Exception& e) {
    ShowError(e.message());
  }
}

void TOxaObjectViewHTML::ShowPage(const QString& html, const QUrl& url) {
  // Cleared before the HTML is set, because pictures requested during layout may fail and write
  // their own message here, which must then remain.
  m_lastError.clear();
  m_pageHTML = html;
  // Pictures of the former page are fetched again on demand, also those that failed.
  m_httpFailed.clear();
  m_browser->document()->clear();
  // Relative picture addresses in the page are resolved against the page's own address.
  m_browser->document()->setBaseUrl(url);
  // Has to precede setHtml: a document's default style sheet affects only HTML that is set after
  // it.
  ApplyDefaults();
  m_browser->setHtml(html);
}

// Does not go through ShowPage, which would clear the message just stored. The text is escaped
// before line breaks are turned into tags; the other order would escape those tags too and show
// them as text.
void TOxaObjectViewHTML::ShowError(const QString& message) {
  m_lastError = message;
  DebugWindow().Warning(message);
  QString text = message.toHtmlEscaped();
  text.replace(QStringLiteral("\n"), QStringLiteral("<br>"));
  m_pageHTML = QStringLiteral("<html><body><p style=\"color:#a00000\">") + text + QStringLiteral("</p></body></html>");
  m_browser->setHtml(m_pageHTML);
}

TOxaParsedURL TOxaObjectViewHTML::ParseURL(const QString& url) {
  TOxaParsedURL r;
  QString rest = url;
  const qsizetype sep = rest.indexOf(QStringLiteral("://"));
  if (sep >= 0) {
    r.Protocol = rest.left(sep);
    rest = rest.mid(sep + 3);
  }
  const qsizetype slash = rest.indexOf(u'/');
  r.Host = slash < 0 ? rest : rest.left(slash);
  rest = slash < 0 ? QString() : rest.mid(slash + 1);
  const qsizetype q = rest.indexOf(u'?');
  r.Script = q < 0 ? rest : rest.left(q);
  if (q < 0) return r;
  const QStringList parts = rest.mid(q + 1).split(u'&');
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (parts[i].isEmpty() && i == parts.size() - 1) break;  // a blank last part is dropped
    // The first "=" divides name from value, so "a=b=c" gives name "a" and value "b=c"; a part
    // without "=" becomes a name with an empty value.
    const qsizetype eq = parts[i].indexOf(u'=');
    const QString name = eq < 0 ? parts[i] : parts[i].left(eq);
    const QString value = eq < 0 ? QString() : parts[i].mid(eq + 1);
    // Decoding comes after the splitting, so an encoded "&" or "=" belongs to the value. A "+"
    // stays a plus sign and does not become a space.
    r.Params.append({QUrl::fromPercentEncoding(name.toUtf8()), QUrl::fromPercentEncoding(value.toUtf8())});
  }
  return r;
}

// The call text goes into the statement as it is, so callers pass a fixed expression with
// placeholders and put values in binds. Names and values are matched by position: binds needs at
// least as many entries as bindNames.
QString TOxaObjectViewHTML::RunPackagePage(const QString& call, const QVariantList& binds,
                                           const QStringList& bindNames) {
  if (!m_services) throw Exception(QStringLiteral("HTML-visningen har ingen databasesesjon"));
  db::Query query(MustGetDBSession(m_services.get()));
  // The package makes the page and keeps it; it is read back in pieces.
  query.setSql(QStringLiteral("select ") + call + QStringLiteral(" as buffersize"));
  // The page runs the pick lists' queries of the metadata within it: it reads only, whatever they
  // hold. It keeps the page in settings of the session, which a read-only statement may set.
  query.setStatementReadOnly(true);
  for (qsizetype i = 0; i < bindNames.size(); ++i) {
    const bool isList = binds[i].typeId() == QMetaType::QStringList;
    query.declareVariable(bindNames[i], isList ? db::DataType::Text : db::DataType::Text);
    query.setVariable(bindNames[i], binds[i]);
  }
  query.execute();
  // The pieces must be read on the session that ran the call, since the page is kept there.
  db::Query piece(query.session());
  piece.setSql(QStringLiteral("select oxa_objectpresentation.firstbuffer() as buffer"));
  piece.execute();
  QString page;
  QString text = piece.eof() ? QString() : piece.fieldAsString(0);
  // The first empty piece, or an answer without a row, ends the page. The calls must follow in
  // this order, one nextbuffer after each piece, because the server keeps the reading position.
  while (!text.isEmpty()) {
    page += text;
    piece.setSql(QStringLiteral("select oxa_objectpresentation.nextbuffer() as buffer"));
    piece.execute();
    text = piece.eof() ? QString() : piece.fieldAsString(0);
  }
  return page;
}

// A text array for the server, as PostgreSQL writes one: {"a","b"}.
static QString textArray(const QStringList& values) {
  QStringList quoted;
  for (QString v : values) {
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslashes added for the quotes. The value a"b becomes "a\"b", an empty value stays as ""
    // and an empty list gives {}.
    v.replace(u'\\', QStringLiteral("\\\\"));
    v.replace(u'"', QStringLiteral("\\\""));
    quoted << u'"' + v + u'"';
  }
  return u'{' + quoted.join(u',') + u'}';
}

// Returns null for another protocol and raises for an unknown script, table or routine. The
// protocol is compared in lower case only, so a caller that does not go through QUrl must write
// "internal" that way.
QByteArray TOxaObjectViewHTML::HandlePageRequest(const QString& url) {
  const TOxaParsedURL u = ParseURL(url);
  for (const auto& p : u.Params) DebugWindow().Print(p.first + u':' + p.second);
  if (u.Protocol != u"internal") return {};
  QString page;
  if (u.Script == u"objectviewer.cgi") {
    bool ok = false;
    const int tableID = u.Param(QStringLiteral("tabid")).toInt(&ok);
    // A missing or non-numeric tabid, a missing controller, missing metadata and an unknown id all
    // end as a null table and the same message. The id comes from the address, not from m_tableID,
    // so a link can lead to an object of another table.
    TOxaMetaData_Table* table = ok && m_metaController && m_metaController->GetMetaData()
                                    ? m_metaController->GetMetaData()->FindTableByID(tableID)
                                    : nullptr;
    if (!table)
      throw Exception(QStringLiteral("Ukjent tabell [%1] i adressen %2").arg(u.Param(QStringLiteral("tabid")), url));
    if (!u.Has(QStringLiteral("primarykey"))) throw Exception(QStringLiteral("Adressen mangler primærnøkkel: ") + url);
    page = RunPackagePage(QStringLiteral("oxa_objectpresentation.ashtml(:tabell, :nokkel, :klient)"),
                          {table->NAVN(), u.Param(QStringLiteral("primarykey")), kClientType},
                          {QStringLiteral("tabell"), QStringLiteral("nokkel"), QStringLiteral("klient")});
  } else if (u.Script == u"display.cgi") {
    const QString package = u.Param(QStringLiteral("schema"));
    const QString routine = u.Param(QStringLiteral("exec"));
    // Only routines the database lists for pages are run, by name; the rest of the address
    // becomes their arguments.
    const int allowed = m_services ? [&] {
      db::Query check(MustGetDBSession(m_services.get()));
      check.setSql(QStringLiteral("select count(*) from oxa_objectpresentation.display_rutine "
                                  "where pakke = lower(:pakke) and rutine = lower(:rutine)"));
      check.declareVariable(QStringLiteral("pakke"), db::DataType::Text);
      check.declareVariable(QStringLiteral("rutine"), db::DataType::Text);
      check.setVariable(QStringLiteral("pakke"), package);
      check.setVariable(QStringLiteral("rutine"), routine);
      check.execute();
      return int(check.fieldAsInteger(0));
    }() : 0;
    if (allowed == 0) throw Exception(QStringLiteral("Visning av [%1.%2] er ikke tillatt").arg(package, routine));
    // Names and values grow together, so the two arrays sent to the database keep the same length
    // and order. The schema and exec entries are left out because they choose the routine and are
    // passed separately.
    QStringList names, values;
    for (const auto& p : u.Params) {
      if (p.first == u"schema" || p.first == u"exec") continue;
      names << p.first;
      values << p.second;
    }
    page = RunPackagePage(
        QStringLiteral("oxa_objectpresentation.display(:pakke, :rutine, :namn::text[], :verdiar::text[])"),
        {package, routine, textArray(names), textArray(values)},
        {QStringLiteral("pakke"), QStringLiteral("rutine"), QStringLiteral("namn"), QStringLiteral("verdiar")});
  } else {
    throw Exception(kScriptError.arg(u.Script, u.Protocol));
  }
  // Pages are listed while the source window is shown; those loaded while it was hidden are not
  // added afterwards.
  if (m_source->isVisible()) {
    const QString stars(23, u'*');
    m_source->Memo->appendPlainText(stars);
    m_source->Memo->appendPlainText(page);
    m_source->Memo->appendPlainText(stars);
  }
  return page.toUtf8();
}

// Has the database convert the picture and then reads it in pieces from the same session. An empty
// array means another protocol, no row or a size of 0; a refused address or a missing session
// raises.
QByteArray TOxaObjectViewHTML::HandleImageRequest(const QString& url) {
  const TOxaParsedURL u = ParseURL(url);
  for (const auto& p : u.Params) DebugWindow().Print(p.first + u':' + p.second);
  if (u.Protocol != u"internal") return {};
  if (u.Script != u"images.cgi") throw Exception(kScriptError.arg(u.Script, u.Protocol));
  // A picture is named by table, column and key; an address that carries SQL or anything but
  // plain names and sizes is refused.
  const QString table = u.Param(QStringLiteral("table"));
  const QString column = u.Param(QStringLiteral("column"));
  const QString mimeout = u.Param(QStringLiteral("mimeout"), QStringLiteral("image/jpeg"));
  const QString w = u.Param(QStringLiteral("w"), QStringLiteral("0"));
  const QString h = u.Param(QStringLiteral("h"), QStringLiteral("0"));
  const QString datatype = u.Param(QStringLiteral("datatype"));
  const QString mimein = u.Param(QStringLiteral("mimein"));
  // Missing size and output type have already been given defaults that pass. Table, column and key
  // must be present in the address, while datatype and mimein may be empty and are checked only
  // when given.
  if (u.Has(QStringLiteral("sql")) || !isPictureTable(table) || !IsPlainSqlName(column) ||
      !u.Has(QStringLiteral("key")) || !kMime.match(mimeout).hasMatch() || !kSize.match(w).hasMatch() ||
      !kSize.match(h).hasMatch() || (!datatype.isEmpty() && !IsPlainSqlName(datatype)) ||
      (!mimein.isEmpty() && !kMime.match(mimein).hasMatch()))
    throw Exception(QStringLiteral("Bildeadressen er ikke tillatt: ") + url);
  if (!m_services) throw Exception(QStringLiteral("HTML-visningen har ingen databasesesjon"));
  db::Query query(MustGetDBSession(m_services.get()));
  query.setSql(QStringLiteral("select oxa_lobconvert.retrievelob(:tabell, :kolonne, :nokkel, :datatype, :mimein, "
                              ":mimeout, :w, :h) as buffersize"));
  const QStringList names{QStringLiteral("tabell"),   QStringLiteral("kolonne"), QStringLiteral("nokkel"),
                          QStringLiteral("datatype"), QStringLiteral("mimein"),  QStringLiteral("mimeout")};
  const QStringList values{table, column, u.Param(QStringLiteral("key")), datatype, mimein, mimeout};
  for (qsizetype i = 0; i < names.size(); ++i) {
    query.declareVariable(names[i], db::DataType::Text);
    query.setVariable(names[i], values[i]);
  }
  query.declareVariable(QStringLiteral("w"), db::DataType::Integer);
  query.declareVariable(QStringLiteral("h"), db::DataType::Integer);
  query.setVariable(QStringLiteral("w"), w.toInt());
  query.setVariable(QStringLiteral("h"), h.toInt());
  query.execute();
  const qint64 size = query.eof() ? 0 : query.fieldAsInteger(0);
  QByteArray answer;
  if (size > 0) {
    db::Query piece(query.session());
    piece.setSql(QStringLiteral("select oxa_lobconvert.readlob() as buffer"));
    // Pieces of 10000 bytes until a shorter one: a picture of exactly 10000 bytes takes a second,
    // empty read.
    qsizetype last = 0;
    // A picture of 25000 bytes takes three reads of 10000, 10000 and 5000, and the last one ends
    // the loop. The limit is tied to the server's piece size: if readlob gave smaller pieces,
    // reading would stop after the first.
    do {
      piece.execute();
      const QByteArray bytes = piece.eof() ? QByteArray() : piece.fieldAsBytes(0);
      answer += bytes;
      last = bytes.size();
    } while (last > 9999);
  }
  return answer;
}

// Called while the browser lays out, so it must answer at once: a web picture not yet fetched gets
// an empty answer and is put in place later. Fetched pictures are kept for the life of the panel,
// while a failed address is tried again after the next ShowPage. Schemes other than web and
// internal get nothing.
QVariant TOxaObjectViewHTML::ImageResource(const QUrl& url) {
  if (IsWebAddress(url)) {
    if (m_httpImages.contains(url)) return QImage::fromData(m_httpImages.value(url));
    if (!m_httpFailed.contains(url)) StartHttpFetch(url);
    return {};
  }
  if (url.scheme().toLower() != u"internal") return {};
  // Exceptions stop here because the caller is Qt's layout code, which is not meant to be unwound
  // by them. The page stays and only that picture is missing.
  try {
    return QImage::fromData(HandleImageRequest(url.toString(QUrl::FullyEncoded)));
  } catch (const Exception& e) {
    m_lastError = e.message();
    DebugWindow().Warning(e.message());
    return {};
  }
}

void TOxaObjectViewHTML::StartHttpFetch(const QUrl& url) {
  // One layout, or several in a row, can ask for the same address repeatedly; while a fetch is
  // under way further requests are dropped.
  if (m_httpPending.contains(url)) return;
  m_httpPending.insert(url, true);
  if (!m_network) m_network = new QNetworkAccessManager(this);
  QNetworkRequest request(url);
  // Qt aborts the transfer when the time runs out, and the reply then finishes with an error and
  // takes the failure branch below.
  request.setTransferTimeout(kFetchTimeoutMs);
  // The network works in the background; the picture is put in place when it has come.
  QNetworkReply* reply = m_network->get(request);
  connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
    reply->deleteLater();
    m_httpPending.remove(url);
    const bool ok = reply->error() == QNetworkReply::NoError;
    if (ok) {
      m_httpImages.insert(url, reply->readAll());
      QTextDocument* doc = m_browser->document();
      // Stored under the address the page uses, so the next layout finds the picture in the
      // document. The whole content is marked dirty because the picture's size can move the text
      // around it.
      doc->addResource(QTextDocument::ImageResource, url, QImage::fromData(m_httpImages.value(url)));
      doc->markContentsDirty(0, doc->characterCount());
      m_browser->viewport()->update();
    } else {
      m_httpFailed.insert(url);
      m_lastError = QStringLiteral("Problemer med å hente ressursen: ") + url.toString() +
                    QStringLiteral(" via HTTP\r\n\r\n") + reply->errorString();
      DebugWindow().Warning(m_lastError);
    }
    // The flag tells whether the transfer succeeded, not whether the bytes could be decoded as a
    // picture.
    Q_EMIT httpImageFinished(url, ok);
  });
}

// Carries the Def fields over to the document and the palette. The style sheet part has no effect
// on HTML already shown, so callers set the HTML again afterwards.
void TOxaObjectViewHTML::ApplyDefaults() {
  QFont font(DefFontName);
  font.setPointSize(DefFontSize);
  m_browser->document()->setDefaultFont(font);
  QPalette pal = m_browser->palette();
  if (DefFontColor.isValid()) pal.setColor(QPalette::Text, DefFontColor);
  pal.setColor(QPalette::Link, DefHotSpotColor);
  pal.setColor(QPalette::LinkVisited, DefVisitedLinkColor);
  m_browser->setPalette(pal);
  m_browser->document()->setDefaultStyleSheet(QStringLiteral("pre, code { font-family: \"%1\"; }").arg(DefPreFontName));
}

bool TOxaObjectViewHTML::ViewSource() const { return m_source->isVisible(); }

void TOxaObjectViewHTML::SetViewSource(bool on) { m_source->setVisible(on); }

void TOxaObjectViewHTML::SetViewPopupMenu(bool on) { m_viewPopupMenu = on; }

void TOxaObjectViewHTML::ChooseFont() {
  QFont initial(DefFontName);
  initial.setPointSize(DefFontSize);
  QFontDialog dialog(initial, this);
  dialog.setObjectName(QStringLiteral("FontDialog"));
  // The colour and "Bruk" are the dialog's own buttons, beside OK and Cancel.
  dialog.setOptions(QFontDialog::ScalableFonts | QFontDialog::NonScalableFonts | QFontDialog::DontUseNativeDialog);
  QColor color = DefFontColor;
  auto* buttons = dialog.findChild<QDialogButtonBox*>();
  OXA_ASSERT(buttons != nullptr);
  QPushButton* colorButton = buttons->addButton(QStringLiteral("&Farge..."), QDialogButtonBox::ActionRole);
  colorButton->setObjectName(QStringLiteral("btnFontColor"));
  // This and the later handlers use dialog and color by reference. That holds because the dialog
  // runs modally within this function and the buttons are destroyed with it.
  const auto showColor = [&] {
    QPixmap swatch(16, 16);
    swatch.fill(color);
    colorButton->setIcon(QIcon(swatch));
  };
  showColor();
  connect(colorButton, &QPushButton::clicked, &dialog, [&] {
    QColorDialog colors(color, &dialog);
    colors.setObjectName(QStringLiteral("FontColorDialog"));
    colors.setWindowTitle(QStringLiteral("Farge"));
    colors.setOptions(QColorDialog::DontUseNativeDialog);
    // Cancelling the colour dialog keeps the colour chosen before.
    if (ExecModalDialog(colors) != QDialog::Accepted) return;
    color = colors.selectedColor();
    showColor();
  });
  QPushButton* apply = buttons->addButton(QStringLiteral("&Bruk"), QDialogButtonBox::ApplyRole);
  apply->setObjectName(QStringLiteral("btnFontApply"));
  // "Bruk" applies and saves the choice while the dialog stays open, so a later Cancel does not
  // take it back.
  connect(apply, &QPushButton::clicked, this, [&] { ApplyFont(dialog.currentFont(), color); });
  if (ExecModalDialog(dialog) == QDialog::Accepted) ApplyFont(dialog.selectedFont(), color);
}

void TOxaObjectViewHTML::ApplyFont(const QFont& font, const QColor& color) {
  DefFontName = font.family();
  // pointSize is -1 for a font sized in pixels; the former size is then kept. An invalid colour
  // likewise leaves the former one.
  if (font.pointSize() > 0) DefFontSize = font.pointSize();
  if (color.isValid()) DefFontColor = color;
  ApplyDefaults();
  // The HTML at hand is set again to take up the new style sheet, which also covers the case of no
  // object key. ShowObject then loads the object's page anew when there is a key.
  if (!m_pageHTML.isEmpty()) m_browser->setHtml(m_pageHTML);
  ShowObject();
  SaveFontSettings();
}

void TOxaObjectViewHTML::LoadFontSettings() {
  // An empty RegistryKey turns stored settings off, for loading and saving alike.
  if (RegistryKey.isEmpty()) return;
  QSettings settings(QSettings::UserScope, QStringLiteral("OXA"));
  settings.beginGroup(settingsGroup(RegistryKey));
  // Each value is taken over only when stored, so the others keep the values they had.
  if (settings.contains(QStringLiteral("DefFontName")))
    DefFontName = settings.value(QStringLiteral("DefFontName")).toString();
  if (settings.contains(QStringLiteral("DefFontColor")))
    DefFontColor = QColor::fromRgb(settings.value(QStringLiteral("DefFontColor")).toUInt());
  if (settings.contains(QStringLiteral("DefFontSize")))
    DefFontSize = settings.value(QStringLiteral("DefFontSize")).toInt();
  settings.endGroup();
  ApplyDefaults();
}

void TOxaObjectViewHTML::SaveFontSettings() {
  if (RegistryKey.isEmpty()) return;
  QSettings settings(QSettings::UserScope, QStringLiteral("OXA"));
  settings.beginGroup(settingsGroup(RegistryKey));
  settings.setValue(QStringLiteral("DefFontName"), DefFontName);
  // Saved as the number that LoadFontSettings reads with toUInt and fromRgb; the two must keep the
  // same names and format.
  settings.setValue(QStringLiteral("DefFontColor"), DefFontColor.rgb());
  settings.setValue(QStringLiteral("DefFontSize"), DefFontSize);
  settings.endGroup();
}

void TOxaObjectViewHTML::Print() {
  auto wait = TOxaWaitManager::CreateWait();
  QPrinter* printer = HTMLPrinter();
  // The pages as the printer would lay them out.
  std::unique_ptr<QTextDocument> copy(m_browser->document()->clone());
  copy->documentLayout()->setPaintDevice(printer);
  copy->setPageSize(printer->pageLayout().paintRectPixels(printer->resolution()).size());
  const int pages = std::max(1, copy->pageCount());
  QPrintDialog dialog(printer, this);
  dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                    QAbstractPrintDialog::PrintSelection);
  dialog.setMinMax(1, pages);
  if (dialog.exec() != QDialog::Accepted) return;
  // Choosing a selection ends with a message and nothing is printed.
  if (printer->printRange() == QPrinter::Selection) {
    ShowMessage(QStringLiteral("Kan ikke skrive deler av dokumentet"));
    return;
  }
  // 9999 is an upper bound, not a count: printing ends at the document's last page.
  if (printer->printRange() == QPrinter::AllPages) printer->setFromTo(1, 9999);
  m_browser->document()->print(printer);
}

}  // namespace oxa
