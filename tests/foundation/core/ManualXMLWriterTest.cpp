// The hand-made XML writer and the XML reading helpers.
#include "OXA_XDom.h"
#include "Oxa_ManualXMLWriter.h"

#include "Exception.h"

#include <gtest/gtest.h>

using namespace oxa;

namespace {

// The indent is three blanks a level, so a tag at depth two begins after six blanks, as the
// expected strings below spell out. A new writer for a case starts with no depth and no pending
// break from the case before.
std::shared_ptr<IOxaManualXMLWriter> newWriter() {
  auto w = std::make_shared<TOxaManualXMLWriter>();
  w->SetIndentString(QStringLiteral("   "));
  return w;
}

// GetText gives UTF-8 bytes. Decoding them here lets the tests compare with string literals that
// hold letters such as å and 日.
QString text(const std::shared_ptr<IOxaManualXMLWriter>& w) { return QString::fromUtf8(w->GetText()); }

// A layout document written the way its writer does, and the exact bytes that must come out: what
// stored documents look like.
TEST(ManualXMLWriterTest, ALayoutDocumentComesOutByteForByte) {
  auto w = newWriter();
  w->WriteStartTag(QStringLiteral("Layout"), true, true);
  // The attribute list is flat: name, value, name, value. The two flags ask for a line break
  // before and after the tag; the one after is held back until something more is written.
  w->WriteStartTagWithAttributes(QStringLiteral("Node"),
                                 {QStringLiteral("ID"), QStringLiteral("1"), QStringLiteral("TableID"),
                                  QStringLiteral("105")},
                                 true, true);
  w->WriteStartTagWithAttributes(QStringLiteral("Node"),
                                 {QStringLiteral("ID"), QStringLiteral("2"), QStringLiteral("TableID"),
                                  QStringLiteral("101")},
                                 true, true);
  w->WriteEndTag(QStringLiteral("Node"), true, true);
  w->WriteEndTag(QStringLiteral("Node"), true, true);
  w->WriteStartTag(QStringLiteral("Fields"), true, true);
  // Caption has a null value, and the expected bytes hold no Caption attribute at all: the writer
  // leaves such a pair out rather than writing an empty one.
  w->WriteEmptyElementWithAttributes(QStringLiteral("Field"),
                                     {QStringLiteral("ID"), QStringLiteral("10502"), QStringLiteral("Node"),
                                      QStringLiteral("1"), QStringLiteral("Caption"), QString()},
                                     true, true);
  w->WriteEndTag(QStringLiteral("Fields"), true, true);
  w->WriteElement(QStringLiteral("Sortering"), QStringLiteral("TITTEL"), true, true);
  // The start tag has its after flag clear and the end tag its before flag clear, so the text
  // stands directly between them. A break on either side would become part of the element's text
  // when it is read back.
  w->WriteStartTag(QStringLiteral("Tekst"), true, false);
  // Quotes and apostrophes come out as they are in character data; it is in attribute values that
  // they can clash with the delimiter.
  w->WritePCData(QStringLiteral("Kort tekst: \"sitat\" og 'enkle'"));
  w->WriteEndTag(QStringLiteral("Tekst"), false, true);
  w->WriteEndTag(QStringLiteral("Layout"), true, true);
  // Lines end in CR LF. The last end tag has its after flag set, yet the text ends at the tag,
  // since that break is still pending and nothing follows to bring it out.
  const QByteArray expected = "<Layout>\r\n"
                              "   <Node ID=\"1\" TableID=\"105\">\r\n"
                              "      <Node ID=\"2\" TableID=\"101\">\r\n"
                              "      </Node>\r\n"
                              "   </Node>\r\n"
                              "   <Fields>\r\n"
                              "      <Field ID=\"10502\" Node=\"1\"/>\r\n"
                              "   </Fields>\r\n"
                              "   <Sortering>TITTEL</Sortering>\r\n"
                              "   <Tekst>Kort tekst: \"sitat\" og 'enkle'</Tekst>\r\n"
                              "</Layout>";
  EXPECT_EQ(w->GetText(), expected);
}

TEST(ManualXMLWriterTest, LineBreakRules) {
  {
    SCOPED_TRACE("a document that begins with a start tag with before set has no leading break");
    auto w = newWriter();
    w->WriteStartTag(QStringLiteral("A"), true, true);
    EXPECT_EQ(text(w), QStringLiteral("<A>"));
  }
  {
    SCOPED_TRACE("the header leaves a break pending");
    auto w = newWriter();
    w->WriteXMLHeader();
    // Both flags are clear here, so the break between the header and the tag comes from the header
    // alone.
    w->WriteStartTag(QStringLiteral("A"), false, false);
    EXPECT_EQ(text(w), QStringLiteral("<?xml version=\"1.0\"?>\r\n<A>"));
  }
  {
    SCOPED_TRACE("an element with before clear and after set leaves a break pending");
    auto w = newWriter();
    w->WriteStartTag(QStringLiteral("R"), true, false);
    w->WriteElement(QStringLiteral("A"), QStringLiteral("1"), false, true);
    // A's after flag puts B on a new line with the three blanks of depth one, though B's own
    // before flag is clear. C follows B directly, as neither B's after flag nor C's before flag is
    // set.
    w->WriteElement(QStringLiteral("B"), QStringLiteral("2"), false, false);
    w->WriteElement(QStringLiteral("C"), QStringLiteral("3"), false, false);
    EXPECT_EQ(text(w), QStringLiteral("<R><A>1</A>\r\n   <B>2</B><C>3</C>"));
  }
  {
    SCOPED_TRACE("output starts with the first break decision, so a first element without any break starts nothing");
    auto w = newWriter();
    // A's after flag has no effect on B, while B's after flag does put C on a new line. There is
    // no indent, as no element is open.
    w->WriteElement(QStringLiteral("A"), QStringLiteral("1"), false, true);
    w->WriteElement(QStringLiteral("B"), QStringLiteral("2"), false, true);
    w->WriteElement(QStringLiteral("C"), QStringLiteral("3"), false, false);
    EXPECT_EQ(text(w), QStringLiteral("<A>1</A><B>2</B>\r\n<C>3</C>"));
  }
  {
    SCOPED_TRACE("character data after a pending break starts a new line without indent");
    auto w = newWriter();
    w->WriteStartTag(QStringLiteral("A"), true, true);
    // The break comes from A's after flag. An indent here would add blanks to the character data,
    // while the end tag below is at depth zero and has none to write.
    w->WritePCData(QStringLiteral("tekst"));
    w->WriteEndTag(QStringLiteral("A"), true, true);
    EXPECT_EQ(text(w), QStringLiteral("<A>\r\ntekst\r\n</A>"));
  }
  {
    SCOPED_TRACE("a single blank is written as it is, and keeps the pending break");
    auto w = newWriter();
    w->WriteStartTag(QStringLiteral("A"), true, true);
    // The blank comes out ahead of the break, and B then gets the break and the indent that A left
    // pending, though both of its own flags are clear.
    w->WritePCData(QStringLiteral(" "));
    w->WriteEmptyElement(QStringLiteral("B"), false, false);
    EXPECT_EQ(text(w), QStringLiteral("<A> \r\n   <B/>"));
  }
  {
    SCOPED_TRACE("DOCTYPE, instruction, comment and CDATA");
    auto w = newWriter();
    // These four calls take no break flags. The result has its one line break between the comment
    // and the CDATA section, and the angle brackets inside CDATA stay unescaped.
    w->WriteDocType(QStringLiteral("Layout"));
    w->WriteProcessingInstruction(QStringLiteral("oxa"), QStringLiteral("versjon=2"));
    w->WriteComment(QStringLiteral("merknad"));
    w->WriteCDATA(QStringLiteral("rå <tekst>"));
    EXPECT_EQ(text(w), QStringLiteral("<!DOCTYPE Layout><?oxa versjon=2?><!--merknad-->\r\n<![CDATA[rå <tekst>]]>"));
  }
  {
    SCOPED_TRACE("open tag, attributes and closing");
    auto w = newWriter();
    // The tag stays open after this call, so attributes can be added until CloseStartTag ends it:
    // false gives the plain end of a start tag, true gives an empty element. The null value of tom
    // adds nothing. B, closed as empty, must not count as an open level, or the end tag of A would
    // be indented.
    w->WriteStartTagOpen(QStringLiteral("A"), true, true);
    w->WriteAttribute(QStringLiteral("x"), QStringLiteral("1"));
    w->WriteAttribute(QStringLiteral("tom"), QString());
    w->CloseStartTag(false);
    w->WriteStartTagOpen(QStringLiteral("B"), true, false);
    w->CloseStartTag(true);
    w->WriteEndTag(QStringLiteral("A"), true, true);
    EXPECT_EQ(text(w), QStringLiteral("<A x=\"1\">\r\n   <B/>\r\n</A>"));
  }
}

TEST(ManualXMLWriterTest, ResetClearsTheFlagsAndTheDepth) {
  auto w = newWriter();
  w->WriteStartTag(QStringLiteral("A"), true, true);
  w->WriteStartTag(QStringLiteral("B"), true, true);
  // Two elements are open and a break is pending at this point. A depth left over would put D
  // behind nine blanks instead of three, and a break left over would come before C.
  w->Reset();
  w->WriteStartTag(QStringLiteral("C"), true, true);
  w->WriteEmptyElement(QStringLiteral("D"), true, true);
  EXPECT_EQ(text(w), QStringLiteral("<C>\r\n   <D/>"));
}

// The written text includes the delimiting quotes, since which kind is chosen is part of what is
// checked.
struct QuoteCase {
  const char* name;
  QString value;
  QString written;
};

TEST(ManualXMLWriterTest, AttributeValuesAreQuotedByTheirContent) {
  // Double quotes are the normal delimiter. A value with a double quote and no single quote goes
  // in single quotes unescaped; with both kinds it goes in double quotes and the inner ones become
  // &quot;. Line breaks and tabs become character references, because a parser turns raw ones in
  // an attribute value into blanks.
  const QuoteCase cases[] = {
      {"plain", QStringLiteral("abc"), QStringLiteral("\"abc\"")},
      {"single quote", QStringLiteral("O'Brien"), QStringLiteral("\"O'Brien\"")},
      {"double quote only", QStringLiteral("si \"hei\""), QStringLiteral("'si \"hei\"'")},
      {"both kinds", QStringLiteral("O'Brien sa \"hei\""), QStringLiteral("\"O'Brien sa &quot;hei&quot;\"")},
      {"ampersand and angles", QStringLiteral("a & b < c > d"), QStringLiteral("\"a &amp; b &lt; c &gt; d\"")},
      {"entity-looking text stays data", QStringLiteral("&amp;"), QStringLiteral("\"&amp;amp;\"")},
      {"line break and tab", QStringLiteral("a\r\nb\tc"), QStringLiteral("\"a&#13;&#10;b&#9;c\"")},
      {"non-Latin letters unchanged", QStringLiteral("Ærøskøbing Ελληνικά 日本語"),
       QStringLiteral("\"Ærøskøbing Ελληνικά 日本語\"")},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = newWriter();
    // WriteAttribute can be called without an open tag and writes its own leading blank, so the
    // result is compared from that blank on.
    w->WriteAttribute(QStringLiteral("v"), c.value);
    EXPECT_EQ(text(w), QStringLiteral(" v=") + c.written);
  }
}

TEST(ManualXMLWriterTest, AnOddAttributeListRaisesBeforeAnythingIsWritten) {
  // One writer serves all three calls: a call that raises must leave it empty, so the next kind
  // starts from the same state.
  auto w = newWriter();
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    // Three strings make one full pair and a name without a value.
    const QStringList odd = {QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("b")};
    try {
      if (kind == 0) w->WriteStartTagWithAttributes(QStringLiteral("E"), odd, true, true);
      if (kind == 1) w->WriteEmptyElementWithAttributes(QStringLiteral("E"), odd, true, true);
      if (kind == 2) w->Attributes(odd);
      FAIL() << "no error";
    } catch (const EAssertionFailed&) {
      // Handlers are tried in order, so this one stands before the handler for Exception and tells
      // a failed precondition apart from the internal error.
      FAIL() << "the internal error was expected, not a precondition";
    } catch (const Exception& e) {
      EXPECT_TRUE(
          e.message().contains(QStringLiteral("AttributeNameAndValues must have an even number of elements/strings.")));
      EXPECT_TRUE(e.message().contains(QStringLiteral("OxaManualXMLWriter.Attributes")));
    }
    EXPECT_EQ(w->GetSize(), 0);
  }
  QStringList tooMany;
  // The count 102 is even, so it is the length of the list and not a missing value that is
  // refused, and by a precondition this time.
  for (int i = 0; i < 102; ++i) tooMany << QStringLiteral("n%1").arg(i);
  EXPECT_THROW(w->WriteStartTagWithAttributes(QStringLiteral("E"), tooMany, true, true), EAssertionFailed);
  EXPECT_EQ(w->GetSize(), 0);
}

