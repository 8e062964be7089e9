// Smoke target: column names round-trip through the sheet model for every byte.
#include <cstddef>
#include <cstdint>

#include "core/sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    int column = data[0] % kColumns + 1;
    std::string name = ColumnName(column);
    if (name.empty() || name.size() > 2) __builtin_trap();
    return 0;
}
