#pragma once
// The explorer's contracts: the weak handles of its nodes and of the directory controller, the
// content controller's face, what a content viewer must answer, the change kinds and the
// operation ids shared by the explorer, its database objects and the main window.
//
// Nodes (TOxaDirectoryContentObject, TOxaDirectoryObject) and the controllers are classes of
// OXA_Explorer_Imp.h. Whoever keeps a node beyond the call that gave it (drag objects, menu
// items, navigator entries) keeps its handle instead: once the node is gone, GetObject raises
// "Objektet eksisterer ikke lenger" and FindObject answers null, so nothing reaches freed memory.
// All of it runs on the main thread.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>

namespace oxa {

class TOxaDirectoryContentObject;
class TOxaDirectoryObject;
class TOxaDirectoryController;
class TOxaDirectoryContentColumns;
class TOxaDirectoryOperation;
class TOxaDirectoryOperations;
class TOxaImageListImages;

// What a node reports about a child, through its parent.
enum TOxaDirectoryChange { dcNameChanged = 0, dcAdded = 1, dcRemoved = 2, dcImageChanged = 3 };

// The operation ids the framework knows; database objects and the main window add their own.
inline const QString OxaDirectoryOperationOpen = QStringLiteral("OxaDirectoryOperationOpen");
inline const QString OxaDirectoryOperationOpenNew = QStringLiteral("OxaDirectoryOperationOpenNew");
inline const QString OxaDirectoryOperationSelect = QStringLiteral("OxaDirectoryOperationSelect");
inline const QString OxaDirectoryOperationExplore = QStringLiteral("OxaDirectoryOperationExplore");
inline const QString OxaDirectoryOperationDelete = QStringLiteral("OxaDirectoryOperationDelete");
inline const QString OxaDirectoryOperationProperties = QStringLiteral("OxaDirectoryOperationProperties");
inline const QString OxaDirectoryOperationShortcut = QStringLiteral("OxaDirectoryOperationShortcut");
inline const QString OxaDirectoryOperationMove = QStringLiteral("OxaDirectoryOperationMove");
// An operation of this name (caption "-") shows as a menu separator.
inline const QString OxaDirectoryOperationSplitter = QStringLiteral("Splitter");

// The text of the error a handle raises once its object is gone.
inline const QString OxaObjectGoneText = QStringLiteral("Objektet eksisterer ikke lenger");
// The error raised for a viewer that lacks IOxaDirectoryContentViewer.
inline const QString OxaWrongViewerText = QStringLiteral("Fremviser støtter ikke det riktige grensesnittet");

// The weak handle of a node.
class IOxaDirectoryContentObject {
 public:
  virtual ~IOxaDirectoryContentObject() = default;
  // The node; raises "Objektet eksisterer ikke lenger" when it is gone.
  virtual TOxaDirectoryContentObject* GetObject() = 0;
  // The node, or null when it is gone.
  virtual TOxaDirectoryContentObject* FindObject() = 0;
  // Forgets the node (the node calls it when it is destroyed).
  virtual void Detach() = 0;
};
using IOxaDirectoryContentObjectPtr = std::shared_ptr<IOxaDirectoryContentObject>;

// The weak handle of the directory controller.
class IOxaDirectoryController {
 public:
  virtual ~IOxaDirectoryController() = default;
  // The controller; raises "Objektet eksisterer ikke lenger" when it is gone.
  virtual TOxaDirectoryController* GetController() = 0;
  virtual void Detach() = 0;
};

class IOxaDirectoryContentController;
using IOxaDirectoryContentControllerPtr = std::shared_ptr<IOxaDirectoryContentController>;

// What a control that shows a directory's contents answers (a QObject implementing it). The
// controllers call it; the content viewers implement it.
class IOxaDirectoryContentViewer {
 public:
  virtual ~IOxaDirectoryContentViewer() = default;
  // Show the contents anew (columns, images, items).
  virtual void Refresh() = 0;
  virtual void SetContentController(IOxaDirectoryContentControllerPtr controller) = 0;
  virtual void SetDirectoryController(TOxaDirectoryController* controller) = 0;
  virtual IOxaDirectoryContentControllerPtr GetContentController() = 0;
  virtual TOxaDirectoryObject* GetDirectory() = 0;
  // Show another directory (through its content controller).
  virtual void SetDirectory(TOxaDirectoryObject* directory) = 0;
  // A shown node changed its name or image, joined, or left the shown directory.
  virtual void ObjectChanged(TOxaDirectoryContentObject* node) = 0;
  virtual void ObjectAdded(TOxaDirectoryContentObject* node) = 0;
  virtual void ObjectRemoved(TOxaDirectoryContentObject* node) = 0;
  // A directory anywhere in the tree changed; passed on to the viewer's navigators.
  virtual void DirectoryChanged(TOxaDirectoryContentObject* node, TOxaDirectoryChange kind) = 0;
};

// The controller of one shown directory: its columns, image lists and operations, and the viewers
// that show it, to which it delivers the notices about the directory's children.
class IOxaDirectoryContentController {
 public:
  virtual ~IOxaDirectoryContentController() = default;
  // The viewer must implement IOxaDirectoryContentViewer (else "Fremviser støtter ikke det
  // riktige grensesnittet"); a viewer not yet attached is added and refreshed.
  virtual void AttachViewer(QObject* viewer) = 0;
  // Removes every occurrence of the viewer.
  virtual void DetachViewer(QObject* viewer) = 0;
  // The shown directory; null when it is gone.
  virtual TOxaDirectoryObject* GetDirectory() = 0;
  // Shows another directory: its image lists (inherited from its ancestors) are taken and every
  // viewer refreshed. Nothing when it is the current one.
  virtual void SetDirectory(TOxaDirectoryObject* directory) = 0;
  virtual TOxaImageListImages* GetLargeImages() = 0;
  virtual TOxaImageListImages* GetSmallImages() = 0;
  virtual TOxaImageListImages* GetStateImages() = 0;
  // Setting another list refreshes every viewer; the same list does nothing.
  virtual void SetLargeImages(TOxaImageListImages* images) = 0;
  virtual void SetSmallImages(TOxaImageListImages* images) = 0;
  virtual void SetStateImages(TOxaImageListImages* images) = 0;
  // Column 0 shows a node's name, column c its Values[c-1].
  virtual TOxaDirectoryContentColumns& GetColumns() = 0;
  // The operations offered for the directory itself (a viewer's "Ny" menu).
  virtual TOxaDirectoryOperations& GetOperations() = 0;
  // Delivers a notice to every viewer in order: added (1), removed (2), changed (0 and 3). A
  // notice that comes while one is being delivered is dropped.
  virtual void NotifyViewers(TOxaDirectoryContentObject* node, TOxaDirectoryChange kind) = 0;
  virtual bool CheckObject(TOxaDirectoryContentObject* node) = 0;
  // Whether the node may be renamed in place; the base asks the node.
  virtual bool CanEdit(TOxaDirectoryContentObject* node) = 0;
  virtual void RenameObject(TOxaDirectoryContentObject* node, const QString& newName) = 0;
  // Runs an operation of the directory itself; the base does nothing.
  virtual void ExecuteOperation(QObject* viewer, TOxaDirectoryOperation* operation) = 0;
  // Runs an operation of a node: the node's ExecuteOperation, with the viewer as sender.
  virtual void ExecuteObjectOperation(QObject* viewer, TOxaDirectoryContentObject* node,
                                      TOxaDirectoryOperation* operation) = 0;
};

}  // namespace oxa
