#pragma once
// What a sheet operation reports: the parts of the sheet whose look changed (for the display
// to draw), the messages for the user, and the messages shown while it works (through the
// caller's feedback). Operations draw nothing and read no key.

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sheet.h"

namespace operations {

// Where the user stands: the cursor's cell and the window's top left cell.
struct Place {
    std::uint16_t cursorColumn = 1, cursorRow = 1;
    std::uint16_t firstColumn = 1, firstRow = 1;
    bool operator==(const Place&) const = default;
};

// What changed on the sheet, as the display needs to know it.
struct Change {
    std::bitset<(core::kColumns + 1) * (core::kRows + 1)> cells;  // single positions
    std::bitset<core::kRows + 1> rows;                            // whole rows
    int rowsFrom = 0;     // rows moved from this one down (0: none)
    int columnsFrom = 0;  // columns moved from this one right, widths with them (0: none)
    int widthOf = 0;      // this column took a new width (0: none)
    bool formulas = false;  // every formula cell (a recalculation, the formula view)
    bool sheet = false;     // a new sheet: cursor and window back at A1, everything drawn
    std::optional<Place> place;  // cursor and window go here, everything drawn (undo, redo)

    void Cell(int column, int row) { cells.set(Index(column, row)); }
    bool HasCell(int column, int row) const { return cells.test(Index(column, row)); }
    bool Any() const {
        return cells.any() || rows.any() || rowsFrom != 0 || columnsFrom != 0 || widthOf != 0 ||
               formulas || sheet || place.has_value();
    }
    // Takes in what another change adds.
    void Merge(const Change& other);

  private:
    static std::size_t Index(int column, int row) {
        return static_cast<std::size_t>(column * (core::kRows + 1) + row);
    }
};

// A message for the user: an error waits for a key on the input line; a note stands on the
// status line until the next key. Texts in code page 865.
struct Message {
    enum class Kind { kError, kNote };
    Kind kind;
    std::string text;
};

inline constexpr std::string_view kOutOfMemory = "Ikke nok hukommelse !";

struct Outcome {
    Change change;
    std::vector<Message> messages;  // in the order they are shown
    bool outOfMemory = false;       // the cell store could not take all of it
    void AddError(std::string text) { messages.push_back({Message::Kind::kError, std::move(text)}); }
    void AddNote(std::string text) { messages.push_back({Message::Kind::kNote, std::move(text)}); }
    void OutOfMemory(std::string_view text = kOutOfMemory) {
        outOfMemory = true;
        AddError(std::string(text));
    }
};

// The longer work an operation does, for the caller to tell the user of while it runs.
enum class Work { kRecalculating, kInserting, kDeleting };

// How the caller shows what is going on. Any of them may be left out.
struct Feedback {
    void (*starts)(Work work) = nullptr;  // before the work
    void (*recalculated)() = nullptr;     // the recalculation's message is no longer needed
    void (*formulaTooDeep)() = nullptr;   // a formula overflowed the parser's stack, at once
};

}  // namespace operations
