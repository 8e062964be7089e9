// The history of steps. A recording notes the whole sheet as it was (a scratch copy kept for
// the next one); its commit compares the sheet with it, position by position, and keeps for
// each position that differs its format byte and record before and after: of two records of
// one size only the bytes from the first that differs to the last. An insert or delete of a
// line is kept as the line's move plus what differs from the sheet moved that way, so that the
// cells that only moved take nothing. Undo puts the before side back, redo the after side.
#include "operations/history.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <lz4.h>

#include "core/cell_store.h"
#include "operations/sheet_changes.h"
#include "operations/sheet_image.h"
#include "operations/sheet_operations.h"
#include "operations/step_recording.h"

namespace operations {

using core::CellFormat;
using core::CellRecord;
using core::kColumns;
using core::kRows;
using core::RecordBytes;
using core::sheet;

namespace {

constexpr std::size_t kPositions = (kColumns + 1) * (kRows + 1);
constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
constexpr std::uint64_t kUnknownState = 0;

std::size_t Index(int column, int row) {
    return static_cast<std::size_t>(column * (kRows + 1) + row);
}

// The sheet as a recording found it.
struct Snapshot {
    std::unique_ptr<std::uint8_t[]> bytes;  // the records one after the other
    std::size_t room = 0;                   // bytes' size
    std::vector<std::uint32_t> at;    // where each position's record starts, or kEmpty
    CellFormat formats[kColumns + 1][kRows + 1]{};
    std::uint8_t widths[kColumns + 1]{};
    std::uint16_t lastColumn = 1, lastRow = 1;

