// The archive's folder tree and the files-to-server windows, used as an archivist uses them: the
// tree expanded node by node over the demo archive, documents dragged between folders, pop-up
// menus, scans dragged from the local disk onto a folder, and the multiple window replacing the
// pages of many documents at once. The database is checked after each step, failures included.
//
// Each case works in folders and documents of its own (projects with numbers of this process),
// since the cases run beside each other on one database.

#include "ArchiveTestSupport.h"
#include "DbTestSupport.h"
#include "ErrorRoutine.h"
#include "F_FilerTilServer.h"
#include "F_MultipleFilerTilServer.h"
#include "L1basis.h"
#include "OXA_Basis.h"
#include "TiffFixtures.h"
#include "U_FilerTilServerUtils.h"
#include "U_MappeTre.h"
#include "U_Topark.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDragEnterEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

using namespace oxa;
using namespace oxa::test;

namespace {

class FilerTilServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base = ownBase();
    cleanUp();
    arkiv = {documentTableId(), QStringLiteral("DOKARKIV")};
    // Two project folders of the case's own, A and B.
    adminExec(
        QStringLiteral(
            "insert into dokarkiv.mappe (id, navn) values (%1, 'Testmappe A %1'), (%2, 'Testmappe B %2');"
            "insert into dokarkiv.prosjekt (id, navn, mappe_id) values (%1, 'Test A %1', %1), (%2, 'Test B %2', %2)")
            .arg(base + 1)
            .arg(base + 2));
    questions.install();
    SetMessagePresenter([this](TL1MessageKind, const QString&, const QString& text) { told << text; });
    SetErrorRoutine([this](const std::exception& e) { reported << QString::fromUtf8(e.what()); });
    main = std::make_unique<QMainWindow>();
    main->setCentralWidget(new QMdiArea(main.get()));
    main->resize(1200, 800);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  }
  void TearDown() override {
    SetErrorRoutine({});
    SetMessagePresenter({});
    SetToparkDokumentAapner({});
    main.reset();
    demo.reset();
    cleanUp();
  }
  void cleanUp() {
    refusals.dropAll();
    removeDocuments(base, base + 99);
    adminExec(
        QStringLiteral(
            "delete from dokarkiv.prosjekt where id between %1 and %2; delete from dokarkiv.mappe where id between %1 and %2")
            .arg(base)
            .arg(base + 99));
  }
  // A document of the case's own in a folder, with pages files (no picture: the tree does not
  // look at it).
  void document(int dokNr, int mappe, int pages) {
    adminExec(
        QStringLiteral(
            "call dokarkiv.topark__new_fysisk_dokument(%1, null, %2, null, null, null, null, null); call dokarkiv.topark__new_empty_logisk_dokument(%1)")
            .arg(dokNr)
            .arg(mappe));
    for (int p = 1; p <= pages; ++p)
      adminExec(
          QStringLiteral(
              "with f as (insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id, format_id) values (%1, %2, 1) returning mediafil_id) "
              "insert into dokarkiv.dokument_side (mediafil_id, doknr, sidenummer) select mediafil_id, %2, %3 from f")
              .arg(arkiv.tabellId)
              .arg(dokNr)
              .arg(p));
  }
  QString value(const QString& sql) { return adminValue(sql); }
  QString folderOf(int dokNr) {
    return value(QStringLiteral("select id_mappe from dokarkiv.fysisk_dokument where doknr = %1").arg(dokNr));
  }
  int pageFiles(int dokNr) {
    return value(QStringLiteral(
                     "select count(*) from oxa_felles.media_fil where mediakort_tabell_id = %1 and mediakort_id = %2")
                     .arg(arkiv.tabellId)
                     .arg(dokNr))
        .toInt();
  }

  // The child of a node (or top node) by its name; fails the case when missing.
  static QTreeWidgetItem* child(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& name) {
    const int n = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
      QTreeWidgetItem* c = parent ? parent->child(i) : tree->topLevelItem(i);
      if (c->text(0) == name) return c;
    }
    ADD_FAILURE() << "no node " << name.toStdString();
    return nullptr;
  }
  static QStringList names(QTreeWidgetItem* node) {
    QStringList l;
    for (int i = 0; i < node->childCount(); ++i) l << node->child(i)->text(0);
    return l;
  }
  // Expands as the user does: the node made current, then the right arrow key.
  static void expand(QTreeWidget* tree, QTreeWidgetItem* node) {
    tree->setFocus();
    tree->scrollToItem(node);
    tree->setCurrentItem(node);
    QTest::keyClick(tree, Qt::Key_Right);
  }
  static QTreeWidgetItem* path(QTreeWidget* tree, const QStringList& names) {
    QTreeWidgetItem* node = nullptr;
    for (const QString& n : names) {
      node = child(tree, node, n);
      if (!node) return nullptr;
      if (&n != &names.last()) expand(tree, node);
    }
    return node;
  }
  QStringList project(int id) {
    return {QStringLiteral("Prosjektmapper"), QStringLiteral("Test %1 %2").arg(id == base + 1 ? "A" : "B").arg(id)};
  }

  // The drag a user makes: the data the source view gives for its node, then enter, move and
  // drop on the target node of the tree.
  static bool drop(TMappeTreWidget* tree, QMimeData* dragged, QTreeWidgetItem* target) {
    // The drag owns its data, as QDrag does.
    std::unique_ptr<QMimeData> owned(dragged);
    QMimeData* data = owned.get();
    tree->scrollToItem(target);
    const QPoint at = tree->visualItemRect(target).center();
    QWidget* vp = tree->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    if (!move.isAccepted()) {
      QDragLeaveEvent leave;
      QApplication::sendEvent(vp, &leave);
      return false;
    }
    QDropEvent dropEvent(at, move.dropAction(), data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &dropEvent);
    return dropEvent.isAccepted();
  }
  // The pop-up menu of a node as the right mouse button opens it; the command chosen by its text.
  static void popup(QTreeWidget* tree, QTreeWidgetItem* node, const QString& command, QStringList* offered = nullptr) {
    tree->scrollToItem(node);
    const QPoint at = tree->visualItemRect(node).center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &e);
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    if (offered) {
      offered->clear();
      for (QAction* a : menu->actions())
        if (a->isVisible()) *offered << a->text();
    }
    for (QAction* a : menu->actions()) {
      if (a->text() == command) {
        menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    }
    menu->close();
    FAIL() << "no command " << command.toStdString();
  }

  int base = 0;
  TToparkArkiv arkiv;
  Questions questions;
  ServerRefusals refusals;
  QStringList told, reported;
  std::unique_ptr<ArchiveDemo> demo = std::make_unique<ArchiveDemo>();
  std::unique_ptr<QMainWindow> main;
  QTemporaryDir dir;
};

