/*
 * Parses the control's XML call request into a function name and at most one string argument, and
 * turns a reply value back into the control's XML tags. The parser walks the token stream and
 * tracks element depth, so it checks the request's shape by position. Any token or element outside
 * that shape throws through refuse.
 */
#include "platform/flash/ExternalInterface.h"

#include "platform/Error.h"

#include <QXmlStreamReader>

namespace qv::flash {

namespace {

// refuse always throws, so a call to it ends parsing and a switch case that calls it needs no
// break.
[[noreturn]] void refuse(const QString &why) {
    throw Error(QStringLiteral("Flash 调用失败：无法解析请求（%1）").arg(why));
}

} // namespace

InvokeRequest parseInvokeRequest(const QString &requestXml) {
    QXmlStreamReader xml(requestXml);
    InvokeRequest request;
    // depth is 1 inside invoke, 2 inside arguments and 3 inside a string.
    int depth = 0;
    int strings = 0;
    bool sawInvoke = false;
    bool inArguments = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            // A DTD or entity reference is refused as soon as it is read, before anything it
            // declares can be used.
            refuse(QStringLiteral("DTD"));
        case QXmlStreamReader::StartElement: {
            ++depth;
            const auto name = xml.name();
            if (depth == 1) {
                // A second root element is refused as well, since sawInvoke is already set.
                if (name != QLatin1String("invoke") || sawInvoke)
                    refuse(name.toString());
                sawInvoke = true;
                request.name = xml.attributes().value(QLatin1String("name")).toString();
            } else if (depth == 2 && name == QLatin1String("arguments")) {
                inArguments = true;
            } else if (depth == 3 && inArguments && name == QLatin1String("string")) {
                // A second string argument is refused; a request with no string leaves argument
                // empty.
                if (++strings > 1)
                    refuse(QStringLiteral("arguments"));
                // readElementText consumes the string's end tag, so the EndElement case never sees
                // it and depth is lowered here instead.
                request.argument = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                --depth;
            } else {
                refuse(name.toString());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth == 2)
                inArguments = false;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (!xml.isWhitespace())
                refuse(QStringLiteral("text"));
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        refuse(xml.errorString());
    // A missing or empty name attribute is refused too.
    if (!sawInvoke || request.name.isEmpty())
        refuse(QStringLiteral("name"));
    return request;
}

QString replyXml(const QVariant &value) {
    if (!value.isValid())
        return QStringLiteral("<undefined/>");
    // This is checked after isValid, so an invalid QVariant yields undefined and only a valid null
    // one yields null.
    if (value.isNull())
        return QStringLiteral("<null/>");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("<true/>") : QStringLiteral("<false/>");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return QStringLiteral("<number>%1</number>").arg(value.toString());
    default:
        // Text is HTML-escaped, so markup inside a string reply stays text.
        return QStringLiteral("<string>%1</string>").arg(value.toString().toHtmlEscaped());
    }
}

} // namespace qv::flash
