// The sheet file image: writing the sheet as one, checking one byte by byte, and reading a
// checked one into the sheet.
#include "operations/sheet_image.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/cell_store.h"
#include "core/sheet.h"

namespace operations {

using core::CellRecord;
using core::kColumns;
using core::kRows;
using core::RecordKind;
using core::sheet;
using core::TextCell;

namespace {

constexpr std::string_view SheetFileHeader = "Tavlekalk Arkformat v1 Spreadsheet";
constexpr std::uint8_t kEndOfText = 0x1A;
constexpr std::uint8_t kNumberSize = 10;
constexpr int kStoredWidthCount = 50;
constexpr int kMinWidth = 3, kMaxWidth = 77;

// The fixed part: the header, then these fields.
constexpr std::size_t kEndOfTextOffset = 34;
constexpr std::size_t kNumberSizeOffset = 35;
constexpr std::size_t kLastColumnOffset = 36;
constexpr std::size_t kLastRowOffset = 38;
constexpr std::size_t kWidthCountOffset = 40;
constexpr std::size_t kWidthsOffset = 42;
// Saving writes the fields in this order, one after the other.
static_assert(SheetFileHeader.size() == kEndOfTextOffset &&
              kNumberSizeOffset == kEndOfTextOffset + 1 &&
              kLastColumnOffset == kNumberSizeOffset + 1 &&
              kLastRowOffset == kLastColumnOffset + 2 && kWidthCountOffset == kLastRowOffset + 2 &&
              kWidthsOffset == kWidthCountOffset + 2);
static_assert(kWidthsOffset + kStoredWidthCount == kFixedPartSize);

// A cell record: column, row, format byte and image size, then the image of the cell record.
constexpr std::size_t kRecordColumnOffset = 0;
constexpr std::size_t kRecordRowOffset = 2;
constexpr std::size_t kRecordFormatOffset = 4;
constexpr std::size_t kRecordSizeOffset = 5;
constexpr std::size_t kRecordHeadSize = 7;
static_assert(kRecordRowOffset == kRecordColumnOffset + 2 &&
              kRecordFormatOffset == kRecordRowOffset + 2 &&
              kRecordSizeOffset == kRecordFormatOffset + 1 &&
              kRecordHeadSize == kRecordSizeOffset + 2);
constexpr unsigned kMaxImageSize = 92;

// Inside the image: status and kind, then a text (length byte and characters) or a value,
// which a formula follows with its text.
constexpr std::size_t kImageStatusOffset = 0;
constexpr std::size_t kImageKindOffset = 1;
constexpr std::size_t kImageTextOffset = 2;
constexpr std::size_t kImageValueOffset = 2;
constexpr std::size_t kImageFormulaOffset = 12;
constexpr unsigned kNumberImageSize = 12;

unsigned ReadU16(const std::uint8_t* bytes) {
    return static_cast<unsigned>(bytes[0]) | static_cast<unsigned>(bytes[1]) << 8;
}

void AppendU16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

unsigned StoredU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return ReadU16(&bytes[offset]);
}

// A text in an image: a length byte at 'offset', then that many characters up to the end.
bool TextFillsImage(const std::uint8_t* image, unsigned size, std::size_t offset) {
    return size > offset && image[offset] <= core::kMaxTextLength &&
           size == offset + 1 + image[offset];
}

bool ImageIsValid(const std::uint8_t* image, unsigned size) {
    if (size <= kImageKindOffset) return false;
    switch (image[kImageKindOffset]) {
        case TextCell:
            return TextFillsImage(image, size, kImageTextOffset);
        case core::NumberCell:
            return size == kNumberImageSize;
        case core::FormulaCell:
            return TextFillsImage(image, size, kImageFormulaOffset);
        default:
            return false;
    }
}

struct StoredRecord {
    int column = 0, row = 0;
    std::uint8_t format = 0;
    const std::uint8_t* image = nullptr;
    unsigned size = 0;
};

// The record at 'pos' of a file whose fixed part is complete. False when the record is cut
// off or cannot be placed in the sheet: a position outside it, an image of another length
// than its contents or of no known kind.
bool ReadRecord(std::span<const std::uint8_t> bytes, std::size_t pos, StoredRecord& record) {
    if (bytes.size() - pos < kRecordHeadSize) return false;
    const unsigned column = StoredU16(bytes, pos + kRecordColumnOffset);
    const unsigned row = StoredU16(bytes, pos + kRecordRowOffset);
    const unsigned size = StoredU16(bytes, pos + kRecordSizeOffset);
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return false;
    if (size > kMaxImageSize || bytes.size() - pos - kRecordHeadSize < size) return false;
    const std::uint8_t* image = &bytes[pos + kRecordHeadSize];
    if (!ImageIsValid(image, size)) return false;
    record = {static_cast<int>(column), static_cast<int>(row), bytes[pos + kRecordFormatOffset],
              image, size};
    return true;
}

// The record at 'pos' of a file that CheckSheetFile has found valid: read without the checks.
StoredRecord CheckedRecordAt(std::span<const std::uint8_t> bytes, std::size_t pos) {
    return {static_cast<int>(StoredU16(bytes, pos + kRecordColumnOffset)),
            static_cast<int>(StoredU16(bytes, pos + kRecordRowOffset)),
            bytes[pos + kRecordFormatOffset], &bytes[pos + kRecordHeadSize],
            StoredU16(bytes, pos + kRecordSizeOffset)};
}

// The stored extent and widths, brought into the sheet's ranges.
std::uint16_t StoredExtent(std::span<const std::uint8_t> bytes, std::size_t offset, int limit) {
    return static_cast<std::uint16_t>(
        std::clamp(static_cast<int>(StoredU16(bytes, offset)), 1, limit));
}
std::uint8_t StoredWidth(std::span<const std::uint8_t> bytes, int column) {
    return static_cast<std::uint8_t>(
        std::clamp(static_cast<int>(bytes[kWidthsOffset + column - 1]), kMinWidth, kMaxWidth));
}

// Every text spills into the empty positions on its right. Done once all cells are in place,
// so that the order of the records does not matter.
void MarkAllSpills() {
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c) {
            const CellRecord* record = sheet.cells[c][r];
            if (record != nullptr && RecordKind(record) == TextCell) core::MarkSpill(c, r, false);
        }
}

}  // namespace