// A tree of its own over the demo archive.
struct Tree {
  Tree(const std::shared_ptr<IOxaDBServices>& services, const TToparkArkiv& arkiv, int sortering = 0) {
    widget.resize(600, 700);
    widget.show();
    felles = std::make_shared<TMappeTre_NodeKontroller_FellesImp>(services, arkiv, &widget,
                                                                  [sortering] { return sortering; });
    rot = std::make_unique<TMappeTre_NodeKontroller_VirtuellRot>(felles);
    rot->Refresh();
  }
  TMappeTreWidget widget;
  std::shared_ptr<TMappeTre_NodeKontroller_FellesImp> felles;
  std::unique_ptr<TMappeTre_NodeKontroller_VirtuellRot> rot;
};

}  // namespace

TEST_F(FilerTilServerTest, TheTreeShowsTheDemoArchiveAsItIsExpanded) {
  for (int sortering : {0, 1}) {
    Tree t(demo->services, arkiv, sortering);
    QTreeWidget* tree = &t.widget;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Gårdsmapper"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Prosjektmapper"));
    // Counties by name, each once, their municipalities with them; filled at once.
    QTreeWidgetItem* gaard = tree->topLevelItem(0);
    EXPECT_EQ(names(gaard).mid(0, 4), (QStringList{"Hordaland", "Møre og Romsdal", "Nordland", "Rogaland"}));
    QTreeWidgetItem* nordland = child(tree, gaard, QStringLiteral("Nordland"));
    ASSERT_NE(nordland, nullptr);
    EXPECT_EQ(names(nordland), (QStringList{"Bodø", "Vestvågøy"}));
    EXPECT_EQ(names(child(tree, gaard, QStringLiteral("Rogaland"))),
              (QStringList{"Haugesund", "Hå", "Stavanger", "Strand"}));
    // Farms only when the municipality is expanded: in proper case, by name or by number.
    QTreeWidgetItem* vestvaagoey = child(tree, nordland, QStringLiteral("Vestvågøy"));
    EXPECT_EQ(vestvaagoey->childCount(), 0);
    expand(tree, vestvaagoey);
    EXPECT_TRUE(vestvaagoey->isExpanded());
    if (sortering == 0) EXPECT_EQ(names(vestvaagoey), (QStringList{"Kvalnes Nordre", "Lille Borg", "Store Borg"}));
    else EXPECT_EQ(names(vestvaagoey), (QStringList{"Lille Borg", "Store Borg", "Kvalnes Nordre"}));
    QTreeWidgetItem* storeBorg = child(tree, vestvaagoey, QStringLiteral("Store Borg"));
    EXPECT_EQ(storeBorg->text(1), QStringLiteral("12  "));
    EXPECT_EQ(storeBorg->text(2), QStringLiteral("Sted"));
  }
  Tree t(demo->services, arkiv);
  QTreeWidget* tree = &t.widget;
  // A farm's documents with their pages; a page scanned twice has two copies, with their formats.
  QTreeWidgetItem* storeBorg = path(tree, {"Gårdsmapper", "Nordland", "Vestvågøy", "Store Borg"});
  ASSERT_NE(storeBorg, nullptr);
  expand(tree, storeBorg);
  EXPECT_EQ(names(storeBorg), (QStringList{"2000", "2001"}));
  QTreeWidgetItem* d2001 = child(tree, storeBorg, QStringLiteral("2001"));
  EXPECT_EQ(d2001->text(2), QStringLiteral("Dokument"));
  const QString firstPage = value(
      QStringLiteral("select min(mediafil_id) from dokarkiv.dokument_side where doknr = 2001 and sidenummer = 1"));
  const QString secondPage = value(
      QStringLiteral("select min(mediafil_id) from dokarkiv.dokument_side where doknr = 2001 and sidenummer = 2"));
  EXPECT_EQ(names(d2001), (QStringList{QStringLiteral("Side: 1  (mediagruppeid: %1)").arg(firstPage),
                                       QStringLiteral("Side: 2  (mediagruppeid: %1)").arg(secondPage)}));
  QTreeWidgetItem* page1 = d2001->child(0);
  EXPECT_EQ(page1->text(2), QStringLiteral("Side (Mediagruppe)"));
  expand(tree, page1);
  const QStringList copies =
      value(
          QStringLiteral(
              "select string_agg(mediafil_id::text, ',' order by mediafil_id) from dokarkiv.dokument_side where doknr = 2001 and sidenummer = 1"))
          .split(',');
  ASSERT_EQ(copies.size(), 2);
  EXPECT_EQ(names(page1), (QStringList{QStringLiteral("image/tiff, TIFF  Mediaobjekt: %1").arg(copies[0]),
                                       QStringLiteral("image/tiff, TIFF  Mediaobjekt: %1").arg(copies[1])}));
  // A page file without its number is a page of its own, named with "?".
  QTreeWidgetItem* lilleBorg = child(tree, storeBorg->parent(), QStringLiteral("Lille Borg"));
  expand(tree, lilleBorg);
  QTreeWidgetItem* d2002 = child(tree, lilleBorg, QStringLiteral("2002"));
  ASSERT_EQ(d2002->childCount(), 4);
  const QString noNumber = value(
      QStringLiteral(
          "select f.mediafil_id from oxa_felles.media_fil f left join dokarkiv.dokument_side s using (mediafil_id) "
          "where f.mediakort_tabell_id = %1 and f.mediakort_id = 2002 and s.mediafil_id is null")
          .arg(arkiv.tabellId));
  EXPECT_EQ(d2002->child(3)->text(0), QStringLiteral("Side: ?  (mediagruppeid: %1)").arg(noNumber));
  // A project's folder: a document with pages and one without, which has nothing to expand.
  QTreeWidgetItem* baat = path(tree, {"Prosjektmapper", "Nordlandsbåten"});
  ASSERT_NE(baat, nullptr);
  EXPECT_EQ(baat->text(2), QStringLiteral("Prosjekt"));
  expand(tree, baat);
  EXPECT_EQ(names(baat), (QStringList{"2007", "2008"}));
  QTreeWidgetItem* d2008 = child(tree, baat, QStringLiteral("2008"));
  EXPECT_EQ(d2008->childCount(), 0);
  EXPECT_NE(d2008->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_GT(child(tree, baat, QStringLiteral("2007"))->childCount(), 0);
  EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();

  // The tree as the window shows it, opened down to a page's copies.
  TfrmFilerTilServer* w = ShowFilerTilServer(demo->services, nullptr, arkiv);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->resize(1150, 760);
  TMappeTreWidget* wt = w->MappeTre();
  QTreeWidgetItem* farm = path(wt, {"Gårdsmapper", "Nordland", "Vestvågøy", "Store Borg"});
  ASSERT_NE(farm, nullptr);
  expand(wt, farm);
  QTreeWidgetItem* doc = child(wt, farm, QStringLiteral("2001"));
  expand(wt, doc);
  expand(wt, doc->child(0));
  QTreeWidgetItem* prosjekt = path(wt, {"Prosjektmapper", "Nordlandsbåten"});
  expand(wt, prosjekt);
  wt->setCurrentItem(doc->child(0)->child(1));
  wt->scrollToItem(wt->topLevelItem(0)->child(2));
  QApplication::processEvents();
  EXPECT_TRUE(wt->grab().save(QDir(artifactDir()).filePath(QStringLiteral("archive_folder_tree.png"))));
  EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

TEST_F(FilerTilServerTest, AFailingQueryIsShownAndTheTreeStaysUsable) {
  Tree t(demo->services, arkiv);
  QTreeWidget* tree = &t.widget;
  QTreeWidgetItem* a = path(tree, project(base + 1));
  ASSERT_NE(a, nullptr);
  // The connection goes while the user expands the folder.
  ASSERT_TRUE(terminateBackend(demo->session->sessionId()));
  expand(tree, a);
  ASSERT_EQ(reported.size(), 1);
  EXPECT_EQ(a->childCount(), 0);
  EXPECT_FALSE(a->isExpanded());
  // Expanded again it tries anew (on a session that is back) and is filled.
  demo = std::make_unique<ArchiveDemo>();
  document(base + 3, base + 1, 0);
  Tree t2(demo->services, arkiv);
  QTreeWidgetItem* a2 = path(&t2.widget, project(base + 1));
  expand(&t2.widget, a2);
  EXPECT_EQ(names(a2), QStringList{QString::number(base + 3)});
}

TEST_F(FilerTilServerTest, ADocumentIsMovedByADragAndOnlyTheMoveIsCommitted) {
  document(base + 10, base + 1, 2);
  document(base + 11, base + 1, 0);
  // The caller's session holds a change of its own, which the move must not commit.
  document(base + 50, base + 1, 0);
  TTopark(demo->session.get()).MoveFysiskDokument(base + 50, base + 2);

  Tree t(demo->services, arkiv);
  TMappeTreWidget* tree = &t.widget;
  QTreeWidgetItem* a = path(tree, project(base + 1));
  QTreeWidgetItem* b = path(tree, project(base + 2));
  expand(tree, a);
  QTreeWidgetItem* doc = child(tree, a, QString::number(base + 10));
  ASSERT_NE(doc, nullptr);

  // Onto its own folder: only the message.
  EXPECT_TRUE(drop(tree, tree->mimeData({doc}), a));
  EXPECT_EQ(told, QStringList{QStringLiteral("Å flytte et dokument til samme mappe er \"meningsløst\"")});
  EXPECT_TRUE(questions.asked.isEmpty());
  // Onto a municipality or a page: refused.
  QTreeWidgetItem* hå = path(tree, {"Gårdsmapper", "Rogaland", "Hå"});
  EXPECT_FALSE(drop(tree, tree->mimeData({doc}), hå));
  // "No" leaves it where it was.
  questions.expect(QStringLiteral("flytte dokument: %1\n").arg(base + 10), QMessageBox::No);
  EXPECT_TRUE(drop(tree, tree->mimeData({child(tree, a, QString::number(base + 10))}), b));
  ASSERT_EQ(questions.asked.size(), 1);
  EXPECT_EQ(questions.asked[0], QStringLiteral("Er du sikker på at du ønsker å flytte dokument: %1\ntil: Test B %2?")
                                    .arg(base + 10)
                                    .arg(base + 2));
  EXPECT_EQ(folderOf(base + 10), QString::number(base + 1));
  // "Yes" moves it, commits only that, and both folders show it where it is now.
  questions.expect(QStringLiteral("flytte dokument: %1\n").arg(base + 10), QMessageBox::Yes);
  EXPECT_TRUE(drop(tree, tree->mimeData({child(tree, a, QString::number(base + 10))}), b));
  EXPECT_EQ(folderOf(base + 10), QString::number(base + 2));
  EXPECT_EQ(pageFiles(base + 10), 2);
  EXPECT_EQ(folderOf(base + 50), QString::number(base + 1));
  EXPECT_TRUE(demo->session->inTransaction());
  // The tree reads through the caller's session, which sees its own pending change (base + 50 in
  // B); the target keeps its expanded state, the old folder is expanded.
  EXPECT_EQ(names(a), QStringList{QString::number(base + 11)});
  EXPECT_TRUE(a->isExpanded());
  EXPECT_FALSE(b->isExpanded());
  EXPECT_EQ(names(b), (QStringList{QString::number(base + 10), QString::number(base + 50)}));
  EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();

  // A document someone else removed meanwhile: the refusal is shown, nothing is left half done.
  removeDocuments(base + 11, base + 11);
  questions.expect(QStringLiteral("flytte dokument: %1\n").arg(base + 11), QMessageBox::Yes);
  EXPECT_TRUE(drop(tree, tree->mimeData({child(tree, a, QString::number(base + 11))}), b));
  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported[0].contains(QStringLiteral("finnes ikke"))) << reported[0].toStdString();
  EXPECT_EQ(value(QStringLiteral("select count(*) from dokarkiv.fysisk_dokument where doknr = %1").arg(base + 11)),
            QStringLiteral("0"));
  EXPECT_EQ(folderOf(base + 10), QString::number(base + 2));
  EXPECT_EQ(folderOf(base + 50), QString::number(base + 1));
}

