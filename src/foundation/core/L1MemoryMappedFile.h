#pragma once
// A file mapped into memory, through which the text writers write their files in one piece.

#include "oxa_foundation_core_export.h"
#include "Exception.h"

#include <QtCore/QString>

#include <memory>

class QFile;

namespace oxa {

// Errors of the memory-mapped file.
class EMMFError : public Exception {
 public:
  using Exception::Exception;
};

// How the file is opened. fmCreate makes a new file (replacing one that exists), fmOpenRead reads
// an existing one, fmOpenWrite and fmOpenReadWrite write an existing one.
enum TFileOpenMode { fmCreate, fmOpenRead, fmOpenWrite, fmOpenReadWrite };

class OXA_FOUNDATION_CORE_EXPORT TL1MemoryMappedFile {
 public:
  // Opens (or creates) the file, maps size bytes of it (0: the whole file; a larger size extends a
  // writable file) and, with mapView, maps it into memory. Each failed step raises its own
  // EMMFError ("Failed to open or create file <name>", "Failed to create file mapping", "Failed to
  // map view of file") and leaves nothing open.
  TL1MemoryMappedFile(const QString& fileName, TFileOpenMode mode, qint64 size = 0, bool mapView = true);
  // Unmaps and closes; what was written into the view is then in the file.
  ~TL1MemoryMappedFile();
  TL1MemoryMappedFile(const TL1MemoryMappedFile&) = delete;
  TL1MemoryMappedFile& operator=(const TL1MemoryMappedFile&) = delete;

  // The mapped bytes; null without a view. Read-only for fmOpenRead.
  uchar* Data() const { return m_view; }
  // The file's size when it was opened.
  qint64 FileSize() const { return m_fileSize; }
  qint64 MapSize() const { return m_mapSize; }
  const QString& FileName() const { return m_fileName; }
  TFileOpenMode Mode() const { return m_mode; }

 private:
  QString m_fileName;
  qint64 m_mapSize = 0;
  qint64 m_fileSize = 0;
  TFileOpenMode m_mode;
  std::unique_ptr<QFile> m_file;
  uchar* m_view = nullptr;
};

}  // namespace oxa