std::string EncodeSheet() {
    std::size_t fileSize = kFixedPartSize;
    for (int r = 1; r <= sheet.lastRow; ++r)
        for (int c = 1; c <= sheet.lastColumn; ++c)
            if (const CellRecord* record = sheet.cells[c][r])
                fileSize += kRecordHeadSize + static_cast<std::size_t>(core::RecordSize(record));
    std::string out;
    out.reserve(fileSize);
    out += SheetFileHeader;
    out += static_cast<char>(kEndOfText);
    out += static_cast<char>(kNumberSize);
    AppendU16(out, sheet.lastColumn);
    AppendU16(out, sheet.lastRow);
    AppendU16(out, kStoredWidthCount);
    for (int c = 1; c <= kColumns; ++c) out += static_cast<char>(sheet.columnWidths[c]);
    // Row by row; within a row from the right, so that a loader sees a text's right-hand
    // neighbours before the text and can compute its spill at once.
    for (int r = 1; r <= sheet.lastRow; ++r) {
        for (int c = sheet.lastColumn; c >= 1; --c) {
            const CellRecord* record = sheet.cells[c][r];
            if (record == nullptr) continue;
            int size = core::RecordSize(record);
            AppendU16(out, static_cast<unsigned>(c));
            AppendU16(out, static_cast<unsigned>(r));
            out += static_cast<char>(sheet.formats[c][r]);
            AppendU16(out, static_cast<unsigned>(size));
            out.append(reinterpret_cast<const char*>(core::RecordBytes(record)),
                       static_cast<std::size_t>(size));
        }
    }
    return out;
}

