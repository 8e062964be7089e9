// The cell store: one arena of bytes and a bitmap with one bit per arena byte (set = in use).
// A record occupies exactly its content size and nothing else; the bitmap lives beside the
// arena, so freeing a record clears exactly its bits and adjacent free bytes merge by
// themselves. Allocation is first fit, searched from the lowest byte that may be free; when no
// run is long enough although the free total is, the store is compacted and searched again.
#include "core/cell_store.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
// Under AddressSanitizer the arena's free bytes are poisoned, so that reading or writing a
// released record is reported; elsewhere these do nothing.
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

namespace core {

namespace {

constexpr std::size_t kWordBits = 64;

struct CellStore {
    std::unique_ptr<std::uint8_t[]> arena;
    std::unique_ptr<std::uint64_t[]> used;  // bit i of word i / 64: arena byte i is in use
    std::size_t capacity = 0;
    std::size_t words = 0;
    std::size_t freeBytes = 0;
    std::size_t searchFrom = 0;  // no free byte lies below this offset
    std::size_t nextFrom = 0;    // where the last allocation ended
    std::size_t untouched = 0;   // no byte at or above this offset is in use
    bool started = false;
};

CellStore store;

// The first offset in [from, limit) whose bit equals 'wantUsed', or limit.
std::size_t FindBit(std::size_t from, bool wantUsed, std::size_t limit) {
    limit = std::min(limit, store.capacity);
    if (from >= limit) return limit;
    std::size_t word = from / kWordBits;
    const std::size_t lastWord = (limit - 1) / kWordBits;
    std::uint64_t bits = wantUsed ? store.used[word] : ~store.used[word];
    bits &= ~std::uint64_t{0} << (from % kWordBits);
    while (bits == 0) {
        if (++word > lastWord) return limit;
        bits = wantUsed ? store.used[word] : ~store.used[word];
    }
    std::size_t offset = word * kWordBits + static_cast<std::size_t>(std::countr_zero(bits));
    return std::min(offset, limit);
}

// Sets or clears the bits of [offset, offset + count); returns how many bits changed.
std::size_t MarkRange(std::size_t offset, std::size_t count, bool inUse) {
    std::size_t changed = 0;
    while (count > 0) {
        std::size_t word = offset / kWordBits;
        std::size_t shift = offset % kWordBits;
        std::size_t take = std::min(count, kWordBits - shift);
        std::uint64_t mask =
            (take == kWordBits ? ~std::uint64_t{0} : ((std::uint64_t{1} << take) - 1)) << shift;
        const std::uint64_t before = store.used[word];
        store.used[word] = inUse ? before | mask : before & ~mask;
        // Usually every bit changes (a free run taken, a whole record given back); the count
        // of the others is only needed when some did not.
        const std::uint64_t flipped = before ^ store.used[word];
        changed += flipped == mask ? take : static_cast<std::size_t>(std::popcount(flipped));
        offset += take;
        count -= take;
    }
    return changed;
}

// Sets the bits of [offset, offset + count), all of which are clear.
void MarkFreshRange(std::size_t offset, std::size_t count) {
    std::size_t word = offset / kWordBits;
    const std::size_t shift = offset % kWordBits;
    if (shift + count <= kWordBits) {
        const std::uint64_t low = count == kWordBits ? ~std::uint64_t{0}
                                                     : (std::uint64_t{1} << count) - 1;
        store.used[word] |= low << shift;
        return;
    }
    store.used[word++] |= ~std::uint64_t{0} << shift;
    count -= kWordBits - shift;
    for (; count >= kWordBits; count -= kWordBits) store.used[word++] = ~std::uint64_t{0};
    if (count > 0) store.used[word] |= (std::uint64_t{1} << count) - 1;
}

void EnsureStarted() {
    if (!store.started) InitCellStore();
}

// Whether every byte of [offset, offset + count) lies in the arena and is in use.
bool InUse(std::size_t offset, std::size_t count) {
    return count <= store.capacity && offset <= store.capacity - count &&
           FindBit(offset, false, offset + count) == offset + count;
}

// A record of the sheet that lies in the arena, and the reference to it.
struct PlacedRecord {
    std::size_t offset;
    std::size_t size;
    CellRecord** reference;
};

// Moves every record of the sheet down to the start of the arena, in address order, so that
// all free bytes form one run at the end; the sheet's references (and its current cell) follow.
// Only done when the sheet's records account for exactly the bytes in use, each once and
// without overlap; otherwise the store is left as it is and false returned.
bool CompactStore() {
    static PlacedRecord placed[kColumns * kRows];
    std::size_t count = 0, inUse = 0;
    const auto base = reinterpret_cast<std::uintptr_t>(store.arena.get());
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r) {
            CellRecord*& reference = sheet.cells[c][r];
            if (reference == nullptr) continue;
            const auto address = reinterpret_cast<std::uintptr_t>(RecordBytes(reference));
            if (address < base || address - base >= store.capacity) continue;  // not ours
            const std::size_t offset = address - base;
            // The size is read only from bytes in use (released ones may be poisoned).
            if (!InUse(offset, 3)) return false;
            if (RecordKind(reference) == FormulaCell && !InUse(offset, 13)) return false;
            placed[count++] = {offset, static_cast<std::size_t>(RecordSize(reference)), &reference};
        }
    std::sort(placed, placed + count,
              [](const PlacedRecord& a, const PlacedRecord& b) { return a.offset < b.offset; });
    std::size_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const PlacedRecord& p = placed[i];
        if (p.offset < end || p.size > store.capacity - p.offset) return false;
        if (!InUse(p.offset, p.size)) return false;
        end = p.offset + p.size;
        inUse += p.size;
    }
    if (inUse != store.capacity - store.freeBytes) return false;

