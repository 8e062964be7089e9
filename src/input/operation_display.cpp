/*
 * Connects the sheet operations to the screen. ScreenFeedback lends them callbacks that write on
 * the input line or raise an error while they work, and HandOver takes the finished outcome,
 * registering its change before it shows the messages. The callbacks sit in one constant record,
 * so the returned reference stays valid for the whole run.
 */
#include "input/operation_display.h"

#include <string_view>

#include "console/console.h"
#include "console/cp865.h"
#include "input/error_message.h"
#include "screen/change_display.h"
#include "screen/screen_helpers.h"

namespace input {

using console::operator""_cp;

namespace {

struct WorkText {
    operations::Work work;
    std::string_view text;
    bool seenAtOnce;  // sent to the device before the work starts
};

constexpr WorkText kWorkTexts[] = {
    {operations::Work::kRecalculating, "Regner ...", true},
    {operations::Work::kInserting, "Indsætter ..."_cp, false},
    {operations::Work::kDeleting, "Sletter ...", false},
};

void ShowWork(operations::Work work) {
    for (const WorkText& entry : kWorkTexts) {
        if (entry.work != work) continue;
        screen::SetColor(140);
        console::PlaceCursor(10, screen::InputLineRow());
        console::ClearToLineEnd();
        console::WriteText(entry.text);
        if (entry.seenAtOnce) console::ShowNow();
    }
}

void ClearWork() {
    console::PlaceCursor(10, screen::InputLineRow());
    console::ClearToLineEnd();
}

void ShowParserOverflow() {
    ShowError("Parser stack overflow.");
}

constexpr operations::Feedback kScreenFeedback{ShowWork, ClearWork, ShowParserOverflow};

}  // namespace

const operations::Feedback& ScreenFeedback() {
    return kScreenFeedback;
}

void HandOver(const operations::Outcome& outcome) {
    // Noted ahead of the loop, since an error in it draws the pending changes and has to find this
    // one among them.
    screen::NoteChange(outcome.change);
    for (const operations::Message& message : outcome.messages) {
        if (message.kind == operations::Message::Kind::kNote) {
            screen::ShowStatusNote(message.text);
            continue;
        }
        // ShowError waits for a key, so without this the user would read the error over the old
        // cells.
        screen::DrawChanges();
        ShowError(message.text);
    }
}

}  // namespace input