// Texts that must come back unchanged through writing and parsing, as element text, character
// data, attribute value and CDATA.
TEST(ManualXMLWriterTest, AnyTextRoundTripsThroughTheParser) {
  // The list holds markup that would end its element if written raw, entity-like text that must
  // not be decoded, a character that takes two UTF-16 units, the mark that ends a CDATA section,
  // and blanks at both ends that must survive.
  const QStringList texts = {
      QStringLiteral("vanleg tekst"),
      QStringLiteral("Fisk & chips"),
      QStringLiteral("a < b > c"),
      QStringLiteral("</Verdi><Inject a=\"1\"/>"),
      QStringLiteral("O'Brien"),
      QStringLiteral("\"sitat\""),
      QStringLiteral("O'Brien sa \"hei\" & gjekk"),
      QStringLiteral("&amp; &lt; &#65; &quot;"),
      QStringLiteral("Blåbærsyltetøy ÆØÅ æøå"),
      QStringLiteral("Ελληνικά, Русский, 日本語, עברית"),
      QStringLiteral("😀 utanfor grunnplanet"),
      QStringLiteral("linje1\nlinje2\r\nlinje3\tfane"),
      QStringLiteral("]]> inne i teksten"),
      QStringLiteral("  blanke i endane  "),
  };
  for (const QString& t : texts) {
    SCOPED_TRACE(t.toStdString());
    auto w = newWriter();
    w->WriteXMLHeader();
    w->WriteStartTagWithAttributes(QStringLiteral("Dok"), {QStringLiteral("verdi"), t}, true, true);
    w->WriteElement(QStringLiteral("Element"), t, true, true);
    // No break is asked for inside Data or Rå, as it would be read back as part of the text that
    // is compared.
    w->WriteStartTag(QStringLiteral("Data"), true, false);
    w->WritePCData(t);
    w->WriteEndTag(QStringLiteral("Data"), false, true);
    w->WriteStartTag(QStringLiteral("Rå"), true, false);
    w->WriteCDATA(t);
    w->WriteEndTag(QStringLiteral("Rå"), false, true);
    // The comment is not read back. It is here so that the parse below also fails if a text spoils
    // the document from inside a comment.
    w->WriteComment(t);
    w->WriteEndTag(QStringLiteral("Dok"), true, true);

    QDomDocument doc;
    ASSERT_NO_THROW(doc = OXA_XDom::ParseDocument(text(w))) << text(w).toStdString();
    const QDomElement root = doc.documentElement();
    // The default is a question mark, which is none of the texts, so a lost attribute cannot pass
    // for a right value.
    EXPECT_EQ(OXA_XDom::GetAttributeValue(root, QStringLiteral("verdi"), QStringLiteral("?")), t);
    // A parser normalises a raw CR LF in element text to LF, so the text with CR LF comes back
    // equal only if the CR was written as a character reference.
    EXPECT_EQ(OXA_XDom::GetElementText(OXA_XDom::FindChildElement(root, QStringLiteral("Element"))), t);
    EXPECT_EQ(OXA_XDom::GetElementText(OXA_XDom::FindChildElement(root, QStringLiteral("Data"))), t);
    QString cdata = OXA_XDom::GetElementText(OXA_XDom::FindChildElement(root, QStringLiteral("Rå")));
    // A parser gives CR LF back as LF in CDATA, which cannot escape it.
    QString expectedCdata = t;
    expectedCdata.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(cdata, expectedCdata);
  }
}