    std::uint8_t* arena = store.arena.get();
    ASAN_UNPOISON_MEMORY_REGION(arena, store.capacity);
    std::size_t to = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const PlacedRecord& p = placed[i];
        CellRecord* moved = reinterpret_cast<CellRecord*>(arena + to);
        std::memmove(arena + to, arena + p.offset, p.size);
        *p.reference = moved;
        to += p.size;
    }
    std::fill(store.used.get(), store.used.get() + store.words, std::uint64_t{0});
    MarkRange(0, to, true);
    store.searchFrom = store.nextFrom = store.untouched = to;
    ASAN_POISON_MEMORY_REGION(arena + to, store.capacity - to);
    return true;
}

// The next fit among the free runs: from where the last allocation ended to the end of the
// arena, then from the lowest possibly free byte; null when no run is long enough. Starting
// where the last one ended keeps a run of replacements from walking past the same small holes
// again and again.
std::uint8_t* NextFit(std::size_t size) {
    // Above everything ever taken since the last reset all bytes are free: no search there.
    if (store.nextFrom >= store.untouched && size <= store.capacity - store.nextFrom) {
        const std::size_t start = store.nextFrom;
        MarkFreshRange(start, size);
        ASAN_UNPOISON_MEMORY_REGION(store.arena.get() + start, size);
        store.freeBytes -= size;
        if (start == store.searchFrom) store.searchFrom = start + size;
        store.nextFrom = store.untouched = start + size;
        return store.arena.get() + start;
    }
    const std::size_t from[2] = {std::max(store.nextFrom, store.searchFrom), store.searchFrom};
    const std::size_t limit[2] = {store.capacity, std::max(store.nextFrom, store.searchFrom)};
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t start = FindBit(from[pass], false, limit[pass]);
        // From the lowest possibly free byte, the first free one found is the new lowest.
        if (from[pass] == store.searchFrom) store.searchFrom = start;
        while (start < limit[pass]) {
            // Only the first 'size' bytes of the free run need to be looked at.
            const std::size_t end = FindBit(start, true, start + size);
            if (end - start >= size) {
                MarkRange(start, size, true);
                ASAN_UNPOISON_MEMORY_REGION(store.arena.get() + start, size);
                store.freeBytes -= size;
                if (start == store.searchFrom) store.searchFrom = start + size;
                store.nextFrom = start + size;
                store.untouched = std::max(store.untouched, start + size);
                return store.arena.get() + start;
            }
            start = FindBit(end, false, limit[pass]);
        }
    }
    return nullptr;
}

std::uint8_t* AllocateBytes(std::size_t size) {
    EnsureStarted();
    if (size == 0 || size > store.freeBytes) return nullptr;
    std::uint8_t* bytes = NextFit(size);
    if (bytes == nullptr && CompactStore()) bytes = NextFit(size);
    return bytes;
}

CellRecord* NewRecord(int column, int row, std::size_t size, CellKind kind) {
    std::uint8_t* bytes = AllocateBytes(size);
    if (bytes == nullptr) return nullptr;
    // The constructors write every remaining byte.
    bytes[0] = 0;
    bytes[1] = kind;
    auto* record = reinterpret_cast<CellRecord*>(bytes);
    sheet.cells[column][row] = record;
    NoteContentChanged(column, row);
    return record;
}

// A cell text cut to 79 characters, copied out of the way when it lies in the store, where an
// allocation can move it; a text from elsewhere (typed, or in a file image) is used in place.
struct CellText {
    char copy[kMaxTextLength];
    const char* characters;
    std::size_t length;
    explicit CellText(std::string_view text)
        : characters(text.data()), length(std::min<std::size_t>(text.size(), kMaxTextLength)) {
        const auto address = reinterpret_cast<std::uintptr_t>(text.data());
        const auto base = reinterpret_cast<std::uintptr_t>(store.arena.get());
        if (length > 0 && address >= base && address - base < store.capacity) {
            std::memcpy(copy, text.data(), length);
            characters = copy;
        }
    }
};

}  // namespace

std::size_t DefaultCellStoreCapacity() {
    return 640 * 1024;
}

