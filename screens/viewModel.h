#pragma once

#include <QObject>
#include <QString>

// The presenter: stateless operations over the global windows.
class Tview : public QObject {
    Q_OBJECT
public:
    // The ExternalInterface request text for a function with one string argument.
    static QString Request(const QString &function, const QString &argument);
    static void ShowSettings();
};
