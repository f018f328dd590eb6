/*
 * Reads values out of a parsed XML tree and turns stored text into such a tree, with a parse
 * failure raised as an exception. The element helpers assert a non-null element, so a result of
 * FindChildElement needs an isNull check before it is passed on.
 */
#include "OXA_XDom.h"

#include "OXA_Basis.h"

namespace oxa::OXA_XDom {

QString GetAttributeValue(const QDomElement& element, const QString& attributeName, const QString& defaultValue) {
  OXA_ASSERT(!element.isNull());
  if (!element.hasAttribute(attributeName)) return defaultValue;
  return element.attribute(attributeName);
}

QString GetElementText(const QDomElement& element) {
  OXA_ASSERT(!element.isNull());
  QString text;
  for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
    // Recursion keeps document order: x, a child holding y, then z gives "xyz".
    if (child.isElement()) text += GetElementText(child.toElement());
    else text += child.nodeValue();
  }
  return text;
}

QDomElement FindChildElement(const QDomElement& element, const QString& tagName) {
  OXA_ASSERT(!element.isNull());
  for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
    if (child.isElement()) {
      QDomElement e = child.toElement();
      if (e.tagName() == tagName) return e;
    }
  }
  return {};
}

QDomDocument ParseDocument(const QString& text) {
  QDomDocument doc;
  QString message;
  int line = 0;
  int column = 0;
  // The parser's message is filled in last, so a percent sign and digit inside it cannot be taken
  // for a place marker.
  if (!doc.setContent(text, &message, &line, &column))
    throw Exception(
        QStringLiteral("Feil i XML-dokumentet, linje %1, kolonne %2: %3").arg(line).arg(column).arg(message));
  return doc;
}

}  // namespace oxa::OXA_XDom
