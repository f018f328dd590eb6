/*
 * Puts Norwegian words in place of the English ones in Qt's own dialogs and menus. InstallQtTexts
 * looks in Qt's translations folder for a Bokmål catalogue and installs the first that loads.
 * Failing that, it installs a BokmalTranslator, which answers from the table of BokmalQtTexts and
 * asks Qt's Nynorsk catalogue for what the table lacks. The table is copied into a hash when that
 * translator is made, so a lookup does not walk the list. The application owns the installed
 * translator, whose object name tells a later call that one is in place.
 */
#include "widgets/QtTexts.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QLibraryInfo>
#include <QtCore/QTranslator>

namespace oxa::widgets {

// An entry is used only when its context and source equal, byte for byte, what Qt asks with. The &
// of a shortcut, a colon and a line break all count: "&Open" and "Open" are two entries, and
// "Delete" stands once for QLineEdit and once for QWidgetTextControl. A translation has to keep
// %1, which Qt fills in after the lookup, but its & may mark another letter, as "Cu&t" becomes
// "Klipp &ut".
const std::vector<QtText>& BokmalQtTexts() {
  // Made at the first call and kept until the program ends, so the returned reference stays valid.
  static const std::vector<QtText> texts{
      {"QFileDialog", "Look in:", QStringLiteral("Søk i:")},
      {"QFileDialog", "File &name:", QStringLiteral("Fil&navn:")},
      {"QFileDialog", "Files of type:", QStringLiteral("Filtype:")},
      {"QFileDialog", "Back", QStringLiteral("Tilbake")},
      {"QFileDialog", "Forward", QStringLiteral("Fremover")},
      {"QFileDialog", "Parent Directory", QStringLiteral("Overordnet mappe")},
      {"QFileDialog", "Create New Folder", QStringLiteral("Opprett ny mappe")},
      {"QFileDialog", "List View", QStringLiteral("Listevisning")},
      {"QFileDialog", "Detail View", QStringLiteral("Detaljvisning")},
      {"QFileDialog", "Go back", QStringLiteral("Gå tilbake")},
      {"QFileDialog", "Go forward", QStringLiteral("Gå fremover")},
      {"QFileDialog", "Go to the parent directory", QStringLiteral("Gå til overordnet mappe")},
      {"QFileDialog", "Create a New Folder", QStringLiteral("Opprett en ny mappe")},
      {"QFileDialog", "Change to list view mode", QStringLiteral("Bytt til listevisning")},
      {"QFileDialog", "Change to detail view mode", QStringLiteral("Bytt til detaljvisning")},
      {"QFileDialog", "Sidebar", QStringLiteral("Sidepanel")},
      {"QFileDialog", "List of places and bookmarks", QStringLiteral("Liste over steder og bokmerker")},
      {"QFileDialog", "Files", QStringLiteral("Filer")},
      {"QFileDialog", "&Open", QStringLiteral("&Åpne")},
      {"QFileDialog", "&Save", QStringLiteral("&Lagre")},
      {"QFileDialog", "&Choose", QStringLiteral("&Velg")},
      {"QFileDialog", "Open", QStringLiteral("Åpne")},
      {"QFileDialog", "Save As", QStringLiteral("Lagre som")},
      {"QFileDialog", "Find Directory", QStringLiteral("Finn mappe")},
      {"QFileDialog", "Directory:", QStringLiteral("Mappe:")},
      {"QFileDialog", "Directories", QStringLiteral("Mapper")},
      {"QFileDialog", "&Rename", QStringLiteral("&Gi nytt navn")},
      {"QFileDialog", "&Delete", QStringLiteral("&Slett")},
      {"QFileDialog", "Show &hidden files", QStringLiteral("Vis &skjulte filer")},
      {"QFileDialog", "&New Folder", QStringLiteral("&Ny mappe")},
      {"QFileDialog", "New Folder", QStringLiteral("Ny mappe")},
      {"QFileDialog", "All Files (*)", QStringLiteral("Alle filer (*)")},
      {"QFileDialog", "Recent Places", QStringLiteral("Nylig brukte steder")},
      {"QFileDialog", "%1 already exists.\nDo you want to replace it?",
       QStringLiteral("%1 finnes allerede.\nVil du erstatte den?")},
      {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
       QStringLiteral("%1\nFant ikke filen.\nKontroller at filnavnet er riktig.")},
      {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
       QStringLiteral("%1\nFant ikke mappen.\nKontroller at mappenavnet er riktig.")},
      {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
       QStringLiteral("«%1» er skrivebeskyttet.\nVil du slette den likevel?")},
      {"QFileDialog", "Are you sure you want to delete '%1'?",
       QStringLiteral("Er du sikker på at du vil slette «%1»?")},
      {"QFileDialog", "Could not delete directory.", QStringLiteral("Klarte ikke å slette mappen.")},
      {"QFileDialog", "Drive", QStringLiteral("Stasjon")},
      {"QFileDialog", "File", QStringLiteral("Fil")},
      {"QFileDialog", "File Folder", QStringLiteral("Filmappe")},
      {"QFileDialog", "Folder", QStringLiteral("Mappe")},
      {"QFileDialog", "Unknown", QStringLiteral("Ukjent")},
      {"QFileDialog", "Alias", QStringLiteral("Alias")},
      {"QFileDialog", "Shortcut", QStringLiteral("Snarvei")},
      {"QFileDialog", "My Computer", QStringLiteral("Datamaskinen")},
      {"QFileSystemModel", "Name", QStringLiteral("Navn")},
      {"QFileSystemModel", "Size", QStringLiteral("Størrelse")},
      {"QFileSystemModel", "Type", QStringLiteral("Type")},
      {"QFileSystemModel", "Kind", QStringLiteral("Type")},
      {"QFileSystemModel", "Date Modified", QStringLiteral("Endret")},
      {"QFileSystemModel", "My Computer", QStringLiteral("Datamaskinen")},
      {"QFileSystemModel", "Computer", QStringLiteral("Datamaskin")},
      {"QFileSystemModel", "Invalid filename", QStringLiteral("Ugyldig filnavn")},
      {"QFileSystemModel",
       "<b>The name \"%1\" cannot be used.</b><p>Try using another name, with fewer characters or no punctuation marks.",
       QStringLiteral(
           "<b>Navnet «%1» kan ikke brukes.</b><p>Prøv et annet navn, med færre tegn eller uten skilletegn.")},
      {"QPlatformTheme", "OK", QStringLiteral("OK")},
      {"QPlatformTheme", "Save", QStringLiteral("Lagre")},
      {"QPlatformTheme", "Save All", QStringLiteral("Lagre alle")},
      {"QPlatformTheme", "Open", QStringLiteral("Åpne")},
      {"QPlatformTheme", "&Yes", QStringLiteral("&Ja")},
      {"QPlatformTheme", "Yes to &All", QStringLiteral("Ja til &alle")},
      {"QPlatformTheme", "&No", QStringLiteral("&Nei")},
      {"QPlatformTheme", "N&o to All", QStringLiteral("Nei til a&lle")},
      {"QPlatformTheme", "Abort", QStringLiteral("Avbryt")},
      {"QPlatformTheme", "Retry", QStringLiteral("Prøv igjen")},
      {"QPlatformTheme", "Ignore", QStringLiteral("Ignorer")},
      {"QPlatformTheme", "Close", QStringLiteral("Lukk")},
      {"QPlatformTheme", "Cancel", QStringLiteral("Avbryt")},
      {"QPlatformTheme", "Discard", QStringLiteral("Forkast")},
      {"QPlatformTheme", "Help", QStringLiteral("Hjelp")},
      {"QPlatformTheme", "Apply", QStringLiteral("Bruk")},
      {"QPlatformTheme", "Reset", QStringLiteral("Tilbakestill")},
      {"QPlatformTheme", "Restore Defaults", QStringLiteral("Gjenopprett standardverdier")},
      {"QMessageBox", "Show Details...", QStringLiteral("Vis detaljer...")},
      {"QMessageBox", "Hide Details...", QStringLiteral("Skjul detaljer...")},
      {"QWidgetTextControl", "&Undo", QStringLiteral("&Angre")},
      {"QWidgetTextControl", "&Redo", QStringLiteral("&Gjør om")},
      {"QWidgetTextControl", "Cu&t", QStringLiteral("Klipp &ut")},
      {"QWidgetTextControl", "&Copy", QStringLiteral("&Kopier")},
      {"QWidgetTextControl", "Copy &Link Location", QStringLiteral("Kopier &lenkeadresse")},
      {"QWidgetTextControl", "&Paste", QStringLiteral("&Lim inn")},
      {"QWidgetTextControl", "Delete", QStringLiteral("Slett")},
      {"QWidgetTextControl", "Select All", QStringLiteral("Merk alt")},
      {"QLineEdit", "&Undo", QStringLiteral("&Angre")},
      {"QLineEdit", "&Redo", QStringLiteral("&Gjør om")},
      {"QLineEdit", "Cu&t", QStringLiteral("Klipp &ut")},
      {"QLineEdit", "&Copy", QStringLiteral("&Kopier")},
      {"QLineEdit", "&Paste", QStringLiteral("&Lim inn")},
      {"QLineEdit", "Delete", QStringLiteral("Slett")},
      {"QLineEdit", "Select All", QStringLiteral("Merk alt")},
      {"QInputDialog", "Enter a value:", QStringLiteral("Skriv inn en verdi:")},
      {"QColorDialog", "Select Color", QStringLiteral("Velg farge")},
      {"QPrintDialog", "Print", QStringLiteral("Skriv ut")},
      {"QPrintPreviewDialog", "Print Preview", QStringLiteral("Forhåndsvisning")},
      {"QPrintPreviewDialog", "Print", QStringLiteral("Skriv ut")},
      {"QPrintPreviewDialog", "Page Setup", QStringLiteral("Utskriftsformat")},
      {"QPrintPreviewDialog", "Page setup", QStringLiteral("Utskriftsformat")},
      {"QPrintPreviewDialog", "Zoom in", QStringLiteral("Forstørr")},
      {"QPrintPreviewDialog", "Zoom out", QStringLiteral("Forminsk")},
      {"QPrintPreviewDialog", "Fit width", QStringLiteral("Tilpass bredden")},
      {"QPrintPreviewDialog", "Fit page", QStringLiteral("Tilpass siden")},
      {"QPrintPreviewDialog", "Portrait", QStringLiteral("Stående")},
      {"QPrintPreviewDialog", "Landscape", QStringLiteral("Liggende")},
      {"QPrintPreviewDialog", "First page", QStringLiteral("Første side")},
      {"QPrintPreviewDialog", "Previous page", QStringLiteral("Forrige side")},
      {"QPrintPreviewDialog", "Next page", QStringLiteral("Neste side")},
      {"QPrintPreviewDialog", "Last page", QStringLiteral("Siste side")},
      {"QPrintPreviewDialog", "Show overview of all pages", QStringLiteral("Vis oversikt over alle sider")},
      {"QPrintPreviewDialog", "Export to PDF", QStringLiteral("Eksporter til PDF")},
      {"QPrintPreviewDialog", "Show single page", QStringLiteral("Vis én side")},
      {"QPrintPreviewDialog", "Show facing pages", QStringLiteral("Vis sider side om side")},
  };
  return texts;
}

namespace {

// Qt's Nynorsk catalogue with the program's Bokmål in front of it.
class BokmalTranslator final : public QTranslator {
 public:
  explicit BokmalTranslator(QObject* parent) : QTranslator(parent), m_nynorsk(this) {
    // The byte 4 between context and source keeps the two apart: without it, context "A" with
    // source "BC" and context "AB" with source "C" would share a key. translate() must build its
    // key in the same way. Of two entries with the same pair, the later one would win.
    for (const QtText& t : BokmalQtTexts())
      m_words.insert(QByteArray(t.context) + '\x04' + QByteArray(t.source), t.bokmal);
  }
  // QTranslator adds the .qm ending to the name itself. On failure m_nynorsk stays empty and the
  // table works alone.
  bool loadNynorsk(const QString& folder) { return m_nynorsk.load(QStringLiteral("qtbase_nn"), folder); }
  // Asked for "Cu&t" in the context "QLineEdit", this finds "Klipp &ut" in the hash and never
  // reaches Nynorsk. The hash knows nothing of disambiguation or n, so a text whose wording
  // depends on a count does not belong in the table.
  QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override {
    const auto it = m_words.constFind(QByteArray(context) + '\x04' + QByteArray(sourceText));
    if (it != m_words.cend()) return *it;
    // The result is a null string when the catalogue is not loaded or lacks the text. Qt then asks
    // the translators installed earlier and, if none knows it, shows the source text.
    return m_nynorsk.translate(context, sourceText, disambiguation, n);
  }
  // The base class would answer true here, since only m_nynorsk loads a catalogue, and Qt
  // announces no language change to the program for an empty translator.
  bool isEmpty() const override { return false; }

