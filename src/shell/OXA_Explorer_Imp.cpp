/*
 * Builds the tree of nodes behind the explorer and keeps viewers in step with it. Directories load
 * their children on demand and own them. A changed node reports to its parent, whose NotifyChange
 * finds the directory controller at the root and passes the change on. The directory controller
 * owns the root and lists the viewers of the whole tree; a content controller serves the viewers
 * that share one shown directory. Handles may outlive their node or controller: they are detached
 * when it goes, and asking them for it then raises an exception.
 */
#include "OXA_Explorer_Imp.h"

#include "Exception.h"

#include <algorithm>

namespace oxa {

// Raises for null as well, since the cast of a null pointer gives null.
IOxaDirectoryContentViewer& MustBeContentViewer(QObject* viewer) {
  auto* face = dynamic_cast<IOxaDirectoryContentViewer*>(viewer);
  if (!face) throw Exception(OxaWrongViewerText);
  return *face;
}

namespace {
// The viewer interface of a viewer that is still there; null for one that has gone.
IOxaDirectoryContentViewer* liveViewer(const QPointer<QObject>& viewer) {
  // A QPointer turns null when its QObject is destroyed. A live object of the wrong class still
  // raises.
  return viewer ? &MustBeContentViewer(viewer.data()) : nullptr;
}
}  // namespace

// ---- Operations ---------------------------------------------------------------------------------

TOxaDirectoryOperation::TOxaDirectoryOperation(const QString& name, const QString& caption)
    : Name(name), Caption(caption) {}

TOxaDirectoryOperation::~TOxaDirectoryOperation() = default;

// The copy has no owner until a list takes it. Classes with data of their own override this,
// otherwise Assign would copy just these base fields.
std::unique_ptr<TOxaDirectoryOperation> TOxaDirectoryOperation::Clone() const {
  auto copy = std::make_unique<TOxaDirectoryOperation>(Name, Caption);
  copy->Enabled = Enabled;
  copy->Visible = Visible;
  copy->Default = Default;
  return copy;
}

TOxaDirectoryOperations::~TOxaDirectoryOperations() { Clear(); }

// Moves the operation out of the list that holds it without deleting it, so that no two lists own
// the same one. The caller must then put it into m_items, which is what Add and Insert do.
void TOxaDirectoryOperations::take(TOxaDirectoryOperation* operation) {
  OXA_ASSERT(operation != nullptr);
  if (TOxaDirectoryOperations* previous = operation->m_owner; previous && previous != this)
    std::erase(previous->m_items, operation);
  else if (previous == this) std::erase(m_items, operation);
  operation->m_owner = this;
}

// An operation already in this list moves to the end instead of appearing twice.
TOxaDirectoryOperation* TOxaDirectoryOperations::Add(TOxaDirectoryOperation* operation) {
  take(operation);
  m_items.push_back(operation);
  return operation;
}

TOxaDirectoryOperation* TOxaDirectoryOperations::Add(const QString& name, const QString& caption) {
  return Add(new TOxaDirectoryOperation(name, caption));
}

TOxaDirectoryOperation* TOxaDirectoryOperations::Insert(int index, TOxaDirectoryOperation* operation) {
  take(operation);
  // Clamped after take, because taking an operation out of this same list shortens it. In [a, b,
  // c], Insert(3, a) first leaves [b, c], so 3 becomes 2 and the result is [b, c, a].
  index = std::clamp(index, 0, Count());
  m_items.insert(m_items.begin() + index, operation);
  return operation;
}

TOxaDirectoryOperation* TOxaDirectoryOperations::Items(int index) const {
  OXA_ASSERT(index >= 0 && index < Count());
  return m_items[static_cast<size_t>(index)];
}

// Deletes the operation only when it was in this list; one owned elsewhere is left alone.
void TOxaDirectoryOperations::Remove(TOxaDirectoryOperation* operation) {
  if (std::erase(m_items, operation) > 0) delete operation;
}

void TOxaDirectoryOperations::Clear() {
  std::vector<TOxaDirectoryOperation*> items;
  // The list is already empty while its operations are being deleted, so it never shows a freed
  // one.
  items.swap(m_items);
  for (auto* operation : items) delete operation;
}

// Exact, case-sensitive match; of several operations with the same name the first one counts.
int TOxaDirectoryOperations::IndexOfName(const QString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (m_items[static_cast<size_t>(i)]->Name == name) return i;
  return -1;
}

TOxaDirectoryOperation* TOxaDirectoryOperations::FindByName(const QString& name) const {
  const int i = IndexOfName(name);
  return i < 0 ? nullptr : m_items[static_cast<size_t>(i)];
}

int TOxaDirectoryOperations::DefaultIndex() const {
  for (int i = 0; i < Count(); ++i)
    if (m_items[static_cast<size_t>(i)]->Default) return i;
  return -1;
}

// Reduces the list to what both lists offer, as for a menu shared by several nodes. An operation
// stays when the other list has a visible one of the same name, and stays default only when it is
// default in both. For example, [open (default), delete] against [open] leaves open, no longer
// default. Enabled and Visible keep the values they have here.
void TOxaDirectoryOperations::Intersect(const TOxaDirectoryOperations& other) {
  // From the back, so that Remove does not shift the entries still to be looked at.
  for (int i = Count() - 1; i >= 0; --i) {
    TOxaDirectoryOperation* operation = m_items[static_cast<size_t>(i)];
    TOxaDirectoryOperation* counterpart = other.FindByName(operation->Name);
    if (counterpart && counterpart->Visible) operation->Default = operation->Default && counterpart->Default;
    else Remove(operation);
  }
}

// Appends clones after the operations already here; a caller that wants a replacement must call
// Clear first.
void TOxaDirectoryOperations::Assign(const TOxaDirectoryOperations& other) {
  for (auto* operation : other.m_items) Add(operation->Clone().release());
}

// ---- Columns ------------------------------------------------------------------------------------

TOxaDirectoryContentColumn& TOxaDirectoryContentColumns::Add(const QString& caption) {
  // Each column is allocated on its own, so the returned reference stays valid when later columns
  // make the vector grow.
  m_items.push_back(std::make_unique<TOxaDirectoryContentColumn>());
  m_items.back()->Caption = caption;
  return *m_items.back();
}

TOxaDirectoryContentColumn& TOxaDirectoryContentColumns::Items(int index) {
  OXA_ASSERT(index >= 0 && index < Count());
  return *m_items[static_cast<size_t>(index)];
}

// ---- Handles ------------------------------------------------------------------------------------

TOxaDirectoryContentObjectImp::TOxaDirectoryContentObjectImp(TOxaDirectoryContentObject* node) : m_node(node) {
  OXA_ASSERT(node != nullptr);
}

// m_node is null once the node has called Detach on its way out.
TOxaDirectoryContentObject* TOxaDirectoryContentObjectImp::GetObject() {
  if (!m_node) throw Exception(OxaObjectGoneText);
  return m_node;
}

// ---- Menu items ---------------------------------------------------------------------------------

void TOxaDirectoryContentObjectMenuItem::SetContentObject(TOxaDirectoryContentObject* node) {
  // Keeps the handle and not the node, so a menu that outlives its node raises on a click instead
  // of using a freed pointer.
  m_handle = node ? node->GetInterface() : nullptr;
}

TOxaDirectoryContentObject* TOxaDirectoryContentObjectMenuItem::GetContentObject() const {
  if (!m_handle) throw Exception(OxaObjectGoneText);
  return m_handle->GetObject();
}

// ---- Nodes --------------------------------------------------------------------------------------

TOxaDirectoryContentObject::TOxaDirectoryContentObject()
    : m_handle(std::make_shared<TOxaDirectoryContentObjectImp>(this)) {}

// For a directory, leaveParent has already run in the derived destructor; this second call then
// finds no parent and reports nothing.
TOxaDirectoryContentObject::~TOxaDirectoryContentObject() {
  m_destroying = true;
  Operations.Clear();
  leaveParent();
}

// Detaches the handle first, so that code reached by the removal notice can no longer get at the
// dying node through it. The parent link is cleared before RemoveChild, and the node is marked as
// destroying so that nobody deletes it a second time.
void TOxaDirectoryContentObject::leaveParent() {
  m_destroying = true;
  if (m_handle) m_handle->Detach();
  if (TOxaDirectoryObject* parent = m_parent) {
    m_parent = nullptr;
    parent->RemoveChild(this, false);
  }
}

IOxaDirectoryContentObjectPtr TOxaDirectoryContentObject::GetInterface() const { return m_handle; }

TOxaDirectoryContentObject* TOxaDirectoryContentObject::parentNode() const { return m_parent; }

QString TOxaDirectoryContentObject::GetName() { return m_name; }
bool TOxaDirectoryContentObject::CanEdit() { return false; }
void TOxaDirectoryContentObject::Rename(const QString& newName) { SetName(newName); }

// Lets the other node do the comparing and turns the sign, so that the answer is again seen from
// this node.
int TOxaDirectoryContentObject::CompareReverse(TOxaDirectoryContentObject* other, int column, bool ascending) {
  return -other->Compare(this, column, ascending);
}

// Column 0 is the name and column n is m_values[n - 1]. Case is ignored and the order follows the
// user's locale. A node without a value for the column sorts before one that has it, and two
// without are equal: for column 2, a node with one value against a node with two gives -1, or 1
// when descending.
int TOxaDirectoryContentObject::Compare(TOxaDirectoryContentObject* other, int column, bool ascending) {
  int result = 0;
  if (column <= 0) {
    result = QString::localeAwareCompare(GetName().toLower(), other->GetName().toLower());
  } else {
    const int i = column - 1;
    const bool mine = i < m_values.size();
    const bool theirs = i < other->m_values.size();
    if (mine && theirs) result = QString::localeAwareCompare(m_values.at(i).toLower(), other->m_values.at(i).toLower());
    else if (mine) result = 1;
    else if (theirs) result = -1;
  }
  // localeAwareCompare promises just the sign, so the result is brought down to -1, 0 or 1.
  result = result < 0 ? -1 : (result > 0 ? 1 : 0);
  return ascending ? result : -result;
}

void TOxaDirectoryContentObject::UpdateOperations() {}
void TOxaDirectoryContentObject::ExecuteOperation(QObject*, TOxaDirectoryOperation*) {}

// Joins the names from the root down with slashes and puts none in front, as in
// "Utvalg/Mine/Liste".
QString TOxaDirectoryContentObject::GetPath() {
  if (!m_parent) return GetName();
  return m_parent->GetPath() + QLatin1Char('/') + GetName();
}

// False means that nothing was deleted, and DeleteObject then leaves the node in the tree.
bool TOxaDirectoryContentObject::Delete() { return false; }
void TOxaDirectoryContentObject::DropObjects(QObject*, TOxaDirectoryOperation*, const TOxaDroppedObjects&) {}
bool TOxaDirectoryContentObject::CanAcceptDrop(QObject*, TShiftState) { return false; }
void TOxaDirectoryContentObject::BuildDropOperations(TOxaDirectoryOperations&, const TOxaDroppedObjects&, TShiftState) {
}

// A node without a parent changes silently. This includes the root, whose own name and image
// changes reach no viewer from here.
void TOxaDirectoryContentObject::notifyParent(TOxaDirectoryChange kind) {
  if (m_parent) m_parent->NotifyChange(this, kind);
}

void TOxaDirectoryContentObject::SetName(const QString& name) {
  m_name = name;
  notifyParent(dcNameChanged);
}

void TOxaDirectoryContentObject::SetImageIndex(int index) {
  m_imageIndex = index;
  notifyParent(dcImageChanged);
}

void TOxaDirectoryContentObject::SetOverlayIndex(int index) {
  m_overlayIndex = index;
  notifyParent(dcImageChanged);
}

// The way to move a node between directories, since AddChild alone does not take it out of its old
// parent's list. With null the node ends up without a parent, and the caller has to free it. A
// node that is not a directory, set to the parent it already has, is removed and added again and
// so moves to the end.
void TOxaDirectoryContentObject::SetParent(TOxaDirectoryObject* directory) {
  // A directory put back where it is stays where it is: a removal notice would move the viewers
  // that show it away to its parent.
  if (directory && directory == m_parent && m_isDirectory) return;
  if (TOxaDirectoryObject* previous = m_parent) previous->RemoveChild(this, false);
  m_parent = directory;
  if (directory) directory->AddChild(this);
}

// A node's own list wins; otherwise the search climbs until a node has one, does not inherit, or
// has no parent. The small and state images follow the same rule.
TOxaImageListImages* TOxaDirectoryContentObject::GetLargeImages() const {
  if (m_largeImages || !InheritImages || !m_parent) return m_largeImages;
  return m_parent->GetLargeImages();
}

TOxaImageListImages* TOxaDirectoryContentObject::GetSmallImages() const {
  if (m_smallImages || !InheritImages || !m_parent) return m_smallImages;
  return m_parent->GetSmallImages();
}

TOxaImageListImages* TOxaDirectoryContentObject::GetStateImages() const {
  if (m_stateImages || !InheritImages || !m_parent) return m_stateImages;
  return m_parent->GetStateImages();
}

// Brings the operations up to date on each call, which reading the Operations field directly does
// not do.
TOxaDirectoryOperations& TOxaDirectoryContentObject::GetOperations() {
  UpdateOperations();
  return Operations;
}

TOxaDirectoryContentObject* TOxaDirectoryContentObject::GetRoot() {
  TOxaDirectoryContentObject* node = this;
  while (node->m_parent) node = node->m_parent;
  return node;
}

// A node counts as within itself. Null gives false, because the loop ends before it could compare
// equal.
bool TOxaDirectoryContentObject::IsWithin(const TOxaDirectoryContentObject* other) const {
  for (const TOxaDirectoryContentObject* node = this; node; node = node->m_parent)
    if (node == other) return true;
  return false;
}

TOxaDirectoryObject::TOxaDirectoryObject()
    : m_contentControllerClass([] { return std::make_shared<TOxaDirectoryContentController>(); }) {
  // This flag decides which child list a node goes into, and the casts to TOxaDirectoryObject rely
  // on it.
  m_isDirectory = true;
}

// leaveParent must run here and not just in the base destructor: the removal notice casts the node
// to TOxaDirectoryObject, which it no longer is once this destructor has finished.
TOxaDirectoryObject::~TOxaDirectoryObject() {
  markDestroying();
  freeList(m_subDirectories);
  freeList(m_contents);
  leaveParent();
}

void TOxaDirectoryObject::freeList(std::vector<TOxaDirectoryContentObject*>& list) {
  // Children leaving a list that is being freed report nothing.
  std::vector<TOxaDirectoryContentObject*> children;
  children.swap(list);
  for (auto* child : children) {
    // Without a parent the child's destructor skips RemoveChild, and with it the notice to the
    // viewers.
    child->m_parent = nullptr;
    delete child;
  }
}

bool TOxaDirectoryObject::LoadSubDirectories() { return false; }
bool TOxaDirectoryObject::LoadContents() { return false; }

// Loads on first use. When LoadContents answers false the flag stays unset, and the next call
// tries again.
int TOxaDirectoryObject::ContentCount() {
  if (!m_contentsLoaded) m_contentsLoaded = LoadContents();
  return static_cast<int>(m_contents.size());
}

int TOxaDirectoryObject::SubDirectoryCount() {
  if (!m_subDirectoriesLoaded) m_subDirectoriesLoaded = LoadSubDirectories();
  return static_cast<int>(m_subDirectories.size());
}

// Unlike SubDirectoryCount, this first frees children that are there without a completed load, so
// that loading does not produce them twice. A child added by hand before the load is freed too and
// has to come back from LoadSubDirectories.
void TOxaDirectoryObject::EnsureSubDirectories() {
  if (m_subDirectoriesLoaded) return;
  while (!m_subDirectories.empty()) RemoveChild(m_subDirectories.back(), true);
  m_subDirectoriesLoaded = LoadSubDirectories();
}

void TOxaDirectoryObject::EnsureContents() {
  if (m_contentsLoaded) return;
  while (!m_contents.empty()) RemoveChild(m_contents.back(), true);
  m_contentsLoaded = LoadContents();
}

// Does not load; the index refers to what is in the list now. The cast holds because listFor puts
// nothing but directories here.
TOxaDirectoryObject* TOxaDirectoryObject::SubDirectory(int i) const {
  OXA_ASSERT(i >= 0 && i < static_cast<int>(m_subDirectories.size()));
  return static_cast<TOxaDirectoryObject*>(m_subDirectories[static_cast<size_t>(i)]);
}

TOxaDirectoryContentObject* TOxaDirectoryObject::Content(int i) const {
  OXA_ASSERT(i >= 0 && i < static_cast<int>(m_contents.size()));
  return m_contents[static_cast<size_t>(i)];
}

// Only the root's link is consulted, so a subtree moved to another tree follows that tree's
// controller at once. Null when the tree has none.
TOxaDirectoryController* TOxaDirectoryObject::GetDirectoryController() {
  TOxaDirectoryContentObject* root = GetRoot();
  OXA_ASSERT(root->IsDirectory());
  return static_cast<TOxaDirectoryObject*>(root)->m_directoryController.data();
}

void TOxaDirectoryObject::SetDirectoryController(TOxaDirectoryController* controller) {
  OXA_ASSERT_MSG(Parent() == nullptr, QStringLiteral("Can not assign directory-controller to child node"));
  m_directoryController = controller;
}

// Returns the controller of a viewer that already shows this directory, so that viewers of the
// same directory share one. Otherwise a new one is made that is not stored here: it lives as long
// as the caller or a viewer holds it. The root must have a directory controller.
std::shared_ptr<TOxaDirectoryContentController> TOxaDirectoryObject::GetContentController() {
  TOxaDirectoryController* directoryController = GetDirectoryController();
  OXA_ASSERT(directoryController != nullptr);
  if (auto found = directoryController->FindContentController(this)) return found;
  OXA_ASSERT_MSG(static_cast<bool>(m_contentControllerClass),
                 QStringLiteral("No controller class assignd to directory object"));
  auto controller = m_contentControllerClass();
  controller->SetDirectory(this);
  return controller;
}

std::vector<TOxaDirectoryContentObject*>& TOxaDirectoryObject::listFor(TOxaDirectoryContentObject* node) {
  return node->IsDirectory() ? m_subDirectories : m_contents;
}

// Adding a node twice has no effect. The parent is set before the notice, so viewers find the node
// already in place.
void TOxaDirectoryObject::AddChild(TOxaDirectoryContentObject* node) {
  OXA_ASSERT(node != nullptr);
  auto& list = listFor(node);
  if (std::find(list.begin(), list.end(), node) != list.end()) return;
  list.push_back(node);
  node->m_parent = this;
  NotifyChange(node, dcAdded);
}

// Erases first, so that viewers reading the directory during the notice no longer find the node.
// With free the node is deleted even if it was not in the list, unless its destructor is already
// running.
void TOxaDirectoryObject::RemoveChild(TOxaDirectoryContentObject* node, bool free) {
  OXA_ASSERT(node != nullptr);
  auto& list = listFor(node);
  if (std::erase(list, node) > 0) {
    NotifyChange(node, dcRemoved);
    // Cleared after the notice, because MoveViewersOff needs the parent to know where to send the
    // viewers.
    if (node->m_parent == this) node->m_parent = nullptr;
  }
  if (free && !node->Destroying()) delete node;
}

// The order matters: viewers inside a removed directory are moved off before the content
// controller is looked up, since they may be the ones that now show this directory. Changes to
// directories also go to all viewers of the tree, for those that display the tree itself.
void TOxaDirectoryObject::NotifyChange(TOxaDirectoryContentObject* node, TOxaDirectoryChange kind) {
  TOxaDirectoryController* controller = GetDirectoryController();
  if (!controller) return;
  if (kind == dcRemoved && node->IsDirectory()) controller->MoveViewersOff(static_cast<TOxaDirectoryObject*>(node));
  if (auto contentController = controller->FindContentController(this)) contentController->NotifyViewers(node, kind);
  if (node->IsDirectory()) controller->NotifyNavigators(node, kind);
}

// ---- Content controller -------------------------------------------------------------------------

TOxaDirectoryContentController::TOxaDirectoryContentController() = default;

TOxaDirectoryContentController::~TOxaDirectoryContentController() {
  // A plain cast instead of MustBeContentViewer, since a destructor must not throw; a viewer
  // already partly destroyed is skipped. It goes from the back because viewers may detach
  // themselves in answer.
  for (auto i = m_viewers.size() - 1; i >= 0; --i)
    if (m_viewers[i])
      if (auto* viewer = dynamic_cast<IOxaDirectoryContentViewer*>(m_viewers[i].data()))
        viewer->SetContentController(nullptr);
}

// A viewer of the wrong class raises before anything is stored. Attaching one again neither lists
// nor refreshes it twice.
void TOxaDirectoryContentController::AttachViewer(QObject* viewer) {
  IOxaDirectoryContentViewer& face = MustBeContentViewer(viewer);
  for (const auto& v : m_viewers)
    if (v == viewer) return;
  m_viewers.append(viewer);
  face.Refresh();
}

// Also sweeps out entries whose viewer has been destroyed.
void TOxaDirectoryContentController::DetachViewer(QObject* viewer) {
  m_viewers.removeIf([&](const QPointer<QObject>& v) { return v == viewer || !v; });
}

QList<QObject*> TOxaDirectoryContentController::Viewers() const {
  QList<QObject*> out;
  for (const auto& v : m_viewers)
    if (v) out << v.data();
  return out;
}

TOxaDirectoryObject* TOxaDirectoryContentController::GetDirectory() {
  return m_directory ? static_cast<TOxaDirectoryObject*>(m_directory->FindObject()) : nullptr;
}

void TOxaDirectoryContentController::refreshViewers() {
  // Walks a copy, because a refresh may attach or detach viewers and so change m_viewers.
  for (const auto& v : QList<QPointer<QObject>>(m_viewers))
    if (auto* viewer = liveViewer(v)) viewer->Refresh();
}

void TOxaDirectoryContentController::SetDirectory(TOxaDirectoryObject* directory) {
  // Null also matches when the directory shown has gone. The second half lets that case through,
  // so that the stale handle is dropped and the viewers are refreshed.
  if (directory == GetDirectory() && (directory || !m_directory)) return;
  // Set before the images, since each changed image list already refreshes the viewers, and they
  // should then read the new directory.
  m_directory = directory ? directory->GetInterface() : nullptr;
  SetLargeImages(directory ? directory->GetLargeImages() : nullptr);
  SetSmallImages(directory ? directory->GetSmallImages() : nullptr);
  SetStateImages(directory ? directory->GetStateImages() : nullptr);
  refreshViewers();
}

void TOxaDirectoryContentController::setImages(TOxaImageListImages*& slot, TOxaImageListImages* images) {
  if (slot == images) return;
  slot = images;
  refreshViewers();
}

void TOxaDirectoryContentController::SetLargeImages(TOxaImageListImages* images) { setImages(m_largeImages, images); }
void TOxaDirectoryContentController::SetSmallImages(TOxaImageListImages* images) { setImages(m_smallImages, images); }
void TOxaDirectoryContentController::SetStateImages(TOxaImageListImages* images) { setImages(m_stateImages, images); }

void TOxaDirectoryContentController::NotifyViewers(TOxaDirectoryContentObject* node, TOxaDirectoryChange kind) {
  // A notice raised while another is being delivered is dropped, not queued, so viewers must not
  // count on hearing of changes they cause themselves from within one.
  if (m_notifying) return;
  m_notifying = true;
  // Kept alive while it delivers: a viewer may let go of it meanwhile.
  auto self = weak_from_this().lock();
  try {
    for (const auto& v : QList<QPointer<QObject>>(m_viewers)) {
      IOxaDirectoryContentViewer* viewer = liveViewer(v);
      if (!viewer) continue;
      switch (kind) {
        case dcAdded: viewer->ObjectAdded(node); break;
        case dcRemoved: viewer->ObjectRemoved(node); break;
        case dcNameChanged:
        case dcImageChanged: viewer->ObjectChanged(node); break;
      }
    }
  } catch (...) {
    // Without this reset, one failing viewer would silence the controller for good.
    m_notifying = false;
    throw;
  }
  m_notifying = false;
}

bool TOxaDirectoryContentController::CheckObject(TOxaDirectoryContentObject*) { return true; }

bool TOxaDirectoryContentController::CanEdit(TOxaDirectoryContentObject* node) { return node->CanEdit(); }

void TOxaDirectoryContentController::RenameObject(TOxaDirectoryContentObject* node, const QString& newName) {
  node->Rename(newName);
}

void TOxaDirectoryContentController::ExecuteOperation(QObject*, TOxaDirectoryOperation*) {}

void TOxaDirectoryContentController::ExecuteObjectOperation(QObject* viewer, TOxaDirectoryContentObject* node,
                                                            TOxaDirectoryOperation* operation) {
  node->ExecuteOperation(viewer, operation);
}

// ---- Directory controller -----------------------------------------------------------------------

TOxaDirectoryController* TOxaInterfacedDirectoryController::GetController() {
  if (!m_controller) throw Exception(OxaObjectGoneText);
  return m_controller;
}

TOxaDirectoryController::TOxaDirectoryController(QObject* owner)
    : QObject(owner), m_handle(std::make_shared<TOxaInterfacedDirectoryController>(this)) {}

// Viewers are released while the controller and its tree still exist. The viewer list is emptied
// before the root is freed, so nothing the tree reports on its way out can reach a viewer.
TOxaDirectoryController::~TOxaDirectoryController() {
  for (auto i = m_viewers.size() - 1; i >= 0; --i)
    if (m_viewers[i])
      if (auto* viewer = dynamic_cast<IOxaDirectoryContentViewer*>(m_viewers[i].data()))
        viewer->SetDirectoryController(nullptr);
  m_handle->Detach();
  m_viewers.clear();
  m_root.reset();
}

QList<QObject*> TOxaDirectoryController::Viewers() const {
  QList<QObject*> out;
  for (const auto& v : m_viewers)
    if (v) out << v.data();
  return out;
}

// Takes ownership of the directory and frees the previous tree; null just frees it. Passing the
// present root again keeps it and hands its content controller to the viewers once more.
void TOxaDirectoryController::SetRoot(TOxaDirectoryObject* directory) {
  if (directory) OXA_ASSERT_MSG(directory->Parent() == nullptr, QStringLiteral("A root node cannot have any parents"));
  if (directory != m_root.get()) m_root.reset(directory);
  if (!directory) return;
  // Must come before GetContentController, which asserts that the root has a directory controller.
  directory->SetDirectoryController(this);
  auto contentController = directory->GetContentController();
  for (const auto& v : QList<QPointer<QObject>>(m_viewers))
    if (auto* viewer = liveViewer(v)) viewer->SetContentController(contentController);
}

void TOxaDirectoryController::AddViewer(QObject* viewer) {
  IOxaDirectoryContentViewer& face = MustBeContentViewer(viewer);
  for (const auto& v : m_viewers)
    if (v == viewer) return;
  m_viewers.append(viewer);
  // A viewer added before there is a root gets its content controller later, from SetRoot.
  if (m_root) face.SetDirectory(m_root.get());
}

void TOxaDirectoryController::RemoveViewer(QObject* viewer) {
  m_viewers.removeIf([&](const QPointer<QObject>& v) { return v == viewer || !v; });
}

// Content controllers are not listed anywhere, so they are found through the viewers that hold
// them. A directory that no viewer shows has none, and changes in it reach no content viewer.
std::shared_ptr<TOxaDirectoryContentController> TOxaDirectoryController::FindContentController(
    TOxaDirectoryObject* directory) {
  for (const auto& v : m_viewers) {
    auto* viewer = v ? dynamic_cast<IOxaDirectoryContentViewer*>(v.data()) : nullptr;
    if (!viewer) continue;
    auto controller = std::dynamic_pointer_cast<TOxaDirectoryContentController>(viewer->GetContentController());
    if (controller && controller->GetDirectory() == directory) return controller;
  }
  return nullptr;
}

void TOxaDirectoryController::DeleteObject(TOxaDirectoryContentObject* node) {
  OXA_ASSERT(node != nullptr);
  // Delete does the node's own part, such as removing its row, and must leave the object itself
  // alive, because Parent is asked right after. A node without a parent is not freed here: a root
  // belongs to m_root.
  const bool deleted = node->Delete();
  if (!deleted || !node->Parent()) return;
  // Done while the node still has its parent. The destructor clears that link before it reports,
  // and the viewers would then be sent to null.
  if (node->IsDirectory()) MoveViewersOff(static_cast<TOxaDirectoryObject*>(node));
  const auto viewers = QList<QPointer<QObject>>(m_viewers);
  for (auto i = viewers.size() - 1; i >= 0; --i)
    if (auto* viewer = liveViewer(viewers[i]))
      if (auto controller = viewer->GetContentController()) controller->NotifyViewers(node, dcRemoved);
  delete node;
}

void TOxaDirectoryController::MoveViewersOff(TOxaDirectoryObject* directory) {
  for (const auto& v : QList<QPointer<QObject>>(m_viewers)) {
    IOxaDirectoryContentViewer* viewer = liveViewer(v);
    if (!viewer) continue;
    TOxaDirectoryObject* shown = viewer->GetDirectory();
    // Viewers deeper down move as well. When A is removed from Utvalg, a viewer showing Utvalg/A/B
    // is within A and goes to Utvalg.
    if (shown && shown->IsWithin(directory)) viewer->SetDirectory(directory->Parent());
  }
}

void TOxaDirectoryController::NotifyNavigators(TOxaDirectoryContentObject* node, TOxaDirectoryChange kind) {
  for (const auto& v : QList<QPointer<QObject>>(m_viewers))
    if (auto* viewer = liveViewer(v)) viewer->DirectoryChanged(node, kind);
}

}  // namespace oxa
