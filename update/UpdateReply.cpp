/*
 * Parses the server's update-list reply into an UpdateReply. parseReply and readElement read the
 * markup into a small tree of XmlNode values, rejecting DTDs, entities and deep nesting.
 * readUpdateReply then takes the root's children by position: files with their URLs, SQL
 * statements, the new version and the notes. Any shortfall throws qv::Error through fail.
 */
#include "update/UpdateReply.h"

#include "platform/Error.h"

#include <QCollator>
#include <QList>
#include <QXmlStreamReader>

#include <utility>

namespace qv::update {

namespace {

// A hostile reply must not exhaust the stack; no real reply comes near this.
constexpr int MaxReplyDepth = 8;

[[noreturn]] void fail(const QString &why) {
    throw qv::Error(why);
}

struct XmlNode {
    QString text;
    QXmlStreamAttributes attributes;
    QList<XmlNode> children;
};

// Fills node from a reader sitting on its start tag, recursing into each child and returning at
// its own end tag; the text of every character run, whitespace included, is joined. The root is
// read at depth 0, so depth 8 is still accepted and a ninth nested level fails.
void readElement(QXmlStreamReader &reader, XmlNode &node, int depth) {
    if (depth > MaxReplyDepth)
        fail(QStringLiteral("The update list is nested too deeply"));
    node.attributes = reader.attributes();
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            node.children.append(XmlNode{});
            readElement(reader, node.children.last(), depth + 1);
            break;
        case QXmlStreamReader::EndElement:
            return;
        case QXmlStreamReader::Characters:
            node.text += reader.text();
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("The update list carries a DTD or an entity"));
        default:
            break;
        }
    }
}

XmlNode parseReply(const QString &markup) {
    QXmlStreamReader reader(markup);
    XmlNode root;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            readElement(reader, root, 0);
            haveRoot = true;
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            fail(QStringLiteral("The update list carries a DTD or an entity"));
        default:
            break;
        }
        // Only the first top-level element is read; the loop stops right after it, so nothing
        // after the root is parsed.
        if (haveRoot)
            break;
    }
    if (reader.hasError() || !haveRoot)
        fail(QStringLiteral("The update list cannot be read: %1").arg(reader.errorString()));
    return root;
}

const XmlNode &child(const XmlNode &node, int index) {
    if (index >= node.children.size())
        fail(QStringLiteral("The update list lacks its part %1").arg(index + 1));
    return node.children.at(index);
}

QString nameOf(const XmlNode &node) {
    if (!node.attributes.hasAttribute(QStringLiteral("name")))
        fail(QStringLiteral("An item of the update list has no name"));
    return node.attributes.value(QStringLiteral("name")).toString();
}

// Returns the index of the entry, and whether it was added.
std::pair<qsizetype, bool> addSorted(QStringList &list, const QString &text) {
    // Duplicates are found by a plain case-insensitive compare, but the place is chosen by the
    // collator; for [a, c] and B, a sorts before B and c after, so B goes in at 1 and {1, true} is
    // returned.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (QString::compare(list.at(i), text, Qt::CaseInsensitive) == 0)
            return {i, false};
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    qsizetype at = 0;
    while (at < list.size() && collator.compare(list.at(at), text) <= 0)
        ++at;
    list.insert(at, text);
    return {at, true};
}

} // namespace

UpdateReply readUpdateReply(QString markup) {
    markup.replace(QStringLiteral("<downList xmlns=\"\">"), QStringLiteral("<downList>"));
    markup.prepend(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
    const XmlNode root = parseReply(markup);

    UpdateReply reply;
    // Each URL stays with its own item's name, so no content is stored under another file's name.
    for (const XmlNode &item : child(root, 0).children) {
        const QString name = nameOf(item);
        addSorted(reply.urls, item.text);
        // pairedUrls gets an insert only when the name is new, at the same index as files, so
        // pairedUrls[i] stays the URL of files[i]; a repeated name keeps its first item's URL.
        const auto [at, added] = addSorted(reply.files, name);
        if (added)
            reply.pairedUrls.insert(at, item.text);
    }
    for (const XmlNode &item : child(root, 1).children)
        reply.sql.append(item.text);
    // The new version is the name attribute of the third child, not its text.
    reply.newVersion = nameOf(child(root, 2));
    for (const XmlNode &item : child(root, 3).children)
        reply.notes += QStringLiteral("\r\n") +
                       QString(item.text).replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
    return reply;
}

} // namespace qv::update
