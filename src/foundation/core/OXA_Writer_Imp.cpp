/*
 * Collects text as bytes in a linked chain of 8192-byte chunks and hands it out as one byte array
 * or one file. Bytes enter through WriteBuffer; the write position is the current chunk, the
 * number of full chunks before it and the fill of the current one, and reading, saving and
 * trimming rely on these three agreeing. Reset rewinds the position and keeps the chunks, while
 * Clear frees those after the first and then calls Reset. The indenting writer adds a level and a
 * ready-made indent string that WriteLn and WriteIndented put before the text.
 */
#include "OXA_Writer_Imp.h"

#include "OXA_Basis.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cstring>

namespace oxa {

TOxaByteSet OxaByteSet(std::initializer_list<unsigned char> bytes) {
  TOxaByteSet set;
  for (unsigned char b : bytes) set.set(b);
  return set;
}

namespace {
constexpr int kChunk = ToxaByteCollectorChunk::ChunkSize;
}

// ToxaWriter ----------------------------------------------------------------------------------------

ToxaWriter::ToxaWriter() : m_first(std::make_unique<ToxaByteCollectorChunk>()), m_current(m_first.get()) {}

ToxaWriter::~ToxaWriter() {
  // Unlink from the end, so a long chain is not freed by deep recursion.
  OXA_ASSERT(m_first);
  // Each step takes next out of a chunk before that chunk is deleted, so the delete meets an empty
  // link and frees one chunk.
  std::unique_ptr<ToxaByteCollectorChunk> chunk = std::move(m_first);
  while (chunk) chunk = std::move(chunk->next);
}

int ToxaWriter::GetSize() { return m_fullChunks * kChunk + m_fill; }

QByteArray ToxaWriter::GetText() {
  // The array starts uninitialized; the full chunks and the m_fill bytes after them cover it
  // exactly.
  QByteArray text(GetSize(), Qt::Uninitialized);
  char* out = text.data();
  ToxaByteCollectorChunk* chunk = m_first.get();
  for (int i = 0; i < m_fullChunks; ++i) {
    OXA_ASSERT(chunk);
    std::memcpy(out, chunk->bytes, kChunk);
    out += kChunk;
    chunk = chunk->next.get();
  }
  OXA_ASSERT(chunk == m_current);
  if (m_fill > 0) std::memcpy(out, chunk->bytes, m_fill);
  return text;
}

void ToxaWriter::WriteBuffer(const char* bytes, int count) {
  if (count <= 0) return;
  OXA_ASSERT(m_current);
  if (m_fill + count <= kChunk) {
    std::memcpy(m_current->bytes + m_fill, bytes, count);
    m_fill += count;
    return;
  }
  // A chunk filled to its last byte stays current with m_fill 8192 until more bytes come; first is
  // then 0. With m_fill 8000 and count 10000, 192 bytes finish this chunk, 8192 fill the next and
  // 1616 go into the third, so m_fullChunks rises by 2.
  const int first = kChunk - m_fill;
  if (first > 0) std::memcpy(m_current->bytes + m_fill, bytes, first);
  int placed = first;
  while (placed < count) {
    ++m_fullChunks;
    // A chunk kept by Reset or TrimTrailing is still linked here and is written over.
    if (!m_current->next) {
      m_current->next = std::make_unique<ToxaByteCollectorChunk>();
      m_current->next->previous = m_current;
    }
    m_current = m_current->next.get();
    const int part = std::min(kChunk, count - placed);
    std::memcpy(m_current->bytes, bytes + placed, part);
    placed += part;
    m_fill = part;
  }
}

void ToxaWriter::WriteString(const QByteArray& text) { WriteBuffer(text.constData(), int(text.size())); }

int ToxaWriter::TrimTrailing(const TOxaByteSet& set) {
  OXA_ASSERT(m_current);
  // Walk back over the set's bytes, across chunk borders.
  ToxaByteCollectorChunk* chunk = m_current;
  int chunkIndex = m_fullChunks;
  int offset = m_fill;  // bytes kept in chunk
  int removed = 0;
  for (;;) {
    while (offset > 0 && set.test(static_cast<unsigned char>(chunk->bytes[offset - 1]))) {
      --offset;
      ++removed;
    }
    if (offset > 0 || !chunk->previous) break;
    chunk = chunk->previous;
    --chunkIndex;
    offset = kChunk;
    // Looks at the last byte before moving back for good. With one full chunk ending in x and
    // three blanks in the second, trimming blanks answers 3 and leaves the second chunk current
    // with fill 0, size 8192.
    if (!set.test(static_cast<unsigned char>(chunk->bytes[kChunk - 1]))) {
      // The kept text ends exactly at this chunk's end: the chunk after it stays current, empty.
      chunk = chunk->next.get();
      ++chunkIndex;
      offset = 0;
      break;
    }
  }
  if (removed == 0) return 0;
  OXA_ASSERT(offset >= 0 && offset <= kChunk);
  m_current = chunk;
  m_fullChunks = chunkIndex;
  m_fill = offset;
  return removed;
}

void ToxaWriter::Clear() {
  OXA_ASSERT(m_first);
  // Once the rest is freed, m_current may point at a deleted chunk until Reset sets it back. Reset
  // is virtual, so a derived writer's own state is emptied too.
  std::unique_ptr<ToxaByteCollectorChunk> rest = std::move(m_first->next);
  while (rest) rest = std::move(rest->next);
  Reset();
}

void ToxaWriter::Reset() {
  m_current = m_first.get();
  m_fullChunks = 0;
  m_fill = 0;
}

int ToxaWriter::ChunkCount() const {
  int n = 0;
  for (const ToxaByteCollectorChunk* c = m_first.get(); c; c = c->next.get()) ++n;
  return n;
}

void ToxaWriter::SaveToFile(const QString& fileName) {
  const int size = GetSize();
  if (size == 0) return;

  const QFileInfo info(fileName);
  const int slash = int(fileName.lastIndexOf(QLatin1Char('/')));
  // "/a/b.xml" gives "/a" and "/b.xml" gives "/"; a name without a slash gives an empty folder and
  // ends in the exception below.
  const QString folder = slash > 0 ? fileName.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
  if (folder.isEmpty() || !QDir().mkpath(folder))
    throw Exception(QStringLiteral("Klarte ikke opprette mappa for fila: ") + fileName);

  QFile file(info.absoluteFilePath());
  if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
    throw Exception(QStringLiteral("Klarte ikke opprette fila: ") + fileName + QStringLiteral("\r\n") +
                    file.errorString());
  // The file must have its full size before it is mapped, since the bytes are copied straight into
  // the mapping.
  if (!file.resize(size))
    throw Exception(QStringLiteral("Klarte ikke skrive fila: ") + fileName + QStringLiteral("\r\n") +
                    file.errorString());
  uchar* view = file.map(0, size);
  if (!view)
    throw Exception(QStringLiteral("Klarte ikke skrive fila: ") + fileName + QStringLiteral("\r\n") +
                    file.errorString());
  uchar* out = view;
  ToxaByteCollectorChunk* chunk = m_first.get();
  for (int i = 0; i < m_fullChunks; ++i) {
    std::memcpy(out, chunk->bytes, kChunk);
    out += kChunk;
    chunk = chunk->next.get();
  }
  if (m_fill > 0) std::memcpy(out, chunk->bytes, m_fill);
  file.unmap(view);
  file.close();
}

// ToxaWriterWithIndentHandling ----------------------------------------------------------------------

void ToxaWriterWithIndentHandling::Reset() {
  // The indent unit survives a Reset; only the level and the current indent go back to nothing.
  ToxaWriter::Reset();
  m_level = 0;
  m_currentIndent.clear();
}

QString ToxaWriterWithIndentHandling::GetIndentString() { return m_unit; }

void ToxaWriterWithIndentHandling::SetIndentString(const QString& unit) {
  m_unit = unit;
  // m_currentIndent must equal m_unit repeated m_level times, because Unindent chops one unit off
  // its end.
  m_currentIndent = unit.repeated(m_level);
}

void ToxaWriterWithIndentHandling::Indent() {
  ++m_level;
  m_currentIndent += m_unit;
}

void ToxaWriterWithIndentHandling::Unindent() {
  --m_level;
  // An Unindent too many is absorbed: the level stays at 0.
  if (m_level < 0) {
    m_level = 0;
    m_currentIndent.clear();
  } else {
    m_currentIndent.chop(m_unit.size());
  }
}

void ToxaWriterWithIndentHandling::WriteLn(const QString& text) {
  WriteString(QString(m_currentIndent + text + QStringLiteral("\r\n")));
}

void ToxaWriterWithIndentHandling::WriteIndented(const QString& text) { WriteString(QString(m_currentIndent + text)); }

}  // namespace oxa