TEST_F(FilerTilServerTest, PopupMenusOpenAndDelete) {
  document(base + 20, base + 1, 3);
  document(base + 21, base + 1, 1);
  QList<std::tuple<int, int, int>> opened;
  SetToparkDokumentAapner([&](TOxaMetaData_Table*, const TToparkArkiv& a, int dokNr,
                              const std::shared_ptr<IToparkDocumentViewerArgument>& arg) {
    EXPECT_EQ(a, arkiv);
    opened << std::make_tuple(dokNr, arg ? int(arg->GetViewType()) : 0, arg ? arg->GetID() : 0);
  });
  TfrmFilerTilServer* w = ShowFilerTilServer(demo->services, nullptr, arkiv);
  ASSERT_NE(w, nullptr);
  TMappeTreWidget* tree = w->MappeTre();
  QTreeWidgetItem* a = path(tree, project(base + 1));
  expand(tree, a);
  QTreeWidgetItem* doc = child(tree, a, QString::number(base + 20));
  QStringList offered;
  popup(tree, doc, QStringLiteral("Åpne Dokument"), &offered);
  EXPECT_EQ(offered, (QStringList{"Åpne Dokument", "Slett Dokument"}));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0], std::make_tuple(base + 20, 0, 0));

  expand(tree, doc);
  QTreeWidgetItem* page2 = doc->child(1);
  popup(tree, page2, QStringLiteral("Åpne Dokumentside (default kopi)"), &offered);
  EXPECT_EQ(offered, (QStringList{"Åpne Dokumentside (default kopi)", "Slett Dokumentside"}));
  const int page2Id = value(QStringLiteral(
                                "select mediafil_id from dokarkiv.dokument_side where doknr = %1 and sidenummer = 2")
                                .arg(base + 20))
                          .toInt();
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[1], std::make_tuple(base + 20, 2, page2Id));
  expand(tree, page2);
  ASSERT_EQ(page2->childCount(), 1);
  popup(tree, page2->child(0), QStringLiteral("Åpne Dokumentsidekopi"), &offered);
  EXPECT_EQ(offered, QStringList{"Åpne Dokumentsidekopi"});
  EXPECT_EQ(opened.value(2), std::make_tuple(base + 20, 2, page2Id));

  // A page deleted: the question, then that page alone, committed; the others keep their numbers.
  questions.expect(QStringLiteral("slette denne siden"), QMessageBox::Yes);
  popup(tree, page2, QStringLiteral("Slett Dokumentside"));
  EXPECT_EQ(questions.asked.value(0),
            QStringLiteral("Er du sikker på at du ønsker å slette denne siden (alle dens innskannede versjoner)?"));
  EXPECT_EQ(
      value(
          QStringLiteral(
              "select string_agg(sidenummer::text, ',' order by sidenummer) from dokarkiv.dokument_side where doknr = %1")
              .arg(base + 20)),
      QStringLiteral("1,3"));
  doc = child(tree, a, QString::number(base + 20));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->childCount(), 2);
  // A document deleted: "No" keeps it; "Yes" deletes it with everything of it.
  questions.expect(QStringLiteral("slette dette dokumentet?"), QMessageBox::No)
      .expect(QStringLiteral("slette dette dokumentet?"), QMessageBox::Yes);
  popup(tree, child(tree, a, QString::number(base + 21)), QStringLiteral("Slett Dokument"));
  EXPECT_EQ(questions.asked.value(1),
            QStringLiteral("Er du sikker på at du ønsker å slette dette dokumentet? (NB: Dokumentkopier og all info "
                           "vedrørende dette dokumentet blir da slettet.)"));
  EXPECT_EQ(pageFiles(base + 21), 1);
  popup(tree, child(tree, a, QString::number(base + 21)), QStringLiteral("Slett Dokument"));
  EXPECT_EQ(value(QStringLiteral("select count(*) from dokarkiv.fysisk_dokument where doknr = %1").arg(base + 21)),
            QStringLiteral("0"));
  EXPECT_EQ(value(QStringLiteral("select count(*) from dokarkiv.logisk_dokument where fysisk_dokument_nr = %1")
                      .arg(base + 21)),
            QStringLiteral("0"));
  EXPECT_EQ(pageFiles(base + 21), 0);
  EXPECT_EQ(names(a), QStringList{QString::number(base + 20)});
  EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

