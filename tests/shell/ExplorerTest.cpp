// The explorer's nodes and controllers: lazy loading, weak handles, sorting, operation lists, and
// the change notices as they reach the content viewers and their navigators.
#include "Exception.h"
#include "OXA_Explorer_Imp.h"

#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

using namespace oxa;

namespace {

// One log for all viewers, so the order in which different viewers are told can be checked. It
// outlives each test, and a test must clear it before it compares.
QStringList& events() {
  static QStringList log;
  return log;
}

// A content viewer as the controllers see it: it follows its directory's content controller and
// writes what it is told into the log under its name.
class LogViewer : public QObject, public IOxaDirectoryContentViewer {
 public:
  explicit LogViewer(const QString& name) { setObjectName(name); }
  // The content controller may be shared with other viewers and live on, so it must not be left
  // with a viewer that is gone.
  ~LogViewer() override {
    if (m_controller) m_controller->DetachViewer(this);
  }
  void Refresh() override { log(QStringLiteral("refresh")); }
  void SetContentController(IOxaDirectoryContentControllerPtr controller) override {
    // Setting the same controller again must not detach and attach the viewer, which could change
    // its place in the order of notices.
    if (m_controller == controller) return;
    if (m_controller) m_controller->DetachViewer(this);
    // Stored before attaching, so that GetDirectory already answers with the new directory if
    // attaching calls back.
    m_controller = std::move(controller);
    if (m_controller) m_controller->AttachViewer(this);
  }
  void SetDirectoryController(TOxaDirectoryController* controller) override {
    log(controller ? QStringLiteral("directory controller") : QStringLiteral("no directory controller"));
  }
  IOxaDirectoryContentControllerPtr GetContentController() override { return m_controller; }
  // Null both without a controller and when the controller has outlived its directory.
  TOxaDirectoryObject* GetDirectory() override { return m_controller ? m_controller->GetDirectory() : nullptr; }
  void SetDirectory(TOxaDirectoryObject* directory) override {
    // Logged before the switch, so "show" comes ahead of anything that attaching to the new
    // controller brings about.
    log(QStringLiteral("show ") + (directory ? directory->GetName() : QStringLiteral("-")));
    SetContentController(directory ? directory->GetContentController() : nullptr);
  }
  void ObjectChanged(TOxaDirectoryContentObject* node) override { log(QStringLiteral("changed ") + node->GetName()); }
  void ObjectAdded(TOxaDirectoryContentObject* node) override {
    log(QStringLiteral("added ") + node->GetName());
    // Runs after the entry is written, so the log keeps the name the node had when this viewer was
    // told, even if the hook renames it.
    if (onAdded) onAdded(node);
  }
  void ObjectRemoved(TOxaDirectoryContentObject* node) override { log(QStringLiteral("removed ") + node->GetName()); }
  void DirectoryChanged(TOxaDirectoryContentObject* node, TOxaDirectoryChange kind) override {
    // The kind is written as its number: the tests expect 0 for a rename and 2 for a deletion.
    log(QStringLiteral("navigators %1 %2").arg(node->GetName()).arg(int(kind)));
  }
  std::function<void(TOxaDirectoryContentObject*)> onAdded;

