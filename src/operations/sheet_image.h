#pragma once
// The sheet as a file image (the .QRB format, little-endian): the header text, the byte 0x1A,
// the number size 10, the used extent, the count 50 and the 50 column widths, then one record
// per cell: column and row, format byte, image size and the cell record's bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace operations {

// Header, number size, extent, width count and 50 widths: the bytes before the first record.
inline constexpr std::size_t kFixedPartSize = 92;
// No valid file is longer: every position at most once, with the largest image.
inline constexpr std::size_t kMaxFileSize = kFixedPartSize + 50 * 100 * (7 + 92);

// NotSheetFile: the header differs; WrongNumberSize: numbers of another size than 10 bytes;
// Damaged: a sheet file cut short or with a record that cannot be placed in the sheet.
enum class FileCheck { Valid, NotSheetFile, WrongNumberSize, Damaged };

// The current sheet as the bytes of a sheet file.
std::string EncodeSheet();
// Checks every byte of a file image: header, number size and every record. An extent or a
// width outside the sheet's ranges is brought into them on loading, and a status byte other
// than 0 and 1 loads as 1.
FileCheck CheckSheetFile(std::span<const std::uint8_t> bytes);
// Puts the cells, formats, widths and extent of an image that CheckSheetFile found valid into
// an empty sheet. False when the store could not hold every cell: the cells up to the one that
// failed are in, and the extent is that of the cells in.
bool DecodeSheet(std::span<const std::uint8_t> bytes);
// Makes the cell at the position from the image of a cell record (status, kind, contents)
// taken as it is; false when the store cannot hold it.
bool CreateCellFromImage(int column, int row, const std::uint8_t* image);

}  // namespace operations
