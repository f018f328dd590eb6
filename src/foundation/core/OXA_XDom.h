#pragma once
// The small helpers the document readers use on a parsed XML document.

#include "oxa_foundation_core_export.h"
#include <QtCore/QString>
#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

namespace oxa::OXA_XDom {

// The attribute's value; the default only when the element has no such attribute (a present,
// empty attribute gives an empty text).
OXA_FOUNDATION_CORE_EXPORT QString GetAttributeValue(const QDomElement& element, const QString& attributeName,
                                                     const QString& defaultValue);

// The element's child nodes in document order: a child element gives its own text, any other node
// its value.
OXA_FOUNDATION_CORE_EXPORT QString GetElementText(const QDomElement& element);

// The first direct child element with exactly this tag name (case-sensitive); a null element when
// there is none.
OXA_FOUNDATION_CORE_EXPORT QDomElement FindChildElement(const QDomElement& element, const QString& tagName);

// Parses a stored document; a text that is no XML raises the general error with the parser's
// message, line and column.
OXA_FOUNDATION_CORE_EXPORT QDomDocument ParseDocument(const QString& text);

}  // namespace oxa::OXA_XDom