 private:
  void log(const QString& text) { events() << objectName() + QStringLiteral(": ") + text; }
  IOxaDirectoryContentControllerPtr m_controller;
};

// The name is set before the parent, so the notice of the addition carries it and naming causes no
// notice of its own. With a parent the node is freed along with it; without one the caller must
// delete it.
TOxaDirectoryContentObject* content(const QString& name, TOxaDirectoryObject* parent = nullptr) {
  auto* node = new TOxaDirectoryContentObject;
  node->SetName(name);
  node->SetParent(parent);
  return node;
}

TOxaDirectoryObject* directory(const QString& name, TOxaDirectoryObject* parent = nullptr) {
  auto* node = new TOxaDirectoryObject;
  node->SetName(name);
  node->SetParent(parent);
  return node;
}

// A directory whose loaders count their calls and make the children they are given.
class LoadingDirectory : public TOxaDirectoryObject {
 public:
  QStringList contents, subDirectories;
  // What both loaders return. False leaves the children counted as not loaded, so the next count
  // asks again.
  bool answer = true;
  int contentLoads = 0, subDirectoryLoads = 0;
  bool LoadContents() override {
    ++contentLoads;
    // Each call makes new nodes, so a second load would double the children. The counters show
    // that this does not happen.
    for (const auto& name : contents) content(name, this);
    return answer;
  }
  bool LoadSubDirectories() override {
    ++subDirectoryLoads;
    for (const auto& name : subDirectories) directory(name, this);
    return answer;
  }
};

TEST(ExplorerTest, DirectoriesLoadTheirChildrenWhenFirstCounted) {
  LoadingDirectory dir;
  dir.contents = {"a", "b"};
  dir.subDirectories = {"x"};
  EXPECT_EQ(dir.contentLoads + dir.subDirectoryLoads, 0) << "nothing is loaded ahead";
  EXPECT_EQ(dir.ContentCount(), 2);
  EXPECT_EQ(dir.ContentCount(), 2);
  EXPECT_EQ(dir.contentLoads, 1);
  // Contents and subdirectories are loaded separately: counting the one does not load the other.
  EXPECT_EQ(dir.subDirectoryLoads, 0);
  EXPECT_EQ(dir.SubDirectoryCount(), 1);
  EXPECT_EQ(dir.SubDirectory(0)->GetPath(), QString("/x")) << "the unnamed root gives an empty name";
  dir.EnsureContents();
  EXPECT_EQ(dir.contentLoads, 1);

  // A loader that never sets its flag is asked on every count.
  LoadingDirectory again;
  // No names are given to this directory, so the repeated loads add no children.
  again.answer = false;
  again.ContentCount();
  again.ContentCount();
  EXPECT_EQ(again.contentLoads, 2);

  // Children attached before the first load are freed by EnsureSubDirectories.
  LoadingDirectory early;
  early.subDirectories = {"loaded"};
  // Handles are kept because the nodes themselves are about to be freed. With two of them, a loop
  // that skips a node as the list shrinks would be noticed.
  auto before1 = directory("early1", &early)->GetInterface();
  auto before2 = directory("early2", &early)->GetInterface();
  early.EnsureSubDirectories();
  EXPECT_EQ(before1->FindObject(), nullptr);
  EXPECT_EQ(before2->FindObject(), nullptr);
  ASSERT_EQ(early.SubDirectoryCount(), 1);
  EXPECT_EQ(early.SubDirectory(0)->GetName(), QString("loaded"));
}

TEST(ExplorerTest, AHandleOutlivesItsNodeSafely) {
  auto* root = directory("rot");
  auto* leaf = content("blad", root);
  auto handle = leaf->GetInterface();
  EXPECT_EQ(handle->GetObject(), leaf);
  EXPECT_EQ(leaf->GetPath(), QString("rot/blad"));
  delete root;  // frees its children
  // FindObject answers null for a node that is gone, while GetObject raises. Callers choose by
  // whether a missing node is an error to them.
  EXPECT_EQ(handle->FindObject(), nullptr);
  try {
    handle->GetObject();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), OxaObjectGoneText);
  }
  // Declared outside the block so that the handle lives longer than the controller on the stack.
  std::shared_ptr<IOxaDirectoryController> controllerHandle;
  {
    TOxaDirectoryController controller;
    controllerHandle = controller.GetInterface();
    EXPECT_EQ(controllerHandle->GetController(), &controller);
  }
  EXPECT_THROW(controllerHandle->GetController(), Exception);
}

TEST(ExplorerTest, AMenuEntryOfANodeThatWentRaisesInsteadOfReachingIt) {
  auto* root = directory("rot");
  auto* leaf = content("blad", root);
  QMenu menu;
  auto* entry = new TOxaDirectoryContentObjectMenuItem(QStringLiteral("blad"), &menu);
  menu.addAction(entry);
  entry->SetContentObject(leaf);
  // The node is looked up when the entry is triggered. After the root is deleted the test calls
  // GetContentObject directly, since an exception must not pass through a Qt signal.
  QObject::connect(entry, &QAction::triggered, [&] { events() << entry->GetContentObject()->GetPath(); });
  events().clear();
  entry->trigger();
  EXPECT_EQ(events(), QStringList{"rot/blad"});
  delete root;
  try {
    entry->GetContentObject();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), OxaObjectGoneText);
  }
  // An entry with no node raises as well, so GetContentObject never answers null here.
  entry->SetContentObject(nullptr);
  EXPECT_THROW(entry->GetContentObject(), Exception);
}