 private:
  // A member and not a second installed translator, so the order of table first, Nynorsk second is
  // settled in translate() alone.
  QTranslator m_nynorsk;
  // Filled in the constructor and only read afterwards.
  QHash<QByteArray, QString> m_words;
};

}  // namespace

bool InstallQtTexts() {
  QCoreApplication* application = QCoreApplication::instance();
  // Translators are installed on the application object, so it has to be made before this is
  // called.
  if (!application) return false;
  const QString name = QStringLiteral("OxaQtTranslations");
  // Each translator made below is a direct child of the application under this name, so finding
  // one means an earlier call got this far.
  if (application->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly)) return true;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // Qt's own Bokmål, where the system has it.
  for (const QString& file : {QStringLiteral("qtbase_nb"), QStringLiteral("qtbase_no")}) {
    auto* translator = new QTranslator(application);
    translator->setObjectName(name);
    if (translator->load(file, folder)) return QCoreApplication::installTranslator(translator);
    // A translator left behind would still be a child with the name searched for above, and the
    // next call would take it for an installed one.
    delete translator;
  }
  auto* translator = new BokmalTranslator(application);
  translator->setObjectName(name);
  // Without Qt's Nynorsk the program's table still gives the dialogs it covers in Bokmål.
  const bool nynorsk = translator->loadNynorsk(folder);
  // Installed only after the Nynorsk catalogue is loaded, because widgets may fetch their texts
  // again as soon as Qt announces the new language.
  QCoreApplication::installTranslator(translator);
  // Tells whether Nynorsk was loaded; the translator with the table stays installed either way.
  return nynorsk;
}

}  // namespace oxa::widgets