    // A function of its own, not folded into the recording, so that the fuzzers' coverage
    // can leave its loop out.
    // The records' places are found first, so that the bytes are sized once and each record
    // is one copy.
    [[gnu::noinline]] void Take() {
        at.resize(kPositions);
        std::uint32_t size = 0;
        for (int c = 1; c <= kColumns; ++c)
            for (int r = 1; r <= kRows; ++r) {
                const CellRecord* record = sheet.cells[c][r];
                at[Index(c, r)] = record == nullptr ? kEmpty : size;
                if (record != nullptr) size += static_cast<std::uint32_t>(core::RecordSize(record));
            }
        // Every byte is written below: neither the last snapshot's bytes nor new room need
        // clearing.
        if (size > room) {
            bytes.reset();
            room = 0;
            bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
            room = size;
        }
        for (int c = 1; c <= kColumns; ++c)
            for (int r = 1; r <= kRows; ++r) {
                const CellRecord* record = sheet.cells[c][r];
                if (record == nullptr) continue;
                std::memcpy(bytes.get() + at[Index(c, r)], RecordBytes(record),
                            static_cast<std::size_t>(core::RecordSize(record)));
            }
        std::memcpy(formats, sheet.formats, sizeof formats);
        std::memcpy(widths, sheet.columnWidths, sizeof widths);
        lastColumn = sheet.lastColumn;
        lastRow = sheet.lastRow;
    }
    const std::uint8_t* Record(int column, int row) const {
        const std::uint32_t start = at[Index(column, row)];
        return start == kEmpty ? nullptr : bytes.get() + start;
    }
};

struct Step {
    std::string name;
    LineMove move;
    // Per changed position: column, row, format before and after, record size before and
    // after (0: empty), then either the span (offset, length, the bytes before, the bytes
    // after) of two records of one size, or the whole records before and after.
    std::vector<std::uint8_t> cells;
    std::size_t unpackedSize = 0;  // the list's size when it is kept packed (zlib), else 0
    std::uint8_t widthsBefore[kColumns + 1]{}, widthsAfter[kColumns + 1]{};
    std::uint16_t lastColumnBefore = 1, lastRowBefore = 1, lastColumnAfter = 1, lastRowAfter = 1;
    Place before, after;
    bool ended = false;  // `after` is known
    std::uint64_t state = 0;  // the sheet's state once the step is done
};

struct History {
    std::deque<Step> done;     // the last one at the back
    std::deque<Step> undone;   // the next to redo at the back
    std::uint64_t nextState = 1;
    std::uint64_t baseState = 1;   // the state before the oldest step kept
    std::uint64_t savedState = 1;  // the state the file holds; kUnknownState for none known
    Place place;
    bool open = false;  // a recording is open
    Snapshot snapshot;
};

History history;

std::uint64_t CurrentState() {
    return history.done.empty() ? history.baseState : history.done.back().state;
}

// Nothing to undo or redo any more; the sheet as it is becomes a state of its own.
void Forget() noexcept {
    history.done.clear();
    history.undone.clear();
    history.baseState = history.nextState++;
}

// The position of a line before the move that put a line at `i` now.
int Before(const LineMove& move, int i) {
    if (i < move.first || i > move.last) return i;
    if (move.towardsEnd) return i == move.first ? move.last : i - 1;
    return i == move.last ? move.first : i + 1;
}

int BeforeColumn(const LineMove& move, int column) {
    return move.kind == LineMove::Kind::kColumns ? Before(move, column) : column;
}
int BeforeRow(const LineMove& move, int row) {
    return move.kind == LineMove::Kind::kRows ? Before(move, row) : row;
}

// Moves the lines' cells and format bytes as the move did (forward) or back.
void MoveLines(const LineMove& move, bool forward) {
    if (move.kind == LineMove::Kind::kNone) return;
    const bool rows = move.kind == LineMove::Kind::kRows;
    const int across = rows ? kColumns : kRows;
    CellRecord* cells[kRows + 1];  // kRows: the longer of the two lines
    CellFormat formats[kRows + 1];
    for (int k = 1; k <= across; ++k) {
        auto cell = [&](int i) -> CellRecord*& {
            return rows ? sheet.cells[k][i] : sheet.cells[i][k];
        };
        auto format = [&](int i) -> CellFormat& {
            return rows ? sheet.formats[k][i] : sheet.formats[i][k];
        };
        for (int i = move.first; i <= move.last; ++i) {
            cells[i] = cell(i);
            formats[i] = format(i);
        }
        for (int i = move.first; i <= move.last; ++i) {
            const int from = forward ? Before(move, i) : i;
            const int to = forward ? i : Before(move, i);
            cell(to) = cells[from];
            format(to) = formats[from];
        }
    }
}

int ImageSize(const std::uint8_t* image) {
    return image == nullptr ? 0 : core::RecordSize(reinterpret_cast<const CellRecord*>(image));
}

const std::uint8_t* Image(const CellRecord* record) {
    return record == nullptr ? nullptr : RecordBytes(record);
}

bool SameImage(const std::uint8_t* a, const std::uint8_t* b) {
    if (a == nullptr || b == nullptr) return a == b;
    const int size = ImageSize(a);
    return ImageSize(b) == size && std::memcmp(a, b, static_cast<std::size_t>(size)) == 0;
}

// A position's entry in a step's list: its records' sizes and, for two records of one size,
// the bytes [from, to) where they differ.
struct Entry {
    std::uint8_t oldSize, newSize, from, to;

    bool Span() const { return oldSize == newSize && oldSize > 0; }
    std::size_t Size() const {
        return Span() ? 8 + 2 * static_cast<std::size_t>(to - from)
                      : 6 + static_cast<std::size_t>(oldSize + newSize);
    }
};

Entry EntryOf(const std::uint8_t* old, const std::uint8_t* fresh) {
    const int oldSize = ImageSize(old);
    const int newSize = ImageSize(fresh);
    int from = 0, to = oldSize;
    if (oldSize == newSize && oldSize > 0) {
        while (from < to && old[from] == fresh[from]) ++from;
        while (to > from && old[to - 1] == fresh[to - 1]) --to;
    }
    return {static_cast<std::uint8_t>(oldSize), static_cast<std::uint8_t>(newSize),
            static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)};
}

// Writes a position's entry: its format bytes and records before and after (nullptr: empty).
void WriteEntry(std::uint8_t* at, const Entry& entry, int column, int row, CellFormat before,
                CellFormat after, const std::uint8_t* old, const std::uint8_t* fresh) {
    const std::uint8_t head[6] = {static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row),
                                  before, after, entry.oldSize, entry.newSize};
    std::memcpy(at, head, sizeof head);
    if (entry.Span()) {
        const auto span = static_cast<std::size_t>(entry.to - entry.from);
        at[6] = entry.from;
        at[7] = static_cast<std::uint8_t>(span);
        if (span != 0) {
            std::memcpy(at + 8, old + entry.from, span);
            std::memcpy(at + 8 + span, fresh + entry.from, span);
        }
        return;
    }
    if (entry.oldSize > 0) std::memcpy(at + sizeof head, old, entry.oldSize);
    if (entry.newSize > 0) std::memcpy(at + sizeof head + entry.oldSize, fresh, entry.newSize);
}

