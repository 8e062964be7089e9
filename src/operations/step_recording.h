#pragma once
// How an operation becomes a step of the history: it opens a recording before it changes the
// sheet and commits it when the sheet is whole again. The recording notes the sheet as it was;
// the commit keeps only what differs, position by position.

#include <string>

namespace operations {

// A whole line moved by one: the positions from `first` to `last` (rows or columns) turn
// towards the higher end (an insert, the line at `last` coming to `first`) or the lower one
// (a delete, the line at `first` going to `last`).
struct LineMove {
    enum class Kind { kNone, kRows, kColumns };
    Kind kind = Kind::kNone;
    int first = 0, last = 0;
    bool towardsEnd = true;
};

// A step of its own, or a change that is no step (a recalculation), which goes with the last
// step: undone with it, and redone with it.
enum class Recording { kStep, kFoldIntoLast };

class StepRecording {
  public:
    // `name` says what the step did, for the notes of undo and redo (code page 865).
    explicit StepRecording(std::string name, Recording kind = Recording::kStep);
    // Commits, unless the operation is cut short by an exception: then the history is
    // emptied, since no step knows what it changed.
    ~StepRecording();
    StepRecording(const StepRecording&) = delete;
    StepRecording& operator=(const StepRecording&) = delete;

    // The operation moved a whole line the way `move` says (before its other changes).
    void LineMoved(const LineMove& move) { move_ = move; }
    // Keeps what the operation changed as a step, when it changed anything.
    void Commit();

  private:
    std::string name_;
    Recording kind_;
    LineMove move_;
    int exceptions_;
    bool owner_ = false;      // opened the history's recording (not one inside another)
    bool recording_ = false;  // noted the sheet
    bool committed_ = false;
};

// The names of the steps: "indsæt række 4", "slet celle B3", "format A1:C4" ...
std::string CellName(int column, int row);

}  // namespace operations