TEST(ManualXMLWriterTest, CharactersXmlCannotHoldAreReplacedAndTheDocumentStaysWellFormed) {
  auto w = newWriter();
  // A control character, a noncharacter and a high surrogate without its partner: three code units
  // that XML does not allow.
  const QString bad = QStringLiteral("a") + QChar(0x01) + QStringLiteral("b") + QChar(0xFFFF) + QChar(0xD800) +
                      QStringLiteral("c");
  w->WriteStartTagWithAttributes(QStringLiteral("A"), {QStringLiteral("v"), bad}, true, true);
  w->WriteElement(QStringLiteral("B"), bad, true, true);
  w->WriteEndTag(QStringLiteral("A"), true, true);
  const QDomDocument doc = OXA_XDom::ParseDocument(text(w));
  // Each refused unit gives one U+FFFD, so the text keeps its length of six and the letters their
  // places.
  const QString expected = QStringLiteral("a\uFFFDb\uFFFD\uFFFDc");
  EXPECT_EQ(OXA_XDom::GetAttributeValue(doc.documentElement(), QStringLiteral("v"), QString()), expected);
  EXPECT_EQ(OXA_XDom::GetElementText(OXA_XDom::FindChildElement(doc.documentElement(), QStringLiteral("B"))), expected);
}