// Appends a position's entry to the list.
void AppendPosition(std::vector<std::uint8_t>& out, int column, int row, CellFormat before,
                    CellFormat after, const std::uint8_t* old, const std::uint8_t* fresh) {
    const Entry entry = EntryOf(old, fresh);
    const std::size_t at = out.size();
    out.resize(at + entry.Size());
    WriteEntry(out.data() + at, entry, column, row, before, after, old, fresh);
}

// What the sheet holds now that differs from the snapshot moved by the step's move.
// The positions that differ and their entries are found first, so that the list is sized once
// (a loaded sheet's has an entry for every record).
bool FillDifferences(Step& step) {
    const Snapshot& before = history.snapshot;
    bool differs[kColumns + 1][kRows + 1];
    Entry entries[kColumns + 1][kRows + 1];
    std::size_t size = 0;
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r) {
            const int oldColumn = BeforeColumn(step.move, c), oldRow = BeforeRow(step.move, r);
            const std::uint8_t* old = before.Record(oldColumn, oldRow);
            const std::uint8_t* now = Image(sheet.cells[c][r]);
            differs[c][r] = before.formats[oldColumn][oldRow] != sheet.formats[c][r] ||
                            !SameImage(old, now);
            if (!differs[c][r]) continue;
            entries[c][r] = EntryOf(old, now);
            size += entries[c][r].Size();
        }
    step.cells.resize(size);
    std::uint8_t* at = step.cells.data();
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r) {
            if (!differs[c][r]) continue;
            const int oldColumn = BeforeColumn(step.move, c), oldRow = BeforeRow(step.move, r);
            WriteEntry(at, entries[c][r], c, r, before.formats[oldColumn][oldRow],
                       sheet.formats[c][r], before.Record(oldColumn, oldRow),
                       Image(sheet.cells[c][r]));
            at += entries[c][r].Size();
        }
    std::memcpy(step.widthsBefore, before.widths, sizeof step.widthsBefore);
    std::memcpy(step.widthsAfter, sheet.columnWidths, sizeof step.widthsAfter);
    step.lastColumnBefore = before.lastColumn;
    step.lastRowBefore = before.lastRow;
    step.lastColumnAfter = sheet.lastColumn;
    step.lastRowAfter = sheet.lastRow;
    return !step.cells.empty() ||
           std::memcmp(step.widthsBefore, step.widthsAfter, sizeof step.widthsAfter) != 0 ||
           step.lastColumnBefore != step.lastColumnAfter ||
           step.lastRowBefore != step.lastRowAfter;
}

// A long list of changed positions is kept packed (LZ4, which packs and unpacks at memory's
// speed): the texts of a shift's rewritten formulas before and after stand side by side, and
// a loaded sheet's records repeat their formulas' pieces, and take little room so. Packing a
// loaded sheet's list costs about as much as compiling its formulas, so the lists are kept as
// recorded while those together take little room, and the oldest are packed once they pass
// the budget: a load or a large step shows at once, and the newest steps, those undone next,
// need no unpacking.
constexpr std::size_t kPackFrom = 4096;
constexpr std::size_t kDefaultUnpackedBudget = std::size_t{8} << 20;
std::size_t unpackedBudget = kDefaultUnpackedBudget;

