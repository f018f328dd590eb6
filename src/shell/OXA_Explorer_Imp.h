#pragma once
// The explorer's node classes, columns, operations and controllers. The explorer's database
// objects derive from the nodes and fill in loading, renaming, deleting, operations and dropping;
// everything else (viewers, navigators, the explorer window, the main window) talks only to these
// bases.
//
// Ownership: a directory owns its children (sub-directories and contents, each in creation
// order); the directory controller owns the root. A node is in at most one directory, listed
// there once. Children are loaded lazily: a directory asks its loaders the first time its
// children are counted or shown, and reuses them once a loader has set its flag.

#include "OXA_Explorer.h"

#include "OXA_Basis.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace oxa {

class TOxaDirectoryContentObjectImp;

// ---- Operations ---------------------------------------------------------------------------------

class TOxaDirectoryOperation {
 public:
  TOxaDirectoryOperation(const QString& name = {}, const QString& caption = {});
  virtual ~TOxaDirectoryOperation();
  QString Name;  // the operation id
  QString Caption;
  bool Enabled = true;
  bool Visible = true;
  bool Default = false;
  // The list that owns the operation; null when none.
  TOxaDirectoryOperations* Owner() const { return m_owner; }
  // A copy of the same class (derived operations copy their own fields too).
  virtual std::unique_ptr<TOxaDirectoryOperation> Clone() const;

 private:
  friend class TOxaDirectoryOperations;
  TOxaDirectoryOperations* m_owner = nullptr;
};

// An owning list of operations.
class TOxaDirectoryOperations {
 public:
  TOxaDirectoryOperations() = default;
  ~TOxaDirectoryOperations();
  TOxaDirectoryOperations(const TOxaDirectoryOperations&) = delete;
  TOxaDirectoryOperations& operator=(const TOxaDirectoryOperations&) = delete;

  // Takes the operation, out of its previous list first; answers it.
  TOxaDirectoryOperation* Add(TOxaDirectoryOperation* operation);
  TOxaDirectoryOperation* Add(const QString& name, const QString& caption);
  TOxaDirectoryOperation* Insert(int index, TOxaDirectoryOperation* operation);
  int Count() const { return static_cast<int>(m_items.size()); }
  TOxaDirectoryOperation* Items(int index) const;
  // Takes the operation out and frees it.
  void Remove(TOxaDirectoryOperation* operation);
  void Clear();
  // The first operation of the name (case-sensitive); -1 when none.
  int IndexOfName(const QString& name) const;
  TOxaDirectoryOperation* FindByName(const QString& name) const;
  // The first Default operation; -1 when none.
  int DefaultIndex() const;
  // Keeps what a multiple selection may do: an operation stays when other holds a visible one of
  // its name, Default only when both are; any other is removed and freed.
  void Intersect(const TOxaDirectoryOperations& other);
  // Appends a copy of each of other's operations.
  void Assign(const TOxaDirectoryOperations& other);

 private:
  void take(TOxaDirectoryOperation* operation);
  std::vector<TOxaDirectoryOperation*> m_items;
};

// ---- Columns ------------------------------------------------------------------------------------

struct TOxaDirectoryContentColumn {
  enum TAlignment { taLeftJustify, taRightJustify, taCenter };
  bool AutoSize = false;
  QString Caption;
  TAlignment Alignment = taLeftJustify;
  int ImageIndex = -1;
  int MinWidth = 0;
  int MaxWidth = 0;
  // -2: as wide as the header.
  int Width = -2;
};

class TOxaDirectoryContentColumns {
 public:
  TOxaDirectoryContentColumn& Add(const QString& caption = {});
  int Count() const { return static_cast<int>(m_items.size()); }
  TOxaDirectoryContentColumn& Items(int index);

 private:
  std::vector<std::unique_ptr<TOxaDirectoryContentColumn>> m_items;
};

// ---- Nodes --------------------------------------------------------------------------------------

// What was dropped on a node: a drag object of another window (the table objects' drag carries
// object keys) or explorer nodes, by their handles.
struct TOxaDroppedObjects {
  QObject* DragObject = nullptr;
  std::vector<IOxaDirectoryContentObjectPtr> Nodes;
};

class TOxaDirectoryContentObject {
 public:
  TOxaDirectoryContentObject();
  // Detaches the handle (later GetObject raises) and leaves the parent, which reports change 2.
  virtual ~TOxaDirectoryContentObject();
  TOxaDirectoryContentObject(const TOxaDirectoryContentObject&) = delete;
  TOxaDirectoryContentObject& operator=(const TOxaDirectoryContentObject&) = delete;