TEST_F(FilerTilServerTest, AScanDraggedFromTheLocalTreeIsSentToTheFolder) {
  TfrmFilerTilServer* w = ShowFilerTilServer(demo->services, nullptr, arkiv);
  // The local tree starts at home; the root and the mounted volumes are offered too.
  auto* drive = w->findChild<QComboBox*>(QStringLiteral("cbDrive"));
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->itemText(0), QDir::homePath());
  EXPECT_EQ(drive->itemText(1), QDir::rootPath());
  // Opened again for the same archive: the same window; for another archive: a window of its own,
  // which keeps its archive.
  EXPECT_EQ(ShowFilerTilServer(demo->services, nullptr, arkiv), w);
  const TToparkArkiv other{arkiv.tabellId + 100000, QStringLiteral("ANNET_ARKIV")};
  TfrmFilerTilServer* w2 = ShowFilerTilServer(demo->services, nullptr, other);
  EXPECT_NE(w2, w);
  EXPECT_EQ(w2->Arkiv(), other);
  EXPECT_EQ(w->Arkiv(), arkiv);
  EXPECT_EQ(TfrmFilerTilServer::For(arkiv), w);
  w2->parentWidget() ? w2->parentWidget()->close() : w2->close();
  EXPECT_TRUE(waitUntil([&] { return TfrmFilerTilServer::For(other) == nullptr; }));

  const int dokNr = base + 30;
  const QString scan = dir.filePath(QStringLiteral("%1.tif").arg(dokNr));
  writeScan(scan, mixedPages(3, 120, 170));
  drive->setCurrentIndex(1);
  TLokalFilModell* model = w->Lokal()->Model();
  const QModelIndex fileIndex = model->index(scan);
  ASSERT_TRUE(fileIndex.isValid());
  w->LokalTre()->setCurrentIndex(fileIndex);

  TMappeTreWidget* tree = w->MappeTre();
  QTreeWidgetItem* a = path(tree, project(base + 1));
  // A new document: asked, made, its pages loaded; the folder shows it.
  questions.expect(QStringLiteral("%1 er helt \"nytt\"").arg(dokNr), QMessageBox::Yes);
  EXPECT_TRUE(drop(tree, model->mimeData({fileIndex}), a));
  ASSERT_TRUE(waitUntil([&] { return !w->Sender(); }, 120000));
  ASSERT_EQ(questions.asked.size(), 1) << told.join('\n').toStdString();
  EXPECT_TRUE(questions.asked[0].contains(QStringLiteral("er helt \"nytt\"")));
  EXPECT_EQ(folderOf(dokNr), QString::number(base + 1));
  EXPECT_EQ(pageFiles(dokNr), 3);
  EXPECT_TRUE(names(a).contains(QString::number(dokNr)));
  EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();

  // The same scan again onto the other folder: refused, nothing changed.
  QTreeWidgetItem* b = path(tree, project(base + 2));
  EXPECT_TRUE(drop(tree, model->mimeData({fileIndex}), b));
  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported[0].contains(QStringLiteral("er allerede lagt inn i en annen mappe")));
  EXPECT_EQ(folderOf(dokNr), QString::number(base + 1));
  EXPECT_EQ(pageFiles(dokNr), 3);

  // A drag from elsewhere than the window's own local tree is refused.
  auto* foreign = new QMimeData;
  foreign->setUrls({QUrl::fromLocalFile(scan)});
  EXPECT_FALSE(drop(tree, foreign, a));

  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  if (sub) sub->resize(1100, 600);
  const QString png = QDir(artifactDir()).filePath(QStringLiteral("archive_files_to_server.png"));
  w->LokalTre()->setCurrentIndex(fileIndex);
  w->LokalTre()->scrollTo(fileIndex);
  tree->setCurrentItem(child(tree, a, QString::number(dokNr)));
  QApplication::processEvents();
  w->layout()->activate();
  QApplication::processEvents();
  EXPECT_TRUE(main->grab().save(png));
  EXPECT_TRUE(cutTexts(w).isEmpty()) << cutTexts(w).join('\n').toStdString();
}

