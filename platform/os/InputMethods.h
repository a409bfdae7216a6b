#pragma once

#include <QString>
#include <QStringList>

namespace qv::os {

// Stands in for the system's list of installed input methods and the switch between them. The desktop here
// tells no input methods, so the list is empty and switching changes nothing; tests may give a list.
class InputMethods {
public:
    InputMethods() = delete;

    // Descriptions of the installed input methods, in the system's order.
    static QStringList installed();
    // Makes the input method of that description the active one; an unknown description keeps the active
    // one, an empty description or an empty list changes nothing.
    static void activate(const QString &description);
    // The description of the active input method, empty when none is.
    static QString active();
    // Switches the active input method between Chinese and English input when one is active.
    static void toggleMode();
    static bool isEnglishMode();

    static void setInstalledForTesting(const QStringList &descriptions);
};

} // namespace qv::os