  // Kept as a flag rather than asked virtually, so that it holds while the node is destroyed.
  bool IsDirectory() const { return m_isDirectory; }

  // The virtual operations a database object fills in.
  virtual QString GetName();
  // Whether in-place renaming is allowed; the base refuses.
  virtual bool CanEdit();
  virtual void Rename(const QString& newName);
  int CompareReverse(TOxaDirectoryContentObject* other, int column, bool ascending);
  // Column 0 compares names, column c Values[c-1], ignoring case in the user's locale; a node with
  // a value sorts after one without; negated when descending. -1, 0 or 1.
  virtual int Compare(TOxaDirectoryContentObject* other, int column, bool ascending);
  // Rebuilds Operations; called each time they are asked for.
  virtual void UpdateOperations();
  virtual void ExecuteOperation(QObject* sender, TOxaDirectoryOperation* operation);
  // The parent's path, "/" and the name; a root gives its name alone.
  virtual QString GetPath();
  // Deletes the stored object and answers true; the base refuses. The directory controller then
  // removes and frees the node.
  virtual bool Delete();
  virtual void DropObjects(QObject* sender, TOxaDirectoryOperation* operation, const TOxaDroppedObjects& dropped);
  virtual bool CanAcceptDrop(QObject* source, TShiftState shift);
  virtual void BuildDropOperations(TOxaDirectoryOperations& operations, const TOxaDroppedObjects& dropped,
                                   TShiftState shift);

  const QString& Name() const { return m_name; }
  // Stores the name; the parent reports change 0.
  void SetName(const QString& name);
  int ImageIndex() const { return m_imageIndex; }
  int OverlayIndex() const { return m_overlayIndex; }
  int StateIndex() const { return m_stateIndex; }
  // Store; the parent reports change 3.
  void SetImageIndex(int index);
  void SetOverlayIndex(int index);
  TOxaDirectoryObject* Parent() const { return m_parent; }
  // Leaves the present parent (change 2 there), then joins the new one (change 1 there).
  void SetParent(TOxaDirectoryObject* directory);
  bool InheritImages = true;
  bool Destroying() const { return m_destroying; }

  void SetLargeImages(TOxaImageListImages* images) { m_largeImages = images; }
  void SetSmallImages(TOxaImageListImages* images) { m_smallImages = images; }
  void SetStateImages(TOxaImageListImages* images) { m_stateImages = images; }
  // The node's own list; without one (and InheritImages) the parent's; null at the top.
  TOxaImageListImages* GetLargeImages() const;
  TOxaImageListImages* GetSmallImages() const;
  TOxaImageListImages* GetStateImages() const;

  TOxaDirectoryOperations& GetOperations();
  TOxaDirectoryContentObject* GetRoot();
  // True when other is this node or one of its ancestors.
  bool IsWithin(const TOxaDirectoryContentObject* other) const;
  // The node itself or its nearest ancestor of the class.
  template <class T>
  T* FindAncestorOfClass() {
    for (TOxaDirectoryContentObject* n = this; n; n = n->parentNode())
      if (auto* found = dynamic_cast<T*>(n)) return found;
    return nullptr;
  }
  IOxaDirectoryContentObjectPtr GetInterface() const;
  // Values[i] belongs to column i+1.
  QStringList& GetValues() { return m_values; }

 protected:
  // Set first thing in a destructor of a derived class that must not report to its parent.
  void markDestroying() { m_destroying = true; }
  TOxaDirectoryOperations Operations;
  int m_stateIndex = -1;

 private:
  friend class TOxaDirectoryObject;
  void notifyParent(TOxaDirectoryChange kind);
  TOxaDirectoryContentObject* parentNode() const;
  // Detaches the handle and leaves the parent, which reports change 2; once only.
  void leaveParent();

  bool m_isDirectory = false;
  QString m_name;
  TOxaDirectoryObject* m_parent = nullptr;
  int m_imageIndex = -1;
  int m_overlayIndex = -1;
  QStringList m_values;
  bool m_destroying = false;
  std::shared_ptr<TOxaDirectoryContentObjectImp> m_handle;
  TOxaImageListImages* m_largeImages = nullptr;
  TOxaImageListImages* m_smallImages = nullptr;
  TOxaImageListImages* m_stateImages = nullptr;
};

// The weak handle a node carries.
class TOxaDirectoryContentObjectImp : public IOxaDirectoryContentObject {
 public:
  explicit TOxaDirectoryContentObjectImp(TOxaDirectoryContentObject* node);
  TOxaDirectoryContentObject* GetObject() override;
  TOxaDirectoryContentObject* FindObject() override { return m_node; }
  void Detach() override { m_node = nullptr; }

