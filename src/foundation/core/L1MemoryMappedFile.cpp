#include "L1MemoryMappedFile.h"

#include <QtCore/QFile>

namespace oxa {

TL1MemoryMappedFile::TL1MemoryMappedFile(const QString& fileName, TFileOpenMode mode, qint64 size, bool mapView)
    : m_fileName(fileName), m_mode(mode), m_file(std::make_unique<QFile>(fileName)) {
  QIODevice::OpenMode openMode;
  switch (mode) {
    case fmCreate: openMode = QIODevice::ReadWrite | QIODevice::Truncate; break;
    case fmOpenRead: openMode = QIODevice::ReadOnly; break;
    default:
      // A writable mapping needs read access as well.
      openMode = QIODevice::ReadWrite | QIODevice::ExistingOnly;
      break;
  }
  if (!m_file->open(openMode)) throw EMMFError(QStringLiteral("Failed to open or create file ") + fileName);

  m_fileSize = m_file->size();
  m_mapSize = size > 0 ? size : m_fileSize;
  const bool readOnly = mode == fmOpenRead;
  // An empty mapping, or one beyond the end of a file that may not grow, cannot be made.
  if (m_mapSize <= 0 || (readOnly && m_mapSize > m_fileSize) ||
      (!readOnly && m_mapSize > m_fileSize && !m_file->resize(m_mapSize))) {
    m_file.reset();
    throw EMMFError(QStringLiteral("Failed to create file mapping"));
  }

  if (mapView) {
    m_view = m_file->map(0, m_mapSize);
    if (!m_view) {
      m_file.reset();
      throw EMMFError(QStringLiteral("Failed to map view of file"));
    }
  }
}

TL1MemoryMappedFile::~TL1MemoryMappedFile() {
  if (m_view) m_file->unmap(m_view);
  m_file->close();
}

}  // namespace oxa
