#pragma once

// What the update end-to-end test's hands in the updater and in the restarted program saw, written where the
// test reads it: the folder named by QUORVANE_E2E_REPORT.
#include "platform/ui/testing/UiTesting.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QString>

namespace e2e {

inline QJsonArray shownBoxesJson() {
    QJsonArray boxes;
    for (const qv::ui::testing::ShownBox &box : qv::ui::testing::shownBoxes())
        boxes.append(QJsonObject{{QStringLiteral("caption"), box.caption},
                                 {QStringLiteral("text"), box.text},
                                 {QStringLiteral("icon"), static_cast<int>(box.icon)}});
    return boxes;
}

inline QString reportPath(const QString &name) {
    return qEnvironmentVariable("QUORVANE_E2E_REPORT") + QLatin1Char('/') + name + QStringLiteral(".json");
}

// Whole or not at all, so the test never reads half a report.
inline void writeReport(const QString &name, const QJsonObject &report) {
    QSaveFile file(reportPath(name));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(report).toJson());
        file.commit();
    }
}

inline QJsonObject readReport(const QString &name) {
    QFile file(reportPath(name));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

} // namespace e2e