FileCheck CheckSheetFile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < SheetFileHeader.size() ||
        std::memcmp(bytes.data(), SheetFileHeader.data(), SheetFileHeader.size()) != 0)
        return FileCheck::NotSheetFile;
    if (bytes.size() <= kNumberSizeOffset) return FileCheck::Damaged;
    if (bytes[kNumberSizeOffset] != kNumberSize) return FileCheck::WrongNumberSize;
    if (bytes.size() < kFixedPartSize || bytes.size() > kMaxFileSize) return FileCheck::Damaged;

    bool seen[kColumns + 1][kRows + 1]{};
    std::size_t pos = kFixedPartSize;
    while (pos < bytes.size()) {
        StoredRecord record;
        if (!ReadRecord(bytes, pos, record)) return FileCheck::Damaged;
        // Two cells for one position: which one was meant is unknown.
        if (seen[record.column][record.row]) return FileCheck::Damaged;
        seen[record.column][record.row] = true;
        pos += kRecordHeadSize + record.size;
    }
    return FileCheck::Valid;
}

bool CreateCellFromImage(int column, int row, const std::uint8_t* image) {
    bool made = false;
    switch (image[kImageKindOffset]) {
        case TextCell:
            made = core::NewTextCell(column, row,
                                     {reinterpret_cast<const char*>(image + kImageTextOffset + 1),
                                      image[kImageTextOffset]});
            break;
        case core::NumberCell:
            made = core::NewNumberCellFromBytes(column, row, image + kImageValueOffset);
            break;
        default:
            made = core::NewFormulaCellFromBytes(
                column, row,
                {reinterpret_cast<const char*>(image + kImageFormulaOffset + 1),
                 image[kImageFormulaOffset]},
                image + kImageValueOffset);
            break;
    }
    if (made) core::SetRecordStatus(sheet.cells[column][row], image[kImageStatusOffset]);
    return made;
}

bool DecodeSheet(std::span<const std::uint8_t> bytes) {
    for (int c = 1; c <= kColumns; ++c) sheet.columnWidths[c] = StoredWidth(bytes, c);
    // A cell beyond the stored extent widens it.
    int lastColumn = StoredExtent(bytes, kLastColumnOffset, kColumns);
    int lastRow = StoredExtent(bytes, kLastRowOffset, kRows);
    int largestColumn = 1, largestRow = 1;
    bool texts = false;
    bool whole = true;
    std::size_t pos = kFixedPartSize;
    while (pos < bytes.size()) {
        const StoredRecord record = CheckedRecordAt(bytes, pos);
        pos += kRecordHeadSize + record.size;
        sheet.formats[record.column][record.row] = record.format;
        if (!CreateCellFromImage(record.column, record.row, record.image)) {
            whole = false;
            lastColumn = largestColumn;
            lastRow = largestRow;
            sheet.formats[record.column][record.row] = core::format::kDefault;
            break;
        }
        // Any status but 0 and 1 counts as a failed evaluation.
        texts = texts || record.image[kImageKindOffset] == TextCell;
        const std::uint8_t status = record.image[kImageStatusOffset];
        core::SetRecordStatus(sheet.cells[record.column][record.row], status == 0 ? 0 : 1);
        largestColumn = std::max(largestColumn, record.column);
        largestRow = std::max(largestRow, record.row);
        lastColumn = std::max(lastColumn, record.column);
        lastRow = std::max(lastRow, record.row);
    }
    sheet.lastColumn = static_cast<std::uint16_t>(lastColumn);
    sheet.lastRow = static_cast<std::uint16_t>(lastRow);
    if (texts) MarkAllSpills();
    return whole;
}

}  // namespace operations