void Pack(Step& step) {
    if (step.unpackedSize != 0 || step.cells.size() < kPackFrom ||
        step.cells.size() > LZ4_MAX_INPUT_SIZE)
        return;
    const int size = static_cast<int>(step.cells.size());
    const int room = LZ4_compressBound(size);
    const std::unique_ptr<std::uint8_t[]> packed(new std::uint8_t[static_cast<std::size_t>(room)]);
    const int packedSize = LZ4_compress_default(reinterpret_cast<const char*>(step.cells.data()),
                                                reinterpret_cast<char*>(packed.get()), size, room);
    if (packedSize <= 0 || packedSize >= size) return;
    std::vector<std::uint8_t> kept(packed.get(), packed.get() + packedSize);
    step.unpackedSize = step.cells.size();
    step.cells = std::move(kept);
}

// A step's list as recorded, packed only later, by PackOldSteps; moved to room of its size
// where its room is much larger.
void Keep(Step& step) {
    if (step.cells.capacity() - step.cells.size() > step.cells.size() / 4 + 4096)
        step.cells.shrink_to_fit();
}

// Packs the oldest unpacked lists, of both the undo and the redo side, while those together
// take more than the budget.
void PackOldSteps() {
    std::size_t unpacked = 0;
    const auto count = [&](std::deque<Step>& steps) {
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            if (step->unpackedSize != 0 || step->cells.size() < kPackFrom) continue;
            unpacked += step->cells.size();
            if (unpacked > unpackedBudget) Pack(*step);
        }
    };
    count(history.done);
    count(history.undone);
}

std::vector<std::uint8_t> Unpacked(const Step& step) {
    if (step.unpackedSize == 0) return step.cells;
    std::vector<std::uint8_t> cells(step.unpackedSize);
    const int size = LZ4_decompress_safe(reinterpret_cast<const char*>(step.cells.data()),
                                         reinterpret_cast<char*>(cells.data()),
                                         static_cast<int>(step.cells.size()),
                                         static_cast<int>(cells.size()));
    if (size < 0 || static_cast<std::size_t>(size) != cells.size())
        throw std::bad_alloc();  // the packed list is its own: only memory can fail it
    return cells;
}

// One changed position of a step's list, read in place.
struct PositionChange {
    int column, row;
    CellFormat format[2];            // before, after
    int size[2];                     // before, after
    bool span;                       // two records of one size: only `length` bytes at `offset`
    int offset, length;
    const std::uint8_t* bytes[2];    // before, after (whole records, or the span's)
};

template <class Visit>
void ForEachPosition(const std::vector<std::uint8_t>& cells, Visit visit) {
    std::size_t i = 0;
    while (i < cells.size()) {
        const std::uint8_t* p = cells.data() + i;
        PositionChange change{p[0], p[1], {p[2], p[3]}, {p[4], p[5]}, false, 0, 0, {}};
        i += 6;
        change.span = change.size[0] == change.size[1] && change.size[0] > 0;
        if (change.span) {
            change.offset = cells[i];
            change.length = cells[i + 1];
            i += 2;
            change.bytes[0] = cells.data() + i;
            change.bytes[1] = cells.data() + i + change.length;
            i += static_cast<std::size_t>(2 * change.length);
        } else {
            change.bytes[0] = cells.data() + i;
            change.bytes[1] = cells.data() + i + change.size[0];
            i += static_cast<std::size_t>(change.size[0] + change.size[1]);
        }
        visit(change);
    }
}

