/*
 * Works out which image format a run of bytes holds and, for loading, decodes it. Detection sits
 * in GetGraphicClassForStream, which asks Qt first, then tries the JFIF test, then settles for
 * bmp. The BLOB path wraps its bytes in a QBuffer and goes on to decode; the grid path reads the
 * cell's bytes through the in-place stream and stops at the format name.
 */
#include "OXA_Graphics.h"

#include "OXA_Basis.h"
#include "db/DataSet.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <cstring>

namespace oxa {

void ToxaMemoryStreamReadOnly::SetBuffer(const char* buffer, qint64 size) {
  if (isOpen()) close();
  // A null buffer forces the size to 0, so readData never copies from it, whatever size the caller
  // gave.
  m_buffer = buffer;
  m_size = buffer ? size : 0;
  // Open for writing too, so that a write is answered with 0 bytes rather than refused.
  open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

qint64 ToxaMemoryStreamReadOnly::readData(char* data, qint64 maxSize) {
  const qint64 at = pos();
  // Cuts the request to what is left: 10 bytes with the position at 7 and maxSize 8 give 3. At or
  // past the end the count is 0.
  const qint64 n = std::max<qint64>(0, std::min(maxSize, m_size - at));
  if (n > 0) std::memcpy(data, m_buffer + at, size_t(n));
  return n;
}

namespace OXA_Graphics {

namespace {
const unsigned char kJfif[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
}

bool IsJPEGStream(QIODevice* stream, bool fromStart) {
  OXA_ASSERT(stream != nullptr);
  if (fromStart) stream->seek(0);
  // Too short a rest answers false with nothing read: 12 bytes at position 4 leave 8.
  if (stream->size() - stream->pos() < 10) return false;
  char head[10];
  if (stream->read(head, 10) != 10) return false;
  return std::memcmp(head, kJfif, 10) == 0;
}

QByteArray GetGraphicClassForStream(QIODevice* stream) {
  OXA_ASSERT(stream != nullptr);
  OXA_ASSERT(!QImageReader::supportedImageFormats().isEmpty());
  const qint64 position = stream->pos();
  stream->seek(0);
  QByteArray format = QImageReader::imageFormat(stream);
  if (format.isEmpty()) format = IsJPEGStream(stream, true) ? QByteArray("jpeg") : QByteArray("bmp");
  // The JFIF test may have moved the stream ten bytes in, so the caller's position is put back.
  stream->seek(position);
  return format;
}

QImage LoadPictureFromBytes(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  const QByteArray format = GetGraphicClassForStream(&buffer);
  buffer.seek(0);
  QImageReader reader(&buffer, format);
  // Only the format the content showed is tried, as a picture class of that kind would.
  reader.setDecideFormatFromContent(false);
  QImage image = reader.read();
  // Bytes that no test knew arrive here labelled bmp, so this is where they are found to be no
  // picture.
  if (image.isNull()) throw Exception(reader.errorString());
  return image;
}

bool LoadPictureFromBlobField(const db::Field* field, QImage* picture) {
  OXA_ASSERT(field != nullptr);
  OXA_ASSERT(picture != nullptr);
  // A null field and an empty one meet in the same false. A load that raises leaves the picture
  // untouched as well.
  const QByteArray bytes = field->isNull() ? QByteArray() : field->asBytes();
  if (bytes.isEmpty()) return false;
  *picture = LoadPictureFromBytes(bytes);
  return true;
}

QByteArray GraphicFromTreeListColumn(int column, const QModelIndex& node, int role) {
  OXA_ASSERT(column >= 0);
  OXA_ASSERT(node.isValid());
  const QVariant value = node.siblingAtColumn(column).data(role);
  if (!VarHasValue(value)) return {};
  QByteArray bytes;
  if (value.metaType().id() == QMetaType::QByteArray) {
    bytes = value.toByteArray();
  } else if (value.metaType().id() == QMetaType::QString) {
    // A string of bytes: each character one byte.
    bytes = value.toString().toLatin1();
  } else {
    return {};
  }
  if (bytes.isEmpty()) return {};
  // The stream points into bytes, which must therefore stay alive and unchanged until the format
  // is found.
  ToxaMemoryStreamReadOnly stream(bytes.constData(), bytes.size());
  return GetGraphicClassForStream(&stream);
}

}  // namespace OXA_Graphics

}  // namespace oxa