void InitCellStore(std::size_t capacityBytes) {
    NoteAllContentChanged();  // no record of the old store is read again
    store = CellStore{};
    store.started = true;
    std::size_t words = (capacityBytes + kWordBits - 1) / kWordBits;
    store.arena.reset(new (std::nothrow) std::uint8_t[capacityBytes == 0 ? 1 : capacityBytes]);
    store.used.reset(new (std::nothrow) std::uint64_t[words == 0 ? 1 : words]());
    if (store.arena == nullptr || store.used == nullptr) {
        // Without host memory the store is simply empty: every constructor fails cleanly.
        store.arena.reset();
        store.used.reset();
        return;
    }
    store.capacity = capacityBytes;
    store.words = words;
    store.freeBytes = capacityBytes;
    ASAN_POISON_MEMORY_REGION(store.arena.get(), capacityBytes);
}

std::size_t CellStoreFreeBytes() {
    EnsureStarted();
    return store.freeBytes;
}

bool NewTextCell(int column, int row, std::string_view text) {
    const CellText copy(text);
    CellRecord* r = NewRecord(column, row, copy.length + 3, TextCell);
    if (r == nullptr) return false;
    RecordBytes(r)[2] = static_cast<std::uint8_t>(copy.length);
    if (copy.length > 0) std::memcpy(RecordBytes(r) + 3, copy.characters, copy.length);
    return true;
}

bool NewNumberCell(int column, int row, Real80 value) {
    std::uint8_t bytes[10];
    Real80ToBytes(value, bytes);
    return NewNumberCellFromBytes(column, row, bytes);
}

bool NewNumberCellFromBytes(int column, int row, const std::uint8_t valueBytes[10]) {
    CellRecord* r = NewRecord(column, row, 12, NumberCell);
    if (r == nullptr) return false;
    std::memcpy(RecordBytes(r) + 2, valueBytes, 10);
    return true;
}

bool NewFormulaCell(int column, int row, std::string_view formula, Real80 value) {
    std::uint8_t bytes[10];
    Real80ToBytes(value, bytes);
    return NewFormulaCellFromBytes(column, row, formula, bytes);
}

bool NewFormulaCellFromBytes(int column, int row, std::string_view formula,
                             const std::uint8_t valueBytes[10]) {
    const CellText copy(formula);
    CellRecord* r = NewRecord(column, row, copy.length + 13, FormulaCell);
    if (r == nullptr) return false;
    std::uint8_t* bytes = RecordBytes(r);
    std::memcpy(bytes + 2, valueBytes, 10);
    bytes[12] = static_cast<std::uint8_t>(copy.length);
    if (copy.length > 0) std::memcpy(bytes + 13, copy.characters, copy.length);
    return true;
}

void ReleaseSheetRecords() {
    const auto base = reinterpret_cast<std::uintptr_t>(store.arena.get());
    std::size_t inUse = 0;
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r) {
            const CellRecord* record = sheet.cells[c][r];
            if (record == nullptr) continue;
            const auto address = reinterpret_cast<std::uintptr_t>(RecordBytes(record));
            if (address >= base && address - base < store.capacity)
                inUse += static_cast<std::size_t>(RecordSize(record));
        }
    // When the sheet's records are every byte in use, the whole store is given back at once;
    // otherwise record by record, so that nothing else is freed.
    const bool everything = store.arena != nullptr && inUse == store.capacity - store.freeBytes;
    if (everything) {
        std::fill(store.used.get(), store.used.get() + store.words, std::uint64_t{0});
        store.freeBytes = store.capacity;
        store.searchFrom = store.nextFrom = store.untouched = 0;
        ASAN_POISON_MEMORY_REGION(store.arena.get(), store.capacity);
    }
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r) {
            CellRecord*& record = sheet.cells[c][r];
            if (record == nullptr) continue;
            if (!everything) ReleaseCellRecord(record);
            record = nullptr;
        }
    NoteAllContentChanged();
}

void ReleaseCellRecord(CellRecord* record) {
    if (record == nullptr || store.arena == nullptr) return;
    auto address = reinterpret_cast<std::uintptr_t>(RecordBytes(record));
    auto base = reinterpret_cast<std::uintptr_t>(store.arena.get());
    // A record from outside the arena (e.g. from before a restart) is not ours to account for.
    if (address < base || address - base >= store.capacity) return;
    std::size_t offset = address - base;
    std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(RecordSize(record)),
                                             store.capacity - offset);
    // Only bits that were set count, so a repeated release cannot inflate the figure.
    store.freeBytes += MarkRange(offset, size, false);
    ASAN_POISON_MEMORY_REGION(store.arena.get() + offset, size);
    store.searchFrom = std::min(store.searchFrom, offset);
}

void ReleaseAllCells() {
    ReleaseSheetRecords();
}

void DeleteCell(int column, int row, bool redisplay) {
    CellRecord* record = sheet.cells[column][row];
    if (record == nullptr) return;
    if (RecordKind(record) == TextCell) ClearSpill(column + 1, row, redisplay);
    sheet.formats[column][row] &= static_cast<std::uint8_t>(~format::kSpilled);
    sheet.cells[column][row] = nullptr;
    NoteContentChanged(column, row);
    ReleaseCellRecord(record);
    if (column == sheet.lastColumn) RecomputeLastColumn();
    if (row == sheet.lastRow) RecomputeLastRow();
    RespillFromLeft(column, row, redisplay);
}

}  // namespace core
