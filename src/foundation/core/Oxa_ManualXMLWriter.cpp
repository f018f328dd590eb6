/*
 * Writes XML piece by piece into the indenting text writer, escaping texts and attribute values on
 * the way. Two flags steer the layout: one says that output has begun, the other that the previous
 * item left a line break to be written before the next. Start tags raise the indent and end tags
 * lower it, so the caller must pair them; nothing here checks the names or the nesting.
 */
#include "Oxa_ManualXMLWriter.h"

#include "OXA_Basis.h"

namespace oxa {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kMaxAttributeStrings = 100;
const QChar kReplacement(0xFFFD);

// Characters XML 1.0 cannot carry at all, not even as a character reference.
bool isForbidden(char16_t c) {
  return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

// Must answer true for every character that escape changes, since escape returns the text as it is
// otherwise. Surrogates count even in valid pairs, because only the full pass tells a pair from a
// lone half.
bool needsWork(const QString& text, bool attribute) {
  for (QChar qc : text) {
    const char16_t c = qc.unicode();
    if (c == u'&' || c == u'<' || c == u'>' || c == u'\r' || isForbidden(c) || QChar::isSurrogate(c)) return true;
    if (attribute && (c == u'\t' || c == u'\n')) return true;
  }
  return false;
}

// Escapes & < > and the characters a parser would not give back as they were: CR everywhere (a
// parser turns it into LF), tab and LF inside attribute values (a parser turns them into blanks).
// Characters XML cannot hold become U+FFFD.
QString escape(const QString& text, bool attribute) {
  if (!needsWork(text, attribute)) return text;
  QString out;
  out.reserve(text.size() + 16);
  const int n = int(text.size());
  for (int i = 0; i < n; ++i) {
    const char16_t c = text.at(i).unicode();
    // A continue here goes on to the next character; a break leads to the checks below the switch,
    // which copy tab and LF unchanged outside attributes.
    switch (c) {
      case u'&': out += QStringLiteral("&amp;"); continue;
      case u'<': out += QStringLiteral("&lt;"); continue;
      case u'>': out += QStringLiteral("&gt;"); continue;
      case u'\r': out += QStringLiteral("&#13;"); continue;
      case u'\t':
        if (attribute) {
          out += QStringLiteral("&#9;");
          continue;
        }
        break;
      case u'\n':
        if (attribute) {
          out += QStringLiteral("&#10;");
          continue;
        }
        break;
      default: break;
    }
    if (isForbidden(c)) {
      out += kReplacement;
    } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
      out += text.at(i);
      // Takes the low half along with the high one; a half without its partner becomes U+FFFD.
      out += text.at(++i);
    } else if (QChar::isSurrogate(c)) {
      out += kReplacement;
    } else {
      out += text.at(i);
    }
  }
  return out;
}

}  // namespace

QString TOxaManualXMLWriter::EscapeText(const QString& text) { return escape(text, false); }