// A scan whose second page claims 100,000 x 100,000 pixels, dragged onto a folder: refused with why
// before anything is decoded, nothing of it on the server or left on this machine, and the window
// sends the next scan as ever.
TEST_F(FilerTilServerTest, AScanClaimingAHugePageIsRefusedAndTheWindowGoesOn) {
  const QString tmp = dir.filePath(QStringLiteral("tmp"));
  QDir().mkpath(tmp);
  const ScopedEnvironment tmpdir("TMPDIR", tmp.toLocal8Bit());
  TfrmFilerTilServer* w = ShowFilerTilServer(demo->services, nullptr, arkiv);
  auto* drive = w->findChild<QComboBox*>(QStringLiteral("cbDrive"));
  ASSERT_NE(drive, nullptr);
  drive->setCurrentIndex(1);
  const int dokNr = base + 32;
  const QString scan = dir.filePath(QStringLiteral("%1.tif").arg(dokNr));
  writeScan(scan,
            {{PageKind::Grey, 120, 170}, {PageKind::ManyColours, 100000, 100000, true}, {PageKind::OneBit, 120, 170}});
  TLokalFilModell* model = w->Lokal()->Model();
  const QModelIndex fileIndex = model->index(scan);
  ASSERT_TRUE(fileIndex.isValid());
  TMappeTreWidget* tree = w->MappeTre();
  QTreeWidgetItem* a = path(tree, project(base + 1));
  ASSERT_NE(a, nullptr);

  questions.expect(QStringLiteral("%1 er helt \"nytt\"").arg(dokNr), QMessageBox::Yes);
  EXPECT_TRUE(drop(tree, model->mimeData({fileIndex}), a));
  ASSERT_TRUE(waitUntil([&] { return !w->Sender(); }, 120000));
  ASSERT_EQ(questions.asked.size(), 1);
  EXPECT_TRUE(questions.asked[0].contains(QStringLiteral("er helt \"nytt\""))) << questions.asked[0].toStdString();
  ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
  EXPECT_TRUE(told[0].contains(QStringLiteral("Side 2 i %1.tif er for stor til å tas imot: den oppgir 100000 x "
                                              "100000 bildepunkter")
                                   .arg(dokNr)))
      << told[0].toStdString();
  EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
  // Nothing written: no document, no page, no media file, no split page left here.
  EXPECT_EQ(value(QStringLiteral("select count(*) from dokarkiv.fysisk_dokument where doknr = %1").arg(dokNr)),
            QStringLiteral("0"));
  EXPECT_EQ(value(QStringLiteral("select count(*) from dokarkiv.dokument_side where doknr = %1").arg(dokNr)),
            QStringLiteral("0"));
  EXPECT_EQ(pageFiles(dokNr), 0);
  EXPECT_TRUE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
      << QDir(tmp).entryList().join(',').toStdString();
  EXPECT_FALSE(names(a).contains(QString::number(dokNr)));

  // The window goes on: the scan as it should have been is sent into the same folder.
  told.clear();
  writeScan(scan, mixedPages(3, 120, 170));
  questions.expect(QStringLiteral("%1 er helt \"nytt\"").arg(dokNr), QMessageBox::Yes);
  EXPECT_TRUE(drop(tree, model->mimeData({model->index(scan)}), a));
  ASSERT_TRUE(waitUntil([&] { return !w->Sender(); }, 120000));
  EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
  EXPECT_EQ(folderOf(dokNr), QString::number(base + 1));
  EXPECT_EQ(pageFiles(dokNr), 3);
  EXPECT_TRUE(names(a).contains(QString::number(dokNr)));
}

TEST_F(FilerTilServerTest, TheArchiveThatRecordsFileNamesNumbersTheDocumentFromItsSequence) {
  TToparkArkiv marvek{arkiv.tabellId, QStringLiteral("OXA_MARVEK_ARKIV")};
  TfrmFilerTilServer* w = ShowFilerTilServer(demo->services, nullptr, marvek);
  const QString scan = dir.filePath(QStringLiteral("skanning.tif"));
  writeScan(scan, mixedPages(2, 100, 140));
  auto* drive = w->findChild<QComboBox*>(QStringLiteral("cbDrive"));
  drive->setCurrentIndex(1);
  const QModelIndex fileIndex = w->Lokal()->Model()->index(scan);
  ASSERT_TRUE(fileIndex.isValid());
  QTreeWidgetItem* a = path(w->MappeTre(), project(base + 1));
  // Numbered from the sequence, the document is always new.
  questions.expect(QStringLiteral("er helt \"nytt\""), QMessageBox::Yes);
  EXPECT_TRUE(drop(w->MappeTre(), w->Lokal()->Model()->mimeData({fileIndex}), a));
  ASSERT_TRUE(waitUntil([&] { return !w->Sender(); }, 120000));
  const QString dokNr = value(
      QStringLiteral("select doknr from dokarkiv.fysisk_dokument where id_mappe = %1").arg(base + 1));
  ASSERT_FALSE(dokNr.isEmpty()) << reported.join('\n').toStdString() << told.join('\n').toStdString();
  EXPECT_EQ(value(QStringLiteral("select dokfilnavn from dokarkiv.fysisk_dokument where doknr = %1").arg(dokNr)),
            QStringLiteral("skanning.tif"));
  EXPECT_EQ(pageFiles(dokNr.toInt()), 2);
  removeDocuments(dokNr.toInt(), dokNr.toInt());

  // When the name cannot be recorded, the document and its pages go with it: one transaction.
  const QString refused = QStringLiteral("avvist-%1.tif").arg(base);
  refusals.add(QStringLiteral("fysisk_dokument"), QStringLiteral("update"),
               QStringLiteral("new.dokfilnavn = '%1'").arg(refused), QStringLiteral("Filnavnet er avvist"));
  const QString scan2 = dir.filePath(refused);
  writeScan(scan2, mixedPages(2, 100, 140));
  const QModelIndex index2 = w->Lokal()->Model()->index(scan2);
  ASSERT_TRUE(index2.isValid());
  questions.expect(QStringLiteral("er helt \"nytt\""), QMessageBox::Yes);
  EXPECT_TRUE(drop(w->MappeTre(), w->Lokal()->Model()->mimeData({index2}), a));
  ASSERT_TRUE(waitUntil([&] { return !w->Sender(); }, 120000));
  refusals.dropAll();
  EXPECT_EQ(value(QStringLiteral("select count(*) from dokarkiv.fysisk_dokument where id_mappe = %1").arg(base + 1)),
            QStringLiteral("0"));
  EXPECT_EQ(value(QStringLiteral(
                      "select count(*) from oxa_felles.media_fil f where f.mediakort_tabell_id = %1 "
                      "and not exists (select 1 from dokarkiv.fysisk_dokument d where d.doknr = f.mediakort_id)")
                      .arg(arkiv.tabellId)),
            QStringLiteral("0"));
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains(QStringLiteral("Filnavnet er avvist"))) << told[0].toStdString();
}

