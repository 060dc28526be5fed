/*
 * Builds a tree of XmlNode values from XML text and offers lookups on it. ParseXmlDocument keeps a
 * stack of the open elements: a start tag pushes a node, character data goes to the top one, and
 * an end tag pops the node and hands it to its parent, or makes it the root when the stack is
 * empty. Refusals leave through one lambda, which fills the error text if the caller wants it.
 */
#include "updater/xmlnodes.h"

#include "updater/textroutines.h"

#include <QXmlStreamReader>

namespace ovrs {

bool XmlNode::hasAttribute(const QString &attributeName) const
{
    for (const auto &attribute : attributes) {
        if (attribute.first == attributeName)
            return true;
    }
    return false;
}

QString XmlNode::attribute(const QString &attributeName) const
{
    for (const auto &attribute : attributes) {
        if (attribute.first == attributeName)
            return attribute.second;
    }
    return {};
}

// The result points into children, so it is valid only while this node and that list stay
// unchanged.
const XmlNode *XmlNode::child(const QString &childName) const
{
    for (const XmlNode &node : children) {
        if (node.name == childName)
            return &node;
    }
    return nullptr;
}

std::optional<XmlNode> ParseXmlDocument(const QString &text, QString *error)
{
    auto refuse = [error](const QString &message) {
        if (error)
            *error = message;
        return std::nullopt;
    };
    QXmlStreamReader reader(text);
    // With namespace processing on, an undeclared prefix would be a parse error.
    reader.setNamespaceProcessing(false);
    QList<XmlNode> open; // the elements not closed yet, the document element first
    std::optional<XmlNode> root;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return refuse(QStringLiteral("文档类型声明不允许使用"));
        case QXmlStreamReader::EntityReference:
            return refuse(QStringLiteral("未定义的实体：") + reader.name().toString());
        case QXmlStreamReader::StartElement: {
            // With a limit of 32, the 32nd nested element finds 31 open and passes; the 33rd finds
            // 32 and is refused.
            if (open.size() >= MaxXmlDepth)
                return refuse(QStringLiteral("元素嵌套过深"));
            XmlNode node{.name = reader.qualifiedName().toString()};
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                node.attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
            open.append(std::move(node));
            break;
        }
        case QXmlStreamReader::EndElement: {
            XmlNode node = open.takeLast();
            if (open.isEmpty()) {
                root = std::move(node);
            } else {
                // Adding the text when the child closes keeps document order: "x", a child holding
                // "y", then "z" give the parent "xyz". This must come before the move, which takes
                // node's content away.
                open.last().text += node.text;
                open.last().children.append(std::move(node));
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (!open.isEmpty())
                open.last().text += reader.text();
            break;
        default:
            break;
        }
    }
    // The loop also ends on an error, and the root may already be set when something invalid
    // follows it, so the error is checked first.
    if (reader.hasError())
        return refuse(reader.errorString());
    if (!root)
        return refuse(QStringLiteral("文档没有根元素"));
    return root;
}

bool HasChildNode(const XmlNode &node, const QString &name)
{
    return node.child(name) != nullptr;
}

QString NodeText(const XmlNode &node)
{
    return UnescapeXml(node.text);
}

} // namespace ovrs