// Reading ------------------------------------------------------------------------------------------

TEST(XDomTest, FindChildElementLooksAtDirectChildElementsOnly) {
  // Three near misses stand before the right element: a text node, a grandchild with the right
  // name and a child that differs in case. A search that went deeper or ignored case would stop at
  // one of them.
  const QDomDocument doc = OXA_XDom::ParseDocument(QStringLiteral(
      "<Root>tekst<Inner><Target id=\"grandchild\"/></Inner><target id=\"case\"/><Target id=\"child\"/></Root>"));
  const QDomElement root = doc.documentElement();
  const QDomElement found = OXA_XDom::FindChildElement(root, QStringLiteral("Target"));
  ASSERT_FALSE(found.isNull());
  EXPECT_EQ(found.attribute(QStringLiteral("id")), QStringLiteral("child"));
  // A null element is the answer for not found, and text content does not count as an element
  // name.
  EXPECT_TRUE(OXA_XDom::FindChildElement(root, QStringLiteral("Missing")).isNull());
  EXPECT_TRUE(OXA_XDom::FindChildElement(root, QStringLiteral("tekst")).isNull());
}

TEST(XDomTest, GetAttributeValueGivesTheDefaultOnlyWhenTheAttributeIsAbsent) {
  const QDomDocument doc = OXA_XDom::ParseDocument(QStringLiteral("<A tom=\"\" full='x &amp; y'/>"));
  const QDomElement a = doc.documentElement();
  // Qt holds a null and an empty string to be equal, so this shows that the default was not given,
  // whichever of the two comes back.
  EXPECT_EQ(OXA_XDom::GetAttributeValue(a, QStringLiteral("tom"), QStringLiteral("std")), QString());
  EXPECT_TRUE(OXA_XDom::GetAttributeValue(a, QStringLiteral("tom"), QStringLiteral("std")).isEmpty());
  EXPECT_EQ(OXA_XDom::GetAttributeValue(a, QStringLiteral("full"), QStringLiteral("std")), QStringLiteral("x & y"));
  EXPECT_EQ(OXA_XDom::GetAttributeValue(a, QStringLiteral("borte"), QStringLiteral("std")), QStringLiteral("std"));
}

