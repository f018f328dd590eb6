#pragma once
// The hand-made XML writer: element by element, indented by depth, with the program's own rules for
// where line breaks go (see IOxaManualXMLWriter).

#include "oxa_foundation_core_export.h"
#include "OXA_Writer.h"

namespace oxa {

class OXA_FOUNDATION_CORE_EXPORT TOxaManualXMLWriter : public ToxaWriterWithIndentHandlingImp,
                                                       public virtual IOxaManualXMLWriter {
 public:
  TOxaManualXMLWriter() = default;

  void Reset() override;

  void WriteXMLHeader() override;
  void WriteDocType(const QString& text) override;
  void WriteProcessingInstruction(const QString& target, const QString& data) override;
  void WriteComment(const QString& text) override;
  void WriteStartTagWithAttributes(const QString& name, const QStringList& attributeNamesAndValues, bool before,
                                   bool after) override;
  void WriteStartTag(const QString& name, bool before, bool after) override;
  void WriteStartTagOpen(const QString& name, bool before, bool after) override;
  void CloseStartTag(bool empty) override;
  void WriteEmptyElementWithAttributes(const QString& name, const QStringList& attributeNamesAndValues, bool before,
                                       bool after) override;
  void WriteEmptyElement(const QString& name, bool before, bool after) override;
  void WriteEndTag(const QString& name, bool before, bool after) override;
  // The two a derived writer may change.
  virtual void WriteElement(const QString& name, const QString& text, bool before, bool after) override;
  virtual void WriteCDATA(const QString& text) override;
  void Attributes(const QStringList& attributeNamesAndValues) override;
  void WriteAttribute(const QString& name, const QString& value) override;
  void WritePCData(const QString& text) override;

  // The texts as they are written into character data and into a quoted attribute value.
  static QString EscapeText(const QString& text);
  static QString QuoteAttributeValue(const QString& value);

 private:
  void LineBreak(bool before, bool after);
  void PendingBreakOnly();
  static void CheckAttributeList(const QStringList& list);

  bool m_outputStarted = false;
  bool m_breakPending = false;
};

}  // namespace oxa