TEST_F(FilerTilServerTest, TheMultipleWindowReplacesPagesAndKeepsWhatFails) {
  const QString tmp = dir.filePath(QStringLiteral("tmp"));
  QDir().mkpath(tmp);
  const ScopedEnvironment tmpdir("TMPDIR", tmp.toLocal8Bit());
  // Five documents with one old page each, four in folder A and one in B; a sixth file has no
  // document and a seventh no number.
  for (int i = 0; i < 5; ++i) document(base + 40 + i, i == 4 ? base + 2 : base + 1, 1);
  QDir().mkpath(dir.filePath(QStringLiteral("skann/under")));
  QStringList files;
  for (int i = 0; i < 5; ++i) {
    files << dir.filePath(QStringLiteral("skann/%1%2.tif").arg(i == 2 ? "under/" : "").arg(base + 40 + i));
    writeScan(files.last(), mixedPages(2, 90, 120));
  }
  writeScan(dir.filePath(QStringLiteral("skann/%1.tif").arg(base + 60)), mixedPages(1, 90, 120));
  writeScan(dir.filePath(QStringLiteral("skann/abc.tif")), mixedPages(1, 90, 120));
  // The server refuses the pages of one document.
  refusals.add(QStringLiteral("dokument_side"), QStringLiteral("insert"),
               QStringLiteral("new.doknr = %1").arg(base + 42),
               QStringLiteral("Tjeneren nekter side for %1").arg(base + 42));

  TfrmMultipleFilerTilServer dialog(demo->services, arkiv);
  dialog.resize(1000, 760);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* drive = dialog.findChild<QComboBox*>(QStringLiteral("cbDrive"));
  drive->setCurrentIndex(1);
  // The folder is marked: every file below it is sorted.
  const QModelIndex folder = dialog.Lokal()->Model()->index(dir.filePath(QStringLiteral("skann")));
  dialog.LokalTre()->setCurrentIndex(folder);
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnMarker")), Qt::LeftButton);
  EXPECT_EQ(dialog.Overfores()->count(), 5);
  EXPECT_EQ(dialog.IkkeOverfores()->count(), 2);
  auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("tabLister"));
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Filer som skal overføres (5)"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Filer som ikke kan overføres (2)"));
  // Marked again: nothing twice.
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnMarker")), Qt::LeftButton);
  EXPECT_EQ(dialog.Overfores()->count(), 5);

  auto* send = dialog.findChild<QPushButton*>(QStringLiteral("btnOverfor"));
  EXPECT_FALSE(send->isEnabled());
  QTreeWidgetItem* a = path(dialog.MappeTre(), project(base + 1));
  dialog.MappeTre()->setCurrentItem(a);
  EXPECT_TRUE(send->isEnabled());
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lblMappe"))->text(),
            QStringLiteral("Mappe: Prosjektmapper\\Test A %1").arg(base + 1));

  // The document in another folder is named before anything is sent; "No" sends nothing.
  questions.expect(QStringLiteral("%1: Testmappe B %2").arg(base + 44).arg(base + 2), QMessageBox::No);
  QTest::mouseClick(send, Qt::LeftButton);
  ASSERT_EQ(questions.asked.size(), 1);
  EXPECT_TRUE(questions.asked[0].contains(QStringLiteral("%1: Testmappe B %2").arg(base + 44).arg(base + 2)))
      << questions.asked[0].toStdString();
  EXPECT_FALSE(questions.asked[0].contains(QString::number(base + 40)));
  EXPECT_EQ(pageFiles(base + 40), 1);
  EXPECT_EQ(dialog.Overfores()->count(), 5);

  const QString screenshot = QDir(artifactDir()).filePath(QStringLiteral("archive_multiple_files_to_server.png"));
  EXPECT_TRUE(dialog.grab().save(screenshot));

  questions.expect(QStringLiteral("%1: Testmappe B %2").arg(base + 44).arg(base + 2), QMessageBox::Yes);
  QTest::mouseClick(send, Qt::LeftButton);
  // The files go one job after another while the window stays live.
  EXPECT_TRUE(dialog.Overforer());
  ASSERT_TRUE(waitUntil([&] { return !dialog.Overforer(); }, 120000));
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lblFil"))->text(), QStringLiteral("4 av 5 filer er overført."));
  // Four replaced, each where it lies; the refused one keeps its old page and stays, marked.
  for (int i : {0, 1, 3, 4}) {
    EXPECT_EQ(pageFiles(base + 40 + i), 2) << i;
    EXPECT_EQ(
        value(
            QStringLiteral(
                "select string_agg(sidenummer::text, ',' order by sidenummer) from dokarkiv.dokument_side where doknr = %1")
                .arg(base + 40 + i)),
        QStringLiteral("1,2"));
  }
  EXPECT_EQ(folderOf(base + 44), QString::number(base + 2));
  EXPECT_EQ(pageFiles(base + 42), 1);
  ASSERT_EQ(dialog.Overfores()->count(), 1);
  QListWidgetItem* failed = dialog.Overfores()->item(0);
  EXPECT_EQ(failed->text(), files[2]);
  EXPECT_TRUE(failed->toolTip().contains(QStringLiteral("Tjeneren nekter side for %1").arg(base + 42)))
      << failed->toolTip().toStdString();
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Filer som skal overføres (1)"));
  EXPECT_EQ(dialog.IkkeOverfores()->count(), 2);
  // No split page is left on this machine, whatever the outcome.
  EXPECT_TRUE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
      << QDir(tmp).entryList().join(',').toStdString();
  EXPECT_TRUE(send->isEnabled());
  EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
  // "Nullstill" empties both lists.
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnNullstill")), Qt::LeftButton);
  EXPECT_EQ(dialog.Overfores()->count() + dialog.IkkeOverfores()->count(), 0);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Filer som skal overføres"));
  refusals.dropAll();
}