TEST(ExplorerTest, SortingByNameAndColumns) {
  TOxaDirectoryContentObject a, b;
  a.SetName("Alfa");
  b.SetName("alfa");
  // Column 0 is the name and column 1 the first of the values. In the case of "B" and "a" the
  // expected 1 shows that values are compared without regard to case, as "B" would otherwise sort
  // first. Descending turns the sign, also for a missing value.
  const struct {
    QStringList aValues, bValues;
    int column;
    bool ascending;
    int expected;
  } cases[] = {
      {{}, {}, 0, true, 0},       // names differing only in case are equal
      {{}, {}, 3, true, 0},       // a column neither has
      {{"x"}, {}, 1, true, 1},    // a value sorts after none
      {{"x"}, {}, 1, false, -1},  // and before it descending
      {{}, {"x"}, 1, true, -1},  {{"B"}, {"a"}, 1, true, 1}, {{"b"}, {"A"}, 1, false, -1},
  };
  for (const auto& c : cases) {
    a.GetValues() = c.aValues;
    b.GetValues() = c.bValues;
    EXPECT_EQ(a.Compare(&b, c.column, c.ascending), c.expected);
    EXPECT_EQ(b.CompareReverse(&a, c.column, c.ascending), -c.expected) << "the other node decides the reverse";
  }
}

TEST(ExplorerTest, OperationListsIntersectAndMoveBetweenOwners) {
  TOxaDirectoryOperations mine, theirs;
  mine.Add(OxaDirectoryOperationOpen, "Åpne")->Default = true;
  mine.Add(OxaDirectoryOperationDelete, "Slett");
  mine.Add(OxaDirectoryOperationProperties, "Egenskaper");
  mine.Add(OxaDirectoryOperationMove, "Flytt")->Default = false;
  theirs.Add(OxaDirectoryOperationOpen, "Åpne");  // not Default here
  theirs.Add(OxaDirectoryOperationDelete, "Slett")->Visible = false;
  theirs.Add(OxaDirectoryOperationMove, "Flytt");
  // An operation stays only if the other list has it too and shows it, so "Egenskaper" (absent
  // there) and "Slett" (hidden there) go. The two left close up to indexes 0 and 1.
  mine.Intersect(theirs);
  ASSERT_EQ(mine.Count(), 2);
  EXPECT_EQ(mine.Items(0)->Name, OxaDirectoryOperationOpen);
  // The default survives only when both lists mark it.
  EXPECT_FALSE(mine.Items(0)->Default);
  EXPECT_EQ(mine.IndexOfName(OxaDirectoryOperationMove), 1);
  // Names are compared with regard to case, and -1 means not found.
  EXPECT_EQ(mine.IndexOfName("oxadirectoryoperationmove"), -1);
  EXPECT_EQ(mine.DefaultIndex(), -1);
  // Given to another list, an operation leaves the first.
  TOxaDirectoryOperation* move = mine.Items(1);
  theirs.Add(move);
  EXPECT_EQ(mine.Count(), 1);
  EXPECT_EQ(move->Owner(), &theirs);
  TOxaDirectoryOperations copy;
  // Assign makes new operations instead of moving them, and copies their flags too: the hidden
  // "Slett" stays hidden in the copy.
  copy.Assign(theirs);
  EXPECT_EQ(copy.Count(), theirs.Count());
  EXPECT_NE(copy.Items(0), theirs.Items(0));
  EXPECT_FALSE(copy.Items(1)->Visible);
}

// The tree is "Datakilder" with "Utvalg" under it and "Mine" under that. Viewer A stays at the
// root and B shows "Utvalg", so a notice about a child of "Utvalg" as content is B's alone.
class ExplorerNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events().clear();
    controller = std::make_unique<TOxaDirectoryController>();
    root = directory("Datakilder");
    lists = directory("Utvalg", root);
    sub = directory("Mine", lists);
    controller->SetRoot(root);
    a = std::make_unique<LogViewer>("A");
    b = std::make_unique<LogViewer>("B");
    controller->AddViewer(a.get());
    controller->AddViewer(b.get());
    b->SetDirectory(lists);
    // The setup itself causes notices, which are dropped so that each test sees only its own.
    events().clear();
  }
  // The viewers go first, while the content controllers they detach from and the directory
  // controller still exist.
  void TearDown() override {
    a.reset();
    b.reset();
    controller.reset();
  }
  std::unique_ptr<TOxaDirectoryController> controller;
  std::unique_ptr<LogViewer> a, b;
  // These own nothing. The tree belongs to the controller from SetRoot on, and the pointers are
  // stale once a new root has replaced it.
  TOxaDirectoryObject* root = nullptr;
  TOxaDirectoryObject* lists = nullptr;
  TOxaDirectoryObject* sub = nullptr;
};

