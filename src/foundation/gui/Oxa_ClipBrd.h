#pragma once
// Objects of metadata tables on the clipboard, so they can be copied in one window and pasted in
// another or in another running copy of the program. They travel in a private format of their own
// (the bytes below, under a custom MIME type); text on the clipboard is not read as objects.
//
// The bytes: a 32-bit little-endian total size (these 4 bytes and the text), then one line per
// table, each ended by CR LF: the table id and each key of that table, every one followed by "#"
// (table 12 with keys 101 and 102: "12#101#102#"). A key must hold neither "#" nor a line break.

#include "oxa_foundation_gui_export.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace oxa {

class IOXAMetaData;
class IOxaTableObjectIterator;
class TOxaSimpleTableObjectIterator;

// The name the format is known by.
inline const QString kOxaTableObjectsClipboardFormatName = QStringLiteral("OxaTableObjectsClipboardObject");

// Registers the format: called once at start-up, after the object lists.
OXA_FOUNDATION_GUI_EXPORT void InitOxa_ClipBrd();
OXA_FOUNDATION_GUI_EXPORT void FinalizeOxa_ClipBrd();
// The MIME type the format travels under; empty before InitOxa_ClipBrd.
OXA_FOUNDATION_GUI_EXPORT QString OxaTableObjectsClipboardMimeType();

class OXA_FOUNDATION_GUI_EXPORT TOxaTableObjectsClipboardObject {
 public:
  TOxaTableObjectsClipboardObject() = default;

  // Appends the key to the table's line; a table without one first gets a line at the end.
  void AddObject(int tableID, const QString& objectKey);
  void AddObjects(int tableID, const QStringList& objectKeys);
  // Every (table, key) the iterator walks, in its order.
  void AddObjects(IOxaTableObjectIterator& iterator);
  // Index of the table's line; -1 when it has none.
  int IndexOfTable(int tableID) const;
  // The table's keys in order; cleared when the table has no line.
  void GetObjectIDs(int tableID, QStringList& list) const;
  // The objects of the tables the model holds, table by table in line order; lines of tables
  // the model does not know are left out.
  std::shared_ptr<TOxaSimpleTableObjectIterator> CreateIterator(IOXAMetaData& model) const;

  // Puts the lines on the clipboard in place of whatever it held.
  void SaveToClipboard() const;
  // Replaces the lines by those on the clipboard; none when it holds no objects.
  void LoadFromClipboard();
  // Whether the clipboard offers objects now.
  static bool HasFormat();

  const QStringList& Lines() const { return m_lines; }
  // The clipboard bytes of the lines, and the lines of such bytes (read up to the stored size).
  QByteArray ToBytes() const;
  void FromBytes(const QByteArray& bytes);

 private:
  QStringList m_lines;
};

}  // namespace oxa
