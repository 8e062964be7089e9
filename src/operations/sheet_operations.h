#pragma once
// The operations on the whole sheet: clearing it, loading a file image into it, and its
// settings (automatic recalculation, the formula view) with the recalculation itself.

#include <cstdint>
#include <span>

#include "operations/outcome.h"

namespace operations {

// Every cell gone, formats, widths and settings back to their defaults; the sheet counts as
// unchanged.
Outcome ClearSheet();

// How a loaded sheet counts: as the file it came from, or as changed (a backup loaded in
// place of a damaged file, which does not hold it).
enum class Loaded { kAsSaved, kAsChanged };
// Clears the sheet and puts the image (checked valid by CheckSheetFile) into it. When the
// store cannot hold every cell, the outcome has the message and the sheet the cells up to
// there.
Outcome LoadSheet(std::span<const std::uint8_t> image, Loaded loaded);

// The sheet as it stands is the one in the file just written.
void SheetSaved();

// One recalculation pass now, whatever automatic recalculation says.
Outcome Recalculate(const Feedback& feedback);
// Automatic recalculation on or off; switching it on recalculates first.
Outcome SetAutoRecalc(bool on, const Feedback& feedback);
// The grid shows the formulas' texts instead of their values, or the values again.
Outcome SetFormulaView(bool on);

}  // namespace operations
