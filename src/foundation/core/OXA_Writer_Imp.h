#pragma once
// The in-memory text writers. Bytes go into a chain of fixed 8192-byte chunks, so appending never
// copies what is already written, and a writer kept for reuse allocates nothing in later rounds of
// the same size. Callers create a writer with std::make_shared and keep only its interface.

#include "OXA_Writer.h"

#include <memory>

namespace oxa {

// One block of the chain. The writer owns the chain through the next links.
class ToxaByteCollectorChunk {
 public:
  static constexpr int ChunkSize = 8192;

  char bytes[ChunkSize];
  ToxaByteCollectorChunk* previous = nullptr;
  std::unique_ptr<ToxaByteCollectorChunk> next;
};

class ToxaWriter : public virtual IoxaWriter {
 public:
  ToxaWriter();
  ~ToxaWriter() override;
  ToxaWriter(const ToxaWriter&) = delete;
  ToxaWriter& operator=(const ToxaWriter&) = delete;

  using IoxaWriter::WriteString;

  QByteArray GetText() override;
  int GetSize() override;
  void WriteBuffer(const char* bytes, int count) override;
  void WriteString(const QByteArray& text) override;
  int TrimTrailing(const TOxaByteSet& set) override;

  // The three operations a derived writer may extend.
  void Clear() override;
  void Reset() override;
  void SaveToFile(const QString& fileName) override;

  // The number of chunks linked in the chain, in use or kept for reuse.
  int ChunkCount() const;

 private:
  std::unique_ptr<ToxaByteCollectorChunk> m_first;
  ToxaByteCollectorChunk* m_current = nullptr;
  int m_fullChunks = 0;  // chunks before the current one, each holding 8192 bytes
  int m_fill = 0;        // bytes used in the current chunk
};

class ToxaWriterWithIndentHandling : public ToxaWriter, public virtual IoxaWriterWithIndentHandling {
 public:
  ToxaWriterWithIndentHandling() = default;

  void Reset() override;

  QString GetIndentString() override;
  void SetIndentString(const QString& unit) override;
  void Indent() override;
  void Unindent() override;
  void WriteLn(const QString& text) override;
  void WriteIndented(const QString& text) override;

  int IndentLevel() const { return m_level; }

 protected:
  const QString& CurrentIndent() const { return m_currentIndent; }

 private:
  int m_level = 0;
  QString m_unit = QStringLiteral("   ");
  QString m_currentIndent;
};

class ToxaWriterWithIndentHandlingImp : public ToxaWriterWithIndentHandling {
 public:
  ToxaWriterWithIndentHandlingImp() = default;
};

}  // namespace oxa