 private:
  TOxaDirectoryContentObject* m_node;
};

// Keeps handles of nodes; an item reads back as its handle.
class TOxaDirectoryContentInterfaceList {
 public:
  void Add(const IOxaDirectoryContentObjectPtr& handle) { m_items.push_back(handle); }
  int Count() const { return static_cast<int>(m_items.size()); }
  IOxaDirectoryContentObjectPtr Items(int index) const { return m_items.at(static_cast<size_t>(index)); }

 private:
  std::vector<IOxaDirectoryContentObjectPtr> m_items;
};

// A menu entry that stands for one node: it keeps the node's handle, so an entry left in a menu
// after its node has gone raises "Objektet eksisterer ikke lenger" instead of reaching it.
class TOxaDirectoryContentObjectMenuItem : public QAction {
  Q_OBJECT
 public:
  using QAction::QAction;
  // Keeps the node's handle (none for null).
  void SetContentObject(TOxaDirectoryContentObject* node);
  // The node; raises "Objektet eksisterer ikke lenger" when it is gone or none was set.
  TOxaDirectoryContentObject* GetContentObject() const;

 private:
  IOxaDirectoryContentObjectPtr m_handle;
};

class TOxaDirectoryContentController;
using TOxaDirectoryContentControllerClass = std::function<std::shared_ptr<TOxaDirectoryContentController>()>;

class TOxaDirectoryObject : public TOxaDirectoryContentObject {
 public:
  TOxaDirectoryObject();
  // Frees the children before the node part goes.
  ~TOxaDirectoryObject() override;

  // The loaders a database directory fills in: create the children, attach each with
  // SetParent(this), and answer true; a loader that answers false is asked again next time.
  virtual bool LoadSubDirectories();
  virtual bool LoadContents();
  // The number of children, loading them first when not loaded yet.
  virtual int ContentCount();
  virtual int SubDirectoryCount();
  // When not loaded yet: frees every present child of the list, then loads.
  virtual void EnsureSubDirectories();
  virtual void EnsureContents();

  // Item i (no loading).
  TOxaDirectoryObject* SubDirectory(int i) const;
  TOxaDirectoryContentObject* Content(int i) const;
  bool ContentsLoaded() const { return m_contentsLoaded; }
  bool SubDirectoriesLoaded() const { return m_subDirectoriesLoaded; }

  // The directory controller of the tree (its root's); null when the tree is not attached.
  TOxaDirectoryController* GetDirectoryController();
  // Only for a root ("Can not assign directory-controller to child node").
  void SetDirectoryController(TOxaDirectoryController* controller);
  void SetContentControllerClass(TOxaDirectoryContentControllerClass maker) {
    m_contentControllerClass = std::move(maker);
  }
  // The content controller that shows this directory, else a new one of the directory's class.
  std::shared_ptr<TOxaDirectoryContentController> GetContentController();
  int SelectedImageIndex = -1;

  // Used by SetParent and destruction: a directory goes to the sub-directories, anything else to
  // the contents; each reports its change.
  void AddChild(TOxaDirectoryContentObject* node);
  void RemoveChild(TOxaDirectoryContentObject* node, bool free);
  // Reports a change of a child to the controllers, when the tree is attached to one.
  void NotifyChange(TOxaDirectoryContentObject* node, TOxaDirectoryChange kind);

 private:
  std::vector<TOxaDirectoryContentObject*>& listFor(TOxaDirectoryContentObject* node);
  void freeList(std::vector<TOxaDirectoryContentObject*>& list);

  std::vector<TOxaDirectoryContentObject*> m_subDirectories;  // owned
  std::vector<TOxaDirectoryContentObject*> m_contents;        // owned
  bool m_contentsLoaded = false;
  bool m_subDirectoriesLoaded = false;
  TOxaDirectoryContentControllerClass m_contentControllerClass;
  QPointer<TOxaDirectoryController> m_directoryController;
};

// ---- Controllers --------------------------------------------------------------------------------