TEST_F(ExplorerNoticeTest, NoticesReachTheViewersOfTheDirectoryAndTheNavigatorsInOrder) {
  auto* list = content("Liste 1", lists);
  list->SetName("Liste 2");
  list->SetImageIndex(4);
  list->SetOverlayIndex(1);
  // Without a parent the node belongs to the test again and must be deleted here. The deletion
  // adds no notice, as there is no directory left to report it.
  list->SetParent(nullptr);
  delete list;
  EXPECT_EQ(events(), (QStringList{"B: added Liste 1", "B: changed Liste 2", "B: changed Liste 2", "B: changed Liste 2",
                                   "B: removed Liste 2"}));
  // A directory's change also reaches every viewer's navigators.
  events().clear();
  sub->SetName("Mine utvalg");
  EXPECT_EQ(events(),
            (QStringList{"B: changed Mine utvalg", "A: navigators Mine utvalg 0", "B: navigators Mine utvalg 0"}));
  // A notice about a node of a directory no viewer shows reaches only the navigators, or no one.
  events().clear();
  content("Dypt", sub);
  EXPECT_TRUE(events().isEmpty());
}

TEST_F(ExplorerNoticeTest, PuttingANodeBackInItsParent) {
  auto* list = content("Liste", lists);
  events().clear();
  // A content node is really taken out and put back, even though the parent is the same.
  list->SetParent(lists);
  EXPECT_EQ(events(), (QStringList{"B: removed Liste", "B: added Liste"}));
  // A directory stays: a removal would move the viewers that show it away.
  events().clear();
  a->SetDirectory(sub);
  events().clear();
  sub->SetParent(lists);
  EXPECT_TRUE(events().isEmpty());
  EXPECT_EQ(a->GetDirectory(), sub);
}

TEST_F(ExplorerNoticeTest, DeletingADirectoryMovesItsViewersToTheParentFirst) {
  // DeleteObject asks the node's Delete first and goes on only if it answers true, so the test can
  // have the deletion refused and then allowed.
  class DeletableDirectory : public TOxaDirectoryObject {
   public:
    bool answer = false;
    bool Delete() override { return answer; }
  };
  auto* doomed = new DeletableDirectory;
  doomed->SetName("Gammal");
  doomed->SetParent(lists);
  auto* inner = directory("Inni", doomed);
  // A shows a directory inside the doomed one, not the doomed one itself. Viewers anywhere below
  // it must be moved, or they would be left showing freed nodes.
  a->SetDirectory(inner);
  auto handle = doomed->GetInterface();
  events().clear();
  controller->DeleteObject(doomed);  // refused: nothing changes
  EXPECT_TRUE(events().isEmpty());
  EXPECT_EQ(handle->FindObject(), doomed);
  doomed->answer = true;
  controller->DeleteObject(doomed);
  EXPECT_EQ(handle->FindObject(), nullptr);
  EXPECT_EQ(a->GetDirectory(), lists);
  // A is moved and refreshed first, while the nodes still exist. From then on it shows "Utvalg"
  // too and gets the removals after B, which was attached there earlier. Viewers must therefore
  // bear being told of the same removal several times.
  EXPECT_EQ(events(), (QStringList{"A: show Utvalg", "A: refresh", "B: removed Gammal", "A: removed Gammal",
                                   "B: removed Gammal", "A: removed Gammal",
                                   // the node's own end reports the removal once more through its parent
                                   "B: removed Gammal", "A: removed Gammal", "A: navigators Gammal 2",
                                   "B: navigators Gammal 2"}));
  // The root is never deleted.
  controller->DeleteObject(root);
  EXPECT_EQ(controller->GetRoot(), root);
}