// "Stopp" while a file is sent: that file is finished, no other is begun, and the window says how
// many were sent. The files not sent stay in the list, their documents as they were.
TEST_F(FilerTilServerTest, StopInTheMultipleWindowStopsAfterTheCurrentFile) {
  QDir().mkpath(dir.filePath(QStringLiteral("stopp")));
  for (int i = 0; i < 3; ++i) {
    document(base + 50 + i, base + 1, 1);
    writeScan(dir.filePath(QStringLiteral("stopp/%1.tif").arg(base + 50 + i)), mixedPages(2, 60, 80));
  }
  // Another user holds the first document's pages: its file waits while the user presses "Stopp".
  auto holder = newSession();
  holder->executeRaw("begin");
  holder->executeRaw(
      QStringLiteral("select 1 from dokarkiv.dokument_side where doknr = %1 for update").arg(base + 50).toUtf8());

  TfrmMultipleFilerTilServer dialog(demo->services, arkiv);
  dialog.resize(1000, 760);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.findChild<QComboBox*>(QStringLiteral("cbDrive"))->setCurrentIndex(1);
  dialog.LokalTre()->setCurrentIndex(dialog.Lokal()->Model()->index(dir.filePath(QStringLiteral("stopp"))));
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnMarker")), Qt::LeftButton);
  ASSERT_EQ(dialog.Overfores()->count(), 3);
  dialog.MappeTre()->setCurrentItem(path(dialog.MappeTre(), project(base + 1)));
  auto* stop = dialog.findChild<QPushButton*>(QStringLiteral("btnStopp"));
  EXPECT_FALSE(stop->isEnabled()) << "nothing to stop before the transfer";
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnOverfor")), Qt::LeftButton);
  ASSERT_TRUE(dialog.Overforer());
  ASSERT_TRUE(waitUntilLockWaiting(QStringLiteral("%1 = any(pg_blocking_pids(pid))").arg(holder->sessionId())));
  ASSERT_TRUE(stop->isEnabled());
  QTest::mouseClick(stop, Qt::LeftButton);
  auto* label = dialog.findChild<QLabel*>(QStringLiteral("lblFil"));
  EXPECT_EQ(label->text(), QStringLiteral("Stopper etter %1.tif ...").arg(base + 50));
  EXPECT_FALSE(stop->isEnabled());
  holder->executeRaw("commit");

  ASSERT_TRUE(waitUntil([&] { return !dialog.Overforer(); }, 120000)) << reported.join('\n').toStdString();
  EXPECT_EQ(label->text(), QStringLiteral("Stoppet: 1 av 3 filer er overført."));
  EXPECT_EQ(pageFiles(base + 50), 2);
  EXPECT_EQ(pageFiles(base + 51), 1);
  EXPECT_EQ(pageFiles(base + 52), 1);
  ASSERT_EQ(dialog.Overfores()->count(), 2);
  EXPECT_EQ(dialog.Overfores()->item(0)->text(), dir.filePath(QStringLiteral("stopp/%1.tif").arg(base + 51)));
  EXPECT_TRUE(dialog.Overfores()->item(0)->toolTip().isEmpty()) << "a file not begun is no failure";
  EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("btnOverfor"))->isEnabled());
  EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

TEST_F(FilerTilServerTest, ADatabaseErrorWhileSortingIsShownAsOne) {
  document(base + 70, base + 1, 0);
  writeScan(dir.filePath(QStringLiteral("%1.tif").arg(base + 70)), mixedPages(1, 60, 80));
  TfrmMultipleFilerTilServer dialog(demo->services, arkiv);
  dialog.show();
  ASSERT_TRUE(terminateBackend(demo->session->sessionId()));
  EXPECT_THROW(dialog.Marker({dir.filePath(QStringLiteral("%1.tif").arg(base + 70))}), std::exception);
  EXPECT_EQ(dialog.Overfores()->count(), 0);
  EXPECT_EQ(dialog.IkkeOverfores()->count(), 0);
}

TEST_F(FilerTilServerTest, ACopyWhoseFormatCannotBeReadIsShownWithTheError) {
  document(base + 80, base + 1, 0);
  adminExec(
      QStringLiteral(
          "with f as (insert into oxa_felles.media_fil (mediakort_tabell_id, mediakort_id, format_id, bilde) "
          "values (%1, %2, 1, row(null, 'image/tiff', 4242, %3, 0, 'TIFF', '', '')::compat.ordimage) returning mediafil_id) "
          "insert into dokarkiv.dokument_side (mediafil_id, doknr, sidenummer) select mediafil_id, %2, 1 from f")
          .arg(arkiv.tabellId)
          .arg(base + 80)
          .arg(base));
  // The server cannot read this copy's format (the archive's schema comes first on the path).
  adminExec(
      QStringLiteral(
          "create or replace function dokarkiv.getmimetype(p compat.ordimage) returns varchar language plpgsql as "
          "$$ begin if p.width = 4242 and p.height = %1 then raise exception 'Formatet kan ikke leses'; end if; "
          "return compat.getmimetype(p); end $$; grant execute on function dokarkiv.getmimetype(compat.ordimage) to public")
          .arg(base));
  Tree t(demo->services, arkiv);
  QTreeWidgetItem* a = path(&t.widget, project(base + 1));
  expand(&t.widget, a);
  QTreeWidgetItem* doc = child(&t.widget, a, QString::number(base + 80));
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->childCount(), 1);
  expand(&t.widget, doc->child(0));
  adminExec(QStringLiteral("drop function dokarkiv.getmimetype(compat.ordimage)"));
  // The copy is there, without its format, and the user is told why.
  const QString id = value(
      QStringLiteral("select mediafil_id from dokarkiv.dokument_side where doknr = %1").arg(base + 80));
  ASSERT_EQ(doc->child(0)->childCount(), 1);
  EXPECT_EQ(doc->child(0)->child(0)->text(0), QStringLiteral("Mediaobjekt: %1").arg(id));
  ASSERT_EQ(reported.size(), 1);
  EXPECT_TRUE(reported[0].contains(QStringLiteral("Formatet kan ikke leses"))) << reported[0].toStdString();
}

