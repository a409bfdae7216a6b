#pragma once

#include <QString>
#include <QVariant>

namespace qv::flash {

struct InvokeRequest {
    QString name;
    QString argument;
};

// Reads `<invoke name="..." returntype="xml"><arguments><string>...</string></arguments></invoke>`.
// Raises qv::Error on any other text, a DTD or an entity declaration included.
InvokeRequest parseInvokeRequest(const QString &requestXml);

// The reply of a call in the control's XML form: <string>..</string>, <number>..</number>, <true/>, <null/>,
// ...
QString replyXml(const QVariant &value);

} // namespace qv::flash