TEST(XDomTest, GetElementTextJoinsTheChildrenInDocumentOrder) {
  // The text of nested elements is taken in where it stands: en, to, tre, fire, and then the CDATA
  // content without its markers.
  const QDomDocument doc = OXA_XDom::ParseDocument(QStringLiteral("<A>en<B>to<C>tre</C></B>fire<![CDATA[<fem>]]></A>"));
  EXPECT_EQ(OXA_XDom::GetElementText(doc.documentElement()), QStringLiteral("entotrefire<fem>"));
}

TEST(XDomTest, AStoredDocumentFromBeforeIsRead) {
  // As the demo database holds them: no escapes, line ends as stored.
  const QString stored = QStringLiteral(
      "<Layout>\n   <Node ID=\"1\" TableID=\"105\">\n      <Node ID=\"2\" TableID=\"101\">\n      </Node>\n   </Node>\n"
      "   <Fields>\n      <Field ID=\"10502\" Node=\"1\" DisplayOrder=\"1\"/>\n   </Fields>\n</Layout>");
  const QDomDocument doc = OXA_XDom::ParseDocument(stored);
  const QDomElement node = OXA_XDom::FindChildElement(doc.documentElement(), QStringLiteral("Node"));
  EXPECT_EQ(OXA_XDom::GetAttributeValue(node, QStringLiteral("TableID"), QString()), QStringLiteral("105"));
  // The whitespace between the elements is kept as stored, and both lookups must find their
  // element beside it.
  const QDomElement field = OXA_XDom::FindChildElement(OXA_XDom::FindChildElement(doc.documentElement(),
                                                                                  QStringLiteral("Fields")),
                                                       QStringLiteral("Field"));
  EXPECT_EQ(OXA_XDom::GetAttributeValue(field, QStringLiteral("ID"), QString()), QStringLiteral("10502"));
}

TEST(XDomTest, ADocumentThatIsNoXmlRaisesWithThePosition) {
  try {
    // B is still open when the end tag of A comes on the second line, so that is the position the
    // message must give.
    OXA_XDom::ParseDocument(QStringLiteral("<A>\n<B></A>"));
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("linje 2"))) << e.message().toStdString();
  }
}

}  // namespace
