#pragma once

#include <QString>
#include <QStringList>

namespace qv::update {

// The `downList` markup that UpdateData answers, read by the position of the root's children.
struct UpdateReply {
    // Each sorted in the user's text order without regard to case, an entry equal to one held dropped.
    QStringList urls;
    QStringList files;
    QStringList pairedUrls; // the URL of each entry of files, from its own item of the reply
    QStringList sql;        // in document order
    QString newVersion;
    QString notes; // for each notes item, CR LF and the item with its "\r\n" made line breaks
};

// Raises qv::Error when the markup cannot be read, is nested too deeply or carries a DTD or an entity, or
// lacks a part or a name.
UpdateReply readUpdateReply(QString markup);

} // namespace qv::update