QString TOxaManualXMLWriter::QuoteAttributeValue(const QString& value) {
  // Escaping comes before the quotes are replaced; the other way round, the ampersand of &quot;
  // would be escaped again. A value with only double quotes is put in single quotes unchanged, and
  // one with both kinds gets &quot; inside double quotes.
  const QString text = escape(value, true);
  const bool hasDouble = text.contains(QLatin1Char('"'));
  if (!hasDouble) return QLatin1Char('"') + text + QLatin1Char('"');
  if (!text.contains(QLatin1Char('\''))) return QLatin1Char('\'') + text + QLatin1Char('\'');
  QString quoted = text;
  quoted.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void TOxaManualXMLWriter::Reset() {
  // Clear gets here as well, through the virtual call. With the flags left set, the next document
  // would begin with a line break.
  ToxaWriterWithIndentHandlingImp::Reset();
  m_outputStarted = false;
  m_breakPending = false;
}

void TOxaManualXMLWriter::LineBreak(bool before, bool after) {
  // A break asked for by this item and one left by the item before give a single break. The first
  // one in a document writes nothing and only marks the output as started, so the text does not
  // open with an empty line.
  if (before || m_breakPending) {
    if (m_outputStarted) WriteString(QString(kCrLf + CurrentIndent()));
    else m_outputStarted = true;
  }
  m_breakPending = after;
}

// The header, the DOCTYPE and CDATA break only for a pending break, and leave the flag as it is.
void TOxaManualXMLWriter::PendingBreakOnly() {
  if (!m_breakPending) return;
  if (m_outputStarted) WriteString(QString(kCrLf + CurrentIndent()));
  else m_outputStarted = true;
}

void TOxaManualXMLWriter::CheckAttributeList(const QStringList& list) {
  // At most 50 name and value pairs.
  OXA_ASSERT(list.size() <= kMaxAttributeStrings);
  if (list.size() % 2 != 0)
    RaiseInternalError(QStringLiteral("AttributeNameAndValues must have an even number of elements/strings."),
                       QStringLiteral("OxaManualXMLWriter.Attributes"));
}

void TOxaManualXMLWriter::WriteXMLHeader() {
  PendingBreakOnly();
  // No encoding is named: XML then assumes UTF-8, which is what the writer produces.
  WriteString("<?xml version=\"1.0\"?>");
  m_breakPending = true;
  m_outputStarted = true;
}

void TOxaManualXMLWriter::WriteDocType(const QString& text) {
  PendingBreakOnly();
  // The text goes in unescaped, so the caller must supply a valid declaration.
  WriteString(QString(QStringLiteral("<!DOCTYPE ") + text + QLatin1Char('>')));
  m_breakPending = true;
  m_outputStarted = true;
}

void TOxaManualXMLWriter::WriteProcessingInstruction(const QString& target, const QString& data) {
  // Entities mean nothing inside an instruction; only "?>" would end it early.
  QString body = data;
  // Neither this nor WriteComment looks at the break flags; a pending break stays for a later
  // item.
  body.replace(QStringLiteral("?>"), QStringLiteral("? >"));
  WriteString(QString(QStringLiteral("<?") + target + QLatin1Char(' ') + body + QStringLiteral("?>")));
}

void TOxaManualXMLWriter::WriteComment(const QString& text) {
  // "--" may not occur inside a comment, nor may it end in "-".
  QString body = text;
  while (body.contains(QStringLiteral("--"))) body.replace(QStringLiteral("--"), QStringLiteral("- -"));
  // The loop above may need a second pass: three hyphens become "- --" first and "- - -" after it.
  if (body.endsWith(QLatin1Char('-'))) body += QLatin1Char(' ');
  WriteString(QString(QStringLiteral("<!--") + body + QStringLiteral("-->")));
}

void TOxaManualXMLWriter::WriteStartTagWithAttributes(const QString& name, const QStringList& attributeNamesAndValues,
                                                      bool before, bool after) {
  // Checked before anything is written, so an odd list is reported ahead of the line break and the
  // tag name. Attributes checks again because it can be called on its own.
  CheckAttributeList(attributeNamesAndValues);
  LineBreak(before, after);
  WriteString(QString(QLatin1Char('<') + name));
  Attributes(attributeNamesAndValues);
  WriteString(">");
  Indent();
}

void TOxaManualXMLWriter::WriteStartTag(const QString& name, bool before, bool after) {
  LineBreak(before, after);
  WriteString(QString(QLatin1Char('<') + name + QLatin1Char('>')));
  Indent();
}

void TOxaManualXMLWriter::WriteStartTagOpen(const QString& name, bool before, bool after) {
  LineBreak(before, after);
  // The tag stays open for WriteAttribute or Attributes until CloseStartTag ends it.
  WriteString(QString(QLatin1Char('<') + name));
}

void TOxaManualXMLWriter::CloseStartTag(bool empty) {
  // An empty element does not raise the indent, so no WriteEndTag may follow it.
  if (empty) {
    WriteString("/>");
  } else {
    WriteString(">");
    Indent();
  }
}

void TOxaManualXMLWriter::WriteEmptyElementWithAttributes(const QString& name,
                                                          const QStringList& attributeNamesAndValues, bool before,
                                                          bool after) {
  CheckAttributeList(attributeNamesAndValues);
  LineBreak(before, after);
  WriteString(QString(QLatin1Char('<') + name));
  Attributes(attributeNamesAndValues);
  WriteString("/>");
}

void TOxaManualXMLWriter::WriteEmptyElement(const QString& name, bool before, bool after) {
  LineBreak(before, after);
  WriteString(QString(QLatin1Char('<') + name + QStringLiteral("/>")));
}

void TOxaManualXMLWriter::WriteEndTag(const QString& name, bool before, bool after) {
  // Lowering the indent before the break puts the end tag in the column of its start tag, whose
  // own break was written before Indent.
  Unindent();
  LineBreak(before, after);
  WriteString(QString(QStringLiteral("</") + name + QLatin1Char('>')));
}

void TOxaManualXMLWriter::WriteElement(const QString& name, const QString& text, bool before, bool after) {
  LineBreak(before, after);
  WriteString(QString(QLatin1Char('<') + name + QLatin1Char('>') + EscapeText(text) + QStringLiteral("</") + name +
                      QLatin1Char('>')));
}

void TOxaManualXMLWriter::Attributes(const QStringList& attributeNamesAndValues) {
  CheckAttributeList(attributeNamesAndValues);
  for (int i = 0; i + 1 < attributeNamesAndValues.size(); i += 2)
    WriteAttribute(attributeNamesAndValues.at(i), attributeNamesAndValues.at(i + 1));
}

void TOxaManualXMLWriter::WriteAttribute(const QString& name, const QString& value) {
  // A left-out attribute reads back through GetAttributeValue as the caller's default, not as an
  // empty text.
  if (value.isEmpty()) return;
  WriteString(QString(QLatin1Char(' ') + name + QLatin1Char('=') + QuoteAttributeValue(value)));
}

void TOxaManualXMLWriter::WritePCData(const QString& text) {
  // A single blank is written at once and leaves a pending break pending.
  if (text == QLatin1String(" ")) {
    WriteString(" ");
    return;
  }
  if (m_breakPending) {
    // The break is written without the indent, so no indent blanks become part of the text.
    // Clearing the flag lets the next item follow on the same line unless it asks for a break.
    if (m_outputStarted) WriteString(kCrLf);
    else m_outputStarted = true;
    m_breakPending = false;
  }
  WriteString(EscapeText(text));
}

void TOxaManualXMLWriter::WriteCDATA(const QString& text) {
  PendingBreakOnly();
  // A CDATA section cannot hold "]]>": end the section inside it and open the next.
  QString body = text;
  // The two brackets end one section and the closing angle bracket starts the next, so a parser
  // that joins the sections gets the original text back.
  body.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
  WriteString(QString(QStringLiteral("<![CDATA[") + body + QStringLiteral("]]>")));
}

}  // namespace oxa