namespace {

// Each file that cannot be sent is listed with why: a name that is no document number (a sign, a
// zero, a letter) or a document the archive does not have. The window stays usable: the file that
// can be sent is sent.
TEST_F(FilerTilServerTest, EachFileThatCannotBeSentSaysWhy) {
  document(base + 90, base + 1, 1);
  const QString folder = dir.filePath(QStringLiteral("grunner"));
  QDir().mkpath(folder);
  const QStringList names = {QStringLiteral("-5"), QStringLiteral("0"), QStringLiteral("12a"),
                             QString::number(base + 91), QString::number(base + 90)};
  for (const QString& name : names)
    writeScan(QDir(folder).filePath(name + QStringLiteral(".tif")), mixedPages(1, 40, 50));
  TfrmMultipleFilerTilServer dialog(demo->services, arkiv);
  dialog.resize(1000, 760);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.findChild<QComboBox*>(QStringLiteral("cbDrive"))->setCurrentIndex(1);
  dialog.LokalTre()->setCurrentIndex(dialog.Lokal()->Model()->index(folder));
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnMarker")), Qt::LeftButton);
  ASSERT_EQ(dialog.Overfores()->count(), 1);
  EXPECT_EQ(dialog.Overfores()->item(0)->text(), QDir(folder).filePath(QString::number(base + 90) + ".tif"));
  struct Why {
    QString name;
    QString reason;
  };
  const std::vector<Why> cases = {
      {QStringLiteral("-5"), QStringLiteral("Forventet å finne dokumentnummer i filnavn, men fant: -5")},
      {QStringLiteral("0"), QStringLiteral("Forventet å finne dokumentnummer i filnavn, men fant: 0")},
      {QStringLiteral("12a"), QStringLiteral("Forventet å finne dokumentnummer i filnavn, men fant: 12a")},
      {QString::number(base + 91),
       QStringLiteral("Dokument %1 finnes ikke i arkivet; et nytt dokument sendes med «Filer til server».")
           .arg(base + 91)},
  };
  ASSERT_EQ(dialog.IkkeOverfores()->count(), int(cases.size()));
  for (const Why& c : cases) {
    const QString path = QDir(folder).filePath(c.name + QStringLiteral(".tif"));
    int row = -1;
    for (int i = 0; i < dialog.IkkeOverfores()->count(); ++i)
      if (dialog.IkkeOverfores()->item(i)->text().startsWith(path + QStringLiteral("  –  "))) row = i;
    ASSERT_GE(row, 0) << c.name.toStdString();
    EXPECT_EQ(dialog.IkkeOverfores()->item(row)->text(), path + QStringLiteral("  –  ") + c.reason);
    EXPECT_EQ(dialog.Grunn(row), c.reason);
  }
  EXPECT_EQ(dialog.findChild<QTabWidget*>(QStringLiteral("tabLister"))->tabText(1),
            QStringLiteral("Filer som ikke kan overføres (4)"));
  const QString screenshot = QDir(artifactDir()).filePath(QStringLiteral("archive_files_that_cannot_be_sent.png"));
  dialog.findChild<QTabWidget*>(QStringLiteral("tabLister"))->setCurrentIndex(1);
  EXPECT_TRUE(dialog.grab().save(screenshot));
  // Marked again: each once.
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnMarker")), Qt::LeftButton);
  EXPECT_EQ(dialog.IkkeOverfores()->count(), int(cases.size()));
  // The file that can be sent is sent.
  QTreeWidgetItem* a = path(dialog.MappeTre(), project(base + 1));
  dialog.MappeTre()->setCurrentItem(a);
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnOverfor")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !dialog.Overforer(); }, 120000));
  EXPECT_EQ(dialog.Overfores()->count(), 0) << reported.join('\n').toStdString();
  EXPECT_EQ(pageFiles(base + 90), 1);
  EXPECT_EQ(value(
                QStringLiteral("select count(*) from dokarkiv.dokument_side where doknr = %1 and frimerke is not null")
                    .arg(base + 90)),
            QStringLiteral("1"));
}

// The local tree names folders and files as "Folder" and "File"; a place that cannot be read is
// named in the box "Error", and the window stays usable.
TEST_F(FilerTilServerTest, TheLocalTreeNamesItsEntriesAndTellsOfAPlaceItCannotRead) {
  TfrmFilerTilServer* w = ShowFilerTilServer(demo->services, nullptr, arkiv);
  const QString scan = dir.filePath(QStringLiteral("%1.tif").arg(base + 95));
  writeScan(scan, mixedPages(1, 40, 50));
  auto* drive = w->findChild<QComboBox*>(QStringLiteral("cbDrive"));
  drive->setCurrentIndex(1);
  TLokalFilModell* model = w->Lokal()->Model();
  const QModelIndex file = model->index(scan);
  EXPECT_EQ(model->data(file.siblingAtColumn(2), Qt::DisplayRole).toString(), QStringLiteral("File"));
  EXPECT_EQ(model->data(model->index(dir.path()).siblingAtColumn(2), Qt::DisplayRole).toString(),
            QStringLiteral("Folder"));
  const QString gone = dir.filePath(QStringLiteral("frakoblet"));
  drive->addItem(gone);
  questions.asked.clear();
  drive->setCurrentIndex(drive->count() - 1);
  ASSERT_EQ(questions.asked.size(), 1);
  EXPECT_EQ(questions.asked[0], gone + QStringLiteral(" - test_is not accessible."));
  drive->setCurrentIndex(1);
  EXPECT_TRUE(model->index(scan).isValid());
  EXPECT_EQ(questions.asked.size(), 1);
}

// The tree the window shows holds the archive's package and the two file-utility packages, each
// bound to the window's session when the window made it and naming a package of the server; the
// archive's package answers on it for a document the user sees in the tree.
TEST_F(FilerTilServerTest, TheTreesPackagesAreBoundToTheWindowsSession) {
  document(base + 11, base + 1, 2);
  TfrmFilerTilServer* w = ShowFilerTilServer(demo->services, nullptr, arkiv);
  TMappeTreWidget* tree = w->MappeTre();
  QTreeWidgetItem* folder = path(tree, project(base + 1));
  ASSERT_NE(folder, nullptr);
  expand(tree, folder);
  QTreeWidgetItem* doc = child(tree, folder, QString::number(base + 11));
  ASSERT_NE(doc, nullptr);
  TMappeTre_NodeKontroller_Felles& felles = MustKontrollerFor(doc)->Felles();
  struct Case {
    const TPackageWrapper* pakke;
    const char* name;
  };
  for (const Case& c :
       {Case{&felles.GetBfileUtilities(), "BFILE_UTILITIES"},
        Case{&felles.GetMediaFileUtilities(), "MEDIA_FILE_UTILITIES"}, Case{&felles.GetTopark(), "TOPARK"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.pakke->PackageName(), QString::fromLatin1(c.name));
    EXPECT_EQ(c.pakke->Session(), demo->session.get());
  }
  EXPECT_EQ(value(QStringLiteral("select string_agg(nspname, ',' order by nspname) from pg_namespace "
                                 "where nspname in ('bfile_utilities', 'media_file_utilities')")),
            QStringLiteral("bfile_utilities,media_file_utilities"));
  EXPECT_EQ(felles.GetTopark().BeregnAntallSider(base + 11).toInt(), 2);
  EXPECT_FALSE(demo->session->inTransaction());
  EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();
}

}  // namespace
