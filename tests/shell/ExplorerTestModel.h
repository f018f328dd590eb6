#pragma once
// A small explorer tree of catalogues and saved lists for the tests of the explorer's controls:
// catalogues open, rename, delete and take drops; lists open, rename and delete. What the nodes
// are asked to do is written to one log.

#include "OXA_Explorer_Imp.h"

#include <QtCore/QStringList>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace oxa::test {

inline QStringList& explorerLog() {
  static QStringList log;
  return log;
}

inline const QString OperationCopy = QStringLiteral("OxaDirectoryOperationCopy");

// Offers the operations of a stored object; counts its deletions and writes renames to the log.
template <class Base>
class TestNode : public Base {
 public:
  TestNode(const QString& name, const QString& type, int image) {
    this->SetName(name);
    this->GetValues() = QStringList{type, QStringLiteral("registrator")};
    this->SetImageIndex(image);
  }
  bool CanEdit() override { return renamable; }
  void Rename(const QString& newName) override {
    explorerLog() << QStringLiteral("rename %1 -> %2").arg(this->GetName(), newName);
    if (refuseRename) return;
    this->SetName(newName);
  }
  bool Delete() override {
    ++deletions;
    explorerLog() << QStringLiteral("delete ") + this->GetName();
    return !refuseDelete;
  }
  void ExecuteOperation(QObject*, TOxaDirectoryOperation* operation) override {
    explorerLog() << QStringLiteral("%1 %2").arg(operation->Name, this->GetName());
  }
  bool renamable = true;
  bool refuseRename = false;
  bool refuseDelete = false;
  int deletions = 0;
};

class TestList : public TestNode<TOxaDirectoryContentObject> {
 public:
  TestList(const QString& name, TOxaDirectoryObject* parent) : TestNode(name, QStringLiteral("Liste"), 1) {
    SetParent(parent);
  }
  void UpdateOperations() override {
    Operations.Clear();
    Operations.Add(OxaDirectoryOperationOpen, QStringLiteral("Åpne"))->Default = true;
    Operations.Add(OxaDirectoryOperationDelete, QStringLiteral("Slett"));
    Operations.Add(OxaDirectoryOperationProperties, QStringLiteral("Egenskaper"));
  }
};

// The content controller of the catalogues: the columns "Navn", "Type" and "Eier", and making a
// new list in the directory.
class TestContentController : public TOxaDirectoryContentController {
 public:
  TestContentController() {
    GetColumns().Add(QStringLiteral("Navn")).Width = 160;
    GetColumns().Add(QStringLiteral("Type")).Width = 80;
    GetColumns().Add(QStringLiteral("Eier")).Width = 100;
    GetOperations().Add(QStringLiteral("NyListe"), QStringLiteral("Liste"));
  }
  void ExecuteOperation(QObject*, TOxaDirectoryOperation* operation) override {
    if (operation->Name == QLatin1String("NyListe"))
      explorerLog() << QStringLiteral("new list in ") + GetDirectory()->GetName();
  }
};

// A catalogue: a drop of nodes or of foreign objects offers moving and copying (moving is the
// default; with Ctrl copying, with Shift a shortcut).
class TestCatalogue : public TestNode<TOxaDirectoryObject> {
 public:
  TestCatalogue(const QString& name, TOxaDirectoryObject* parent) : TestNode(name, QStringLiteral("Katalog"), 0) {
    SetContentControllerClass([] { return std::make_shared<TestContentController>(); });
    if (parent) SetParent(parent);
  }
  void UpdateOperations() override {
    Operations.Clear();
    Operations.Add(OxaDirectoryOperationExplore, QStringLiteral("Utforsk"))->Default = true;
    Operations.Add(OxaDirectoryOperationDelete, QStringLiteral("Slett"));
  }
  // The children are attached when the tree is built; loading finds them there.
  bool LoadSubDirectories() override { return true; }
  bool LoadContents() override { return true; }
  void EnsureSubDirectories() override { SubDirectoryCount(); }
  void EnsureContents() override { ContentCount(); }
  bool CanAcceptDrop(QObject*, TShiftState) override { return acceptsDrops; }
  void BuildDropOperations(TOxaDirectoryOperations& operations, const TOxaDroppedObjects&, TShiftState shift) override {
    if (!acceptsDrops) return;
    auto* move = operations.Add(OxaDirectoryOperationMove, QStringLiteral("Flytt hit"));
    auto* copy = operations.Add(OperationCopy, QStringLiteral("Kopier hit"));
    auto* shortcut = operations.Add(OxaDirectoryOperationShortcut, QStringLiteral("Lag snarvei her"));
    if (noDefault) return;
    (shift.testFlag(ssCtrl) ? copy : shift.testFlag(ssShift) ? shortcut : move)->Default = true;
  }
  void DropObjects(QObject*, TOxaDirectoryOperation* operation, const TOxaDroppedObjects& dropped) override {
    QStringList names;
    for (const auto& handle : dropped.Nodes) names << handle->GetObject()->GetName();
    if (dropped.DragObject) names << QStringLiteral("<") + dropped.DragObject->objectName() + QStringLiteral(">");
    explorerLog() << QStringLiteral("drop %1 on %2: %3").arg(operation->Name, GetName(), names.join(QLatin1Char(',')));
  }
  bool acceptsDrops = true;
  bool noDefault = false;
};

// The tree: a root "Mine kataloger" with the catalogues "Arbeid" (holding "Arkiv" with "Gamle",
// and the lists "Utstilling 2024", "Innkomst") and "Privat" (the list "Favoritter").
struct TestTree {
  TestCatalogue* root = new TestCatalogue(QStringLiteral("Mine kataloger"), nullptr);
  TestCatalogue* arbeid = new TestCatalogue(QStringLiteral("Arbeid"), root);
  TestCatalogue* privat = new TestCatalogue(QStringLiteral("Privat"), root);
  TestCatalogue* arkiv = new TestCatalogue(QStringLiteral("Arkiv"), arbeid);
  TestCatalogue* gamle = new TestCatalogue(QStringLiteral("Gamle"), arkiv);
  TestList* utstilling = new TestList(QStringLiteral("Utstilling 2024"), arbeid);
  TestList* innkomst = new TestList(QStringLiteral("Innkomst"), arbeid);
  TestList* favoritter = new TestList(QStringLiteral("Favoritter"), privat);
};

}  // namespace oxa::test