class TOxaDirectoryContentController : public IOxaDirectoryContentController,
                                       public std::enable_shared_from_this<TOxaDirectoryContentController> {
 public:
  TOxaDirectoryContentController();
  // Tells every viewer, last first, that it has no content controller.
  ~TOxaDirectoryContentController() override;

  void AttachViewer(QObject* viewer) override;
  void DetachViewer(QObject* viewer) override;
  TOxaDirectoryObject* GetDirectory() override;
  void SetDirectory(TOxaDirectoryObject* directory) override;
  TOxaImageListImages* GetLargeImages() override { return m_largeImages; }
  TOxaImageListImages* GetSmallImages() override { return m_smallImages; }
  TOxaImageListImages* GetStateImages() override { return m_stateImages; }
  void SetLargeImages(TOxaImageListImages* images) override;
  void SetSmallImages(TOxaImageListImages* images) override;
  void SetStateImages(TOxaImageListImages* images) override;
  TOxaDirectoryContentColumns& GetColumns() override { return m_columns; }
  TOxaDirectoryOperations& GetOperations() override { return m_operations; }
  void NotifyViewers(TOxaDirectoryContentObject* node, TOxaDirectoryChange kind) override;
  bool CheckObject(TOxaDirectoryContentObject* node) override;
  bool CanEdit(TOxaDirectoryContentObject* node) override;
  void RenameObject(TOxaDirectoryContentObject* node, const QString& newName) override;
  void ExecuteOperation(QObject* viewer, TOxaDirectoryOperation* operation) override;
  void ExecuteObjectOperation(QObject* viewer, TOxaDirectoryContentObject* node,
                              TOxaDirectoryOperation* operation) override;

  // The viewers attached, in order (gone ones left out).
  QList<QObject*> Viewers() const;
  bool Notifying() const { return m_notifying; }

 private:
  void setImages(TOxaImageListImages*& slot, TOxaImageListImages* images);
  void refreshViewers();

  QList<QPointer<QObject>> m_viewers;
  IOxaDirectoryContentObjectPtr m_directory;  // weak: the directory may go first
  bool m_notifying = false;
  TOxaDirectoryOperations m_operations;
  TOxaDirectoryContentColumns m_columns;
  TOxaImageListImages* m_largeImages = nullptr;
  TOxaImageListImages* m_smallImages = nullptr;
  TOxaImageListImages* m_stateImages = nullptr;
};

// The weak handle of the directory controller.
class TOxaInterfacedDirectoryController : public IOxaDirectoryController {
 public:
  explicit TOxaInterfacedDirectoryController(TOxaDirectoryController* controller) : m_controller(controller) {}
  TOxaDirectoryController* GetController() override;
  void Detach() override { m_controller = nullptr; }

 private:
  TOxaDirectoryController* m_controller;
};

// Holds the root of one tree and the content viewers that browse it.
class TOxaDirectoryController : public QObject {
  Q_OBJECT
 public:
  explicit TOxaDirectoryController(QObject* owner = nullptr);
  // Tells every viewer, last first, that it has no directory controller, detaches the handle and
  // frees the tree.
  ~TOxaDirectoryController() override;

  std::shared_ptr<IOxaDirectoryController> GetInterface() const { return m_handle; }
  TOxaDirectoryObject* GetRoot() const { return m_root.get(); }
  // Frees the old tree, takes the directory (which must have no parent) as root and shows it in
  // every viewer.
  void SetRoot(TOxaDirectoryObject* directory);
  // A viewer attached here shows the root ("Fremviser støtter ikke det riktige grensesnittet"
  // for a viewer that lacks the viewer interface).
  void AddViewer(QObject* viewer);
  void RemoveViewer(QObject* viewer);
  // The content controller of the first viewer that shows the directory; null when none.
  std::shared_ptr<TOxaDirectoryContentController> FindContentController(TOxaDirectoryObject* directory);
  // Asks the node to delete its stored object; when it did (and is no root), viewers showing it
  // or beneath it move to its parent, every viewer's controller reports the removal, and the node
  // is freed. A refusal changes nothing; an error of the node's Delete reaches the caller first.
  void DeleteObject(TOxaDirectoryContentObject* node);
  // Moves every viewer that shows the directory or one beneath it to the directory's parent.
  void MoveViewersOff(TOxaDirectoryObject* directory);
  // Passes a directory's change to every viewer's navigators.
  void NotifyNavigators(TOxaDirectoryContentObject* node, TOxaDirectoryChange kind);
  QList<QObject*> Viewers() const;

 private:
  std::shared_ptr<TOxaInterfacedDirectoryController> m_handle;
  QList<QPointer<QObject>> m_viewers;
  std::unique_ptr<TOxaDirectoryObject> m_root;
};

// The viewer interface of a viewer object, or the exception "Fremviser støtter ikke det riktige
// grensesnittet".
IOxaDirectoryContentViewer& MustBeContentViewer(QObject* viewer);

}  // namespace oxa
