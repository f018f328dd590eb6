#pragma once
// Contracts of the text writers. Every document the program stores or exchanges (layouts, queries,
// copy set-ups, process strings) is built in a writer and read out as one text or saved to a file.
//
// A writer collects bytes. Text handed in as QString is written as UTF-8, the encoding the
// documents are stored and read back in.
//
// The in-memory text writers put the bytes into a chain of fixed 8192-byte chunks, so appending
// never copies what is already written, and a writer kept for reuse allocates nothing in later
// rounds of the same size. Callers create a writer with std::make_shared and keep only its
// interface.

#include "oxa_foundation_core_export.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <bitset>
#include <initializer_list>
#include <memory>

namespace oxa {

// A set of byte values, for trimming.
using TOxaByteSet = std::bitset<256>;
OXA_FOUNDATION_CORE_EXPORT TOxaByteSet OxaByteSet(std::initializer_list<unsigned char> bytes);

class IoxaWriter {
 public:
  virtual ~IoxaWriter() = default;

  // Every byte written, in order.
  virtual QByteArray GetText() = 0;
  virtual int GetSize() = 0;
  virtual void WriteBuffer(const char* bytes, int count) = 0;
  // The bytes of the text (no terminator).
  virtual void WriteString(const QByteArray& text) = 0;
  void WriteString(const QString& text) { WriteString(text.toUtf8()); }
  void WriteString(const char* text) { WriteString(QByteArray(text)); }
  // Writes exactly the text to the file, making its folder first; an empty writer leaves the file
  // alone.
  virtual void SaveToFile(const QString& fileName) = 0;
  // Removes trailing bytes of the set; answers how many.
  virtual int TrimTrailing(const TOxaByteSet& set) = 0;
  // Empties the writer and gives back every chunk but the first.
  virtual void Clear() = 0;
  // Empties the writer and keeps its chunks for the next round.
  virtual void Reset() = 0;
};

class IoxaWriterWithIndentHandling : public virtual IoxaWriter {
 public:
  virtual QString GetIndentString() = 0;
  virtual void SetIndentString(const QString& unit) = 0;
  virtual void Indent() = 0;
  virtual void Unindent() = 0;
  // The current indent, the text and CR LF.
  virtual void WriteLn(const QString& text) = 0;
  // The current indent and the text.
  virtual void WriteIndented(const QString& text) = 0;
};

// XML written by hand, element by element. "before" asks for a line break before the element,
// "after" leaves one pending after it. Names are written as given; texts and attribute values are
// escaped so that any text gives well-formed XML (text without & < > and control characters is
// written unchanged).
class IOxaManualXMLWriter : public virtual IoxaWriterWithIndentHandling {
 public:
  virtual void WriteXMLHeader() = 0;
  virtual void WriteDocType(const QString& text) = 0;
  virtual void WriteProcessingInstruction(const QString& target, const QString& data) = 0;
  virtual void WriteComment(const QString& text) = 0;
  // The list holds name, value, name, value...; pairs with an empty value are left out.
  virtual void WriteStartTagWithAttributes(const QString& name, const QStringList& attributeNamesAndValues, bool before,
                                           bool after) = 0;
  virtual void WriteStartTag(const QString& name, bool before, bool after) = 0;
  // "<name"; attributes and CloseStartTag follow.
  virtual void WriteStartTagOpen(const QString& name, bool before, bool after) = 0;
  virtual void CloseStartTag(bool empty) = 0;
  virtual void WriteEmptyElementWithAttributes(const QString& name, const QStringList& attributeNamesAndValues,
                                               bool before, bool after) = 0;
  virtual void WriteEmptyElement(const QString& name, bool before, bool after) = 0;
  virtual void WriteEndTag(const QString& name, bool before, bool after) = 0;
  virtual void WriteElement(const QString& name, const QString& text, bool before, bool after) = 0;
  virtual void Attributes(const QStringList& attributeNamesAndValues) = 0;
  virtual void WriteAttribute(const QString& name, const QString& value) = 0;
  virtual void WritePCData(const QString& text) = 0;
  virtual void WriteCDATA(const QString& text) = 0;
};

// One block of the chain. The writer owns the chain through the next links.
class ToxaByteCollectorChunk {
 public:
  static constexpr int ChunkSize = 8192;

  char bytes[ChunkSize];
  ToxaByteCollectorChunk* previous = nullptr;
  std::unique_ptr<ToxaByteCollectorChunk> next;
};

class OXA_FOUNDATION_CORE_EXPORT ToxaWriter : public virtual IoxaWriter {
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

class OXA_FOUNDATION_CORE_EXPORT ToxaWriterWithIndentHandling : public ToxaWriter,
                                                                public virtual IoxaWriterWithIndentHandling {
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
