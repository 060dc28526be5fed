#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The update list as a small tree of elements, read with QXmlStreamReader. Nothing outside the text is ever
// loaded: a document type declaration is refused (and with it every entity beyond the five predefined
// ones), as are undeclared entity references and nesting deeper than MaxXmlDepth.
namespace ovrs {

inline constexpr int MaxXmlDepth = 32;

struct XmlNode
{
    QString name; // as written, with any prefix
    QList<QPair<QString, QString>> attributes{};
    QList<XmlNode> children{}; // the child elements, in order
    QString text{};            // all character data inside the element, in order

    bool hasAttribute(const QString &attributeName) const;
    // The attribute's value (unescaped once, by the parser); empty when it is missing.
    QString attribute(const QString &attributeName) const;
    // The first child of that exact name, or nullptr.
    const XmlNode *child(const QString &childName) const;
};

// The document element of the text; nullopt, with the parser's message in *error, when the text is not a
// well-formed document or uses what is refused above.
std::optional<XmlNode> ParseXmlDocument(const QString &text, QString *error = nullptr);

// Whether the node has a child element of exactly that name.
bool HasChildNode(const XmlNode &node, const QString &name);
// The node's text with UnescapeXml applied (so a text escaped twice comes out plain).
QString NodeText(const XmlNode &node);

} // namespace ovrs