// Puts one side of the step's positions in place (0 before, 1 after): first every record
// that goes is given back, so that the store holds the records that come, since the sheet held
// them all once. False when the store cannot take one after all.
bool PutSide(const Step& step, const std::vector<std::uint8_t>& cells, int side) {
    const int other = 1 - side;
    ForEachPosition(cells, [&](const PositionChange& change) {
        sheet.formats[change.column][change.row] = change.format[side];
        CellRecord*& record = sheet.cells[change.column][change.row];
        // A span of the value and status bytes alone (a recalculation's) leaves the kind and
        // the text as they are.
        if (!change.span || change.offset <= 1 || change.offset + change.length > 12)
            core::NoteContentChanged(change.column, change.row);
        if (change.span) {
            std::memcpy(RecordBytes(record) + change.offset, change.bytes[side],
                        static_cast<std::size_t>(change.length));
        } else if (change.size[other] > 0) {
            core::ReleaseCellRecord(record);
            record = nullptr;
        }
    });
    bool whole = true;
    ForEachPosition(cells, [&](const PositionChange& change) {
        if (!change.span && change.size[side] > 0)
            whole = CreateCellFromImage(change.column, change.row, change.bytes[side]) && whole;
    });
    const std::uint8_t* widths = side == 0 ? step.widthsBefore : step.widthsAfter;
    std::memcpy(sheet.columnWidths, widths, sizeof sheet.columnWidths);
    sheet.lastColumn = side == 0 ? step.lastColumnBefore : step.lastColumnAfter;
    sheet.lastRow = side == 0 ? step.lastRowBefore : step.lastRowAfter;
    return whole;
}

// What changed since the snapshot without being a step of its own (a recalculation) becomes
// part of the last step, which then ends with the sheet as it is now; what was undone can no
// longer be redone onto the sheet it left.
void FoldIntoLastStep() {
    const Snapshot& before = history.snapshot;
    std::vector<bool> changed(kPositions);
    bool any = false;
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r)
            if (before.formats[c][r] != sheet.formats[c][r] ||
                !SameImage(before.Record(c, r), Image(sheet.cells[c][r])))
                changed[Index(c, r)] = any = true;
    if (!any) return;
    history.undone.clear();
    if (history.done.empty()) return;
    Step& step = history.done.back();
    const std::vector<std::uint8_t> kept = Unpacked(step);
    std::vector<std::uint8_t> cells;
    std::vector<bool> inStep(kPositions);
    // The step's positions: their before side stays, their after side is the sheet's now. The
    // snapshot holds the step's after side, so a span's whole before record is made from it.
    ForEachPosition(kept, [&](const PositionChange& change) {
        const int c = change.column, r = change.row;
        inStep[Index(c, r)] = true;
        std::basic_string<std::uint8_t> old;
        if (change.span) {
            old.assign(before.Record(c, r), static_cast<std::size_t>(change.size[1]));
            old.replace(static_cast<std::size_t>(change.offset),
                        static_cast<std::size_t>(change.length), change.bytes[0],
                        static_cast<std::size_t>(change.length));
        } else if (change.size[0] > 0) {
            old.assign(change.bytes[0], static_cast<std::size_t>(change.size[0]));
        }
        const std::uint8_t* oldImage = old.empty() ? nullptr : old.data();
        const std::uint8_t* now = Image(sheet.cells[c][r]);
        if (change.format[0] != sheet.formats[c][r] || !SameImage(oldImage, now))
            AppendPosition(cells, c, r, change.format[0], sheet.formats[c][r], oldImage, now);
    });
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r)
            if (changed[Index(c, r)] && !inStep[Index(c, r)])
                AppendPosition(cells, c, r, before.formats[c][r], sheet.formats[c][r],
                               before.Record(c, r), Image(sheet.cells[c][r]));
    step.cells = std::move(cells);
    step.unpackedSize = 0;
    Keep(step);
    PackOldSteps();
}

void FollowSavedState() {
    sheet.modified = CurrentState() != history.savedState;
}

constexpr int kBefore = 0, kAfter = 1;