TEST_F(ExplorerNoticeTest, ANoticeDuringANoticeIsDroppedAndAGoneViewerIsSkipped) {
  // Both viewers now share one content controller, with B ahead of A because it attached first.
  a->SetDirectory(lists);
  events().clear();
  // B renames what it is told about; that notice is lost, the first goes on to A.
  b->onAdded = [](TOxaDirectoryContentObject* node) { node->SetName(node->GetName() + " (omdøypt)"); };
  content("Ny", lists);
  // A reads the name when its turn comes, so it already sees the new one although no "changed"
  // notice was sent.
  EXPECT_EQ(events(), (QStringList{"B: added Ny", "A: added Ny (omdøypt)"}));
  b->onAdded = {};
  // A viewer that has gone is not told anything.
  events().clear();
  // The viewer's destructor detaches it, which leaves A alone on the list.
  b.reset();
  content("Etter", lists);
  EXPECT_EQ(events(), QStringList{"A: added Etter"});
}

TEST_F(ExplorerNoticeTest, ANewRootFreesTheOldTreeAndIsShownEverywhere) {
  // Taken before the old tree is freed, since the pointer in lists cannot be used afterwards.
  auto oldHandle = lists->GetInterface();
  auto* newRoot = directory("Ny rot");
  controller->SetRoot(newRoot);
  EXPECT_EQ(oldHandle->FindObject(), nullptr);
  EXPECT_EQ(a->GetDirectory(), newRoot);
  EXPECT_EQ(b->GetDirectory(), newRoot);
  // A directory has one content controller, which its viewers share.
  EXPECT_EQ(a->GetContentController(), b->GetContentController());
  auto* child = directory("Barn", newRoot);
  // Only a node without a parent can be the root or be given a directory controller. Breaking this
  // is an assertion failure and not an ordinary error.
  EXPECT_THROW(controller->SetRoot(child), EAssertionFailed);
  EXPECT_THROW(child->SetDirectoryController(controller.get()), EAssertionFailed);
}

TEST_F(ExplorerNoticeTest, ViewersAttachOnceRefreshOnNewImagesAndMustBeViewers) {
  auto contentController = a->GetContentController();
  events().clear();
  contentController->AttachViewer(a.get());
  EXPECT_TRUE(events().isEmpty()) << "attached already";
  // Viewers are passed as plain QObject pointers, so whether one has the viewer interface can only
  // be checked at run time.
  QObject notAViewer;
  try {
    contentController->AttachViewer(&notAViewer);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), OxaWrongViewerText);
  }
  EXPECT_THROW(controller->AddViewer(&notAViewer), Exception);
  auto* images = reinterpret_cast<TOxaImageListImages*>(&notAViewer);  // only compared, never used
  contentController->SetSmallImages(images);
  // Setting the same images again is no change, so only one refresh is expected. B shows another
  // directory and is not told.
  contentController->SetSmallImages(images);
  EXPECT_EQ(events(), QStringList{"A: refresh"});
  // Images are inherited from ancestors.
  root->SetLargeImages(images);
  // The search climbs from "Mine" past "Utvalg" to the root, as neither of the first two has
  // images of its own.
  EXPECT_EQ(sub->GetLargeImages(), images);
  // Turning inheritance off stops the search at this node, which has no images itself.
  sub->InheritImages = false;
  EXPECT_EQ(sub->GetLargeImages(), nullptr);
}

TEST_F(ExplorerNoticeTest, AContentControllerOutlivingItsDirectoryReachesNoOne) {
  // The shared pointer keeps the content controller alive when its directory is deleted below. Its
  // link to the directory must then be null and not stale.
  auto controllerOfSub = sub->GetContentController();  // made for a directory no viewer shows
  EXPECT_EQ(controllerOfSub->GetDirectory(), sub);
  delete sub;
  EXPECT_EQ(controllerOfSub->GetDirectory(), nullptr);
  controllerOfSub->SetDirectory(nullptr);
  // Drops the notices that deleting the directory caused, so that only those of the controller's
  // end are compared.
  events().clear();
  // Here the controller goes before its viewers, the reverse of TearDown, so it has to tell each
  // of them that it is gone. The last one added is told first. TearDown then finds this pointer
  // empty.
  controller.reset();
  EXPECT_EQ(events(), (QStringList{"B: no directory controller", "A: no directory controller"}));
}

}  // namespace
