/*
 * Gathers record keys into one line per metadata table and carries those lines over the clipboard
 * as a size-prefixed block of UTF-8 text. Adding fills the lines, ToBytes and FromBytes translate
 * between lines and bytes, and saving and loading pass the bytes through Qt's clipboard. The MIME
 * type in g_mimeType is shared by the whole module and is set by InitOxa_ClipBrd. Until then
 * saving asserts, while HasFormat answers false and loading leaves the object empty.
 */
#include "Oxa_ClipBrd.h"

#include "L1String.h"
#include "OXA_Basis.h"
#include "OXA_MetaData.h"
#include "OXA_MetaDataModel.h"
#include "OXA_ObjectListClasses.h"

#include <QtCore/QMimeData>
#include <QtCore/QtEndian>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace oxa {

namespace {
// The format's MIME type while the module runs. Qt's form of a registered Windows clipboard
// format name, so the same name serves on every platform.
QString g_mimeType;
}  // namespace

void InitOxa_ClipBrd() {
  g_mimeType = QStringLiteral("application/x-qt-windows-mime;value=\"") + kOxaTableObjectsClipboardFormatName +
               QLatin1Char('"');
}

void FinalizeOxa_ClipBrd() { g_mimeType.clear(); }

QString OxaTableObjectsClipboardMimeType() { return g_mimeType; }

void TOxaTableObjectsClipboardObject::AddObject(int tableID, const QString& objectKey) {
  int index = IndexOfTable(tableID);
  if (index < 0) {
    m_lines.append(QString::number(tableID) + QLatin1Char('#'));
    index = int(m_lines.size()) - 1;
  }
  // The key is appended without a search for it, so a key added twice is stored twice.
  m_lines[index] += objectKey + QLatin1Char('#');
}

void TOxaTableObjectsClipboardObject::AddObjects(int tableID, const QStringList& objectKeys) {
  for (const QString& key : objectKeys) AddObject(tableID, key);
}

void TOxaTableObjectsClipboardObject::AddObjects(IOxaTableObjectIterator& iterator) {
  // First moves the iterator back to its start, so where it stood before the call does not matter.
  for (bool more = iterator.First(); more; more = iterator.Next())
    AddObject(iterator.CurrentTable()->TABELL_ID(), iterator.CurrentObjectID());
}

int TOxaTableObjectsClipboardObject::IndexOfTable(int tableID) const {
  const QString id = QString::number(tableID);
  QStringList parts;
  for (int i = 0; i < m_lines.size(); ++i) {
    L1String::SplitString(parts, m_lines[i], QLatin1Char('#'));
    // The whole first part is compared, so table 1 does not match a line that begins with "12#".
    if (!parts.isEmpty() && parts.constFirst() == id) return i;
  }
  return -1;
}

void TOxaTableObjectsClipboardObject::GetObjectIDs(int tableID, QStringList& list) const {
  list.clear();
  const int index = IndexOfTable(tableID);
  if (index < 0) return;
  L1String::SplitString(list, m_lines[index], QLatin1Char('#'));
  if (!list.isEmpty()) list.removeFirst();
}

std::shared_ptr<TOxaSimpleTableObjectIterator> TOxaTableObjectsClipboardObject::CreateIterator(
    IOXAMetaData& model) const {
  auto iterator = std::make_shared<TOxaSimpleTableObjectIterator>();
  QStringList parts;
  for (const QString& line : m_lines) {
    L1String::SplitString(parts, line, QLatin1Char('#'));
    if (parts.isEmpty()) continue;
    bool ok = false;
    // A line whose first part is not a number is skipped just as one of an unknown table is, so
    // neither stops the other lines from being read.
    const int tableID = parts.constFirst().toInt(&ok);
    TOxaMetaData_Table* table = ok ? model.FindTableByID(tableID) : nullptr;
    if (!table) continue;
    for (int i = 1; i < parts.size(); ++i) iterator->Add(table, parts[i]);
  }
  return iterator;
}

QByteArray TOxaTableObjectsClipboardObject::ToBytes() const {
  // Four bytes are held free for the size, which is known only once the text is in place. The line
  // "12#101#102#" is 11 bytes, 13 with CR LF, so the size written is 17.
  QByteArray bytes(4, '\0');
  for (const QString& line : m_lines) bytes += line.toUtf8() + "\r\n";
  qToLittleEndian<qint32>(qint32(bytes.size()), bytes.data());
  return bytes;
}

void TOxaTableObjectsClipboardObject::FromBytes(const QByteArray& bytes) {
  m_lines.clear();
  if (bytes.size() <= 4) return;
  // The stored size includes its own four bytes, hence the subtraction below. The bounds keep a
  // negative or too large size within the bytes at hand: a size of 17 in a block of 32 bytes reads
  // 13 bytes of text.
  const qint32 total = qFromLittleEndian<qint32>(bytes.constData());
  // A block may be larger than what was stored in it; the stored size counts.
  const QByteArray text = bytes.mid(4, qBound<qsizetype>(0, qsizetype(total) - 4, bytes.size() - 4));
  // Lines end at CR LF, CR or LF; a last line end adds no empty line.
  const QString all = QString::fromUtf8(text);
  QString line;
  for (qsizetype i = 0; i < all.size(); ++i) {
    const QChar c = all[i];
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      m_lines.append(line);
      line.clear();
      // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
      if (c == QLatin1Char('\r') && i + 1 < all.size() && all[i + 1] == QLatin1Char('\n')) ++i;
    } else {
      line += c;
    }
  }
  if (!line.isEmpty()) m_lines.append(line);
}

void TOxaTableObjectsClipboardObject::SaveToClipboard() const {
  OXA_ASSERT_MSG(!g_mimeType.isEmpty(), QStringLiteral("Oxa_ClipBrd is not started"));
  auto* mime = new QMimeData;
  mime->setData(g_mimeType, ToBytes());
  // The clipboard takes the data and drops every other format it held.
  QGuiApplication::clipboard()->setMimeData(mime);
}

void TOxaTableObjectsClipboardObject::LoadFromClipboard() {
  m_lines.clear();
  if (!HasFormat()) return;
  FromBytes(QGuiApplication::clipboard()->mimeData()->data(g_mimeType));
}

bool TOxaTableObjectsClipboardObject::HasFormat() {
  if (g_mimeType.isEmpty()) return false;
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  return mime && mime->hasFormat(g_mimeType);
}

}  // namespace oxa
