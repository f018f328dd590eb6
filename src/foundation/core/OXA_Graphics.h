#pragma once
// Pictures that reach the client as bytes (BLOB fields, picture cells of grids): which image format
// can read them, and loading them.

#include "oxa_foundation_core_export.h"
#include <QtCore/QByteArray>
#include <QtCore/QIODevice>
#include <QtCore/QModelIndex>

class QImage;

namespace oxa {

namespace db {
class Field;
}

// Reads an existing buffer in place, copying nothing; writes nothing (a write reports 0 bytes).
class OXA_FOUNDATION_CORE_EXPORT ToxaMemoryStreamReadOnly : public QIODevice {
 public:
  ToxaMemoryStreamReadOnly() = default;
  ToxaMemoryStreamReadOnly(const char* buffer, qint64 size) { SetBuffer(buffer, size); }
  // The buffer must outlive the reading. Opens the stream at position 0.
  void SetBuffer(const char* buffer, qint64 size);

  qint64 size() const override { return m_size; }
  bool isSequential() const override { return false; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return 0; }

 private:
  const char* m_buffer = nullptr;
  qint64 m_size = 0;
};

namespace OXA_Graphics {

// True when ten bytes from the start (fromStart) or from the current position are the start of a
// JFIF file: FF D8 FF E0 00 10 'J' 'F' 'I' 'F'. The stream is left after the bytes read.
OXA_FOUNDATION_CORE_EXPORT bool IsJPEGStream(QIODevice* stream, bool fromStart);
// The image format that reads the stream's content ("png", "gif", "tiff", ...); "jpeg" when only
// the JFIF test knows it; "bmp" otherwise. Never empty; the position is kept.
OXA_FOUNDATION_CORE_EXPORT QByteArray GetGraphicClassForStream(QIODevice* stream);
// False for an empty BLOB, the picture unchanged. Otherwise loads the BLOB by the format its
// content shows into the picture and answers true; bytes no format reads raise the image reader's
// error.
OXA_FOUNDATION_CORE_EXPORT bool LoadPictureFromBlobField(const db::Field* field, QImage* picture);
// The image format of the picture in a grid cell: the node's value in the column (bytes, or a
// string whose characters are the bytes), read in place; empty (no format) for a null or empty
// value.
OXA_FOUNDATION_CORE_EXPORT QByteArray GraphicFromTreeListColumn(int column, const QModelIndex& node,
                                                                int role = Qt::EditRole);
// Loads bytes by the format their content shows; raises the image reader's error when they are no
// picture.
QImage LoadPictureFromBytes(const QByteArray& bytes);

}  // namespace OXA_Graphics

}  // namespace oxa
