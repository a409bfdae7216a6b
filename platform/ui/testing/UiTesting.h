#pragma once

#include "platform/ui/MessageBox.h"

#include <QList>
#include <QString>
#include <functional>

// Test seam: answer the real modal message boxes the program shows, and read what they showed.
namespace qv::ui::testing {

struct ShownBox {
    QString caption;
    QString text;
    Icon icon = Icon::None;
    // The button that was clicked; NoButton when the box had no such button (it was then rejected).
    int answer = NoButton;
};

// Queues an answer for the next message box that becomes the active modal widget; several calls answer
// boxes in turn. Call it before the code that opens the box. A whileOpen given runs first, inside the box's
// own loop with the box open; boxes that it brings up are answered by answers it queues. The box counts as
// pending until it was answered.
void answerNextBox(int button, std::function<void()> whileOpen = {});
int pendingAnswers();
// Runs the event loop until every queued answer was given; false when the time ran out.
bool waitForAnswers(int timeoutMs = 5000);

QList<ShownBox> shownBoxes();
ShownBox lastBox();
// Forgets the boxes shown and drops the answers not given yet.
void reset();

} // namespace qv::ui::testing