// Undo and redo: the last step of one list goes to the other, the sheet taking its before side
// (undo: the changed positions first, then the lines moved back) or its after side (redo).
Outcome TakeStep(std::deque<Step>& from, std::deque<Step>& to, int side, std::string_view none,
                 std::string_view named) {
    Outcome outcome;
    if (from.empty()) {
        outcome.AddNote(std::string(none));
        return outcome;
    }
    const std::vector<std::uint8_t> cells = Unpacked(from.back());
    Step step = std::move(from.back());
    from.pop_back();
    if (side == kAfter) MoveLines(step.move, true);
    const bool whole = PutSide(step, cells, side);
    if (side == kBefore) MoveLines(step.move, false);
    outcome.change.place = side == kAfter && step.ended ? step.after : step.before;
    outcome.AddNote(std::string(named) + step.name + ".");
    to.push_back(std::move(step));
    if (!whole) {
        Forget();
        history.savedState = kUnknownState;
        outcome.OutOfMemory();
    }
    FollowSavedState();
    return outcome;
}

std::size_t StepBytes(const Step& step) {
    return sizeof step + step.cells.capacity() + step.name.capacity();
}

}  // namespace

std::string CellName(int column, int row) {
    return core::ColumnName(column) + std::to_string(row);
}

StepRecording::StepRecording(std::string name, Recording kind)
    : name_(std::move(name)), kind_(kind), exceptions_(std::uncaught_exceptions()) {
    if (history.open) return;  // inside another recording: part of its step
    history.open = true;
    owner_ = true;
    try {
        history.snapshot.Take();
        recording_ = true;
    } catch (const std::bad_alloc&) {
        history.snapshot = Snapshot{};
    }
}

StepRecording::~StepRecording() {
    if (committed_ || !owner_) return;
    if (std::uncaught_exceptions() == exceptions_) {
        Commit();
        return;
    }
    // The operation was cut short: what it changed is known to no step.
    history.open = false;
    Forget();
    history.savedState = kUnknownState;
}

void StepRecording::Commit() {
    if (committed_ || !owner_) return;
    committed_ = true;
    history.open = false;
    if (!recording_) {
        // No memory to note the sheet: the operation ran without a step.
        Forget();
        history.savedState = sheet.modified ? kUnknownState : history.baseState;
        return;
    }
    try {
        if (kind_ == Recording::kFoldIntoLast) {
            FoldIntoLastStep();
            return;
        }
        Step step;
        step.move = move_;
        if (!FillDifferences(step)) return;
        step.name = std::move(name_);
        step.before = history.place;
        step.state = history.nextState++;
        Keep(step);
        history.done.push_back(std::move(step));
        history.undone.clear();
        if (history.done.size() > kHistorySteps) {
            history.baseState = history.done.front().state;
            history.done.pop_front();
        }
        PackOldSteps();
    } catch (const std::bad_alloc&) {
        Forget();
        history.savedState = sheet.modified ? kUnknownState : history.baseState;
    }
}

void NotePlace(const Place& place) {
    history.place = place;
    if (!history.done.empty() && !history.done.back().ended) {
        history.done.back().after = place;
        history.done.back().ended = true;
    }
}

Outcome Undo() {
    return TakeStep(history.done, history.undone, kBefore, "Intet at fortryde.", "Fortrudt: ");
}

Outcome Redo() {
    return TakeStep(history.undone, history.done, kAfter, "Intet at gentage.", "Gentaget: ");
}

void SheetSaved() {
    history.savedState = CurrentState();
    sheet.modified = false;
}

void StartAfresh() {
    core::ReleaseAllCells();
    core::ResetSheet();
    Forget();
    SheetSaved();
}

std::size_t UndoSteps() {
    return history.done.size();
}
std::size_t RedoSteps() {
    return history.undone.size();
}
void SetUnpackedHistoryBudget(std::size_t bytes) {
    unpackedBudget = bytes;
    try {
        PackOldSteps();
    } catch (const std::bad_alloc&) {
        // A list that could not be packed stays as it is.
    }
}

std::size_t DefaultUnpackedHistoryBudget() {
    return kDefaultUnpackedBudget;
}

std::size_t HistoryBytes() {
    std::size_t bytes = 0;
    for (const Step& step : history.done) bytes += StepBytes(step);
    for (const Step& step : history.undone) bytes += StepBytes(step);
    return bytes;
}

}  // namespace operations
