// Stand-in until value formatting lands.
#include "formula/cell_format.h"

#include <cstdio>

std::string PadRight(std::string_view text, int width) {
    std::string s(text.substr(0, static_cast<std::size_t>(width)));
    s.resize(static_cast<std::size_t>(width), ' ');
    return s;
}
std::string Spaces(int count) { return std::string(static_cast<std::size_t>(count), ' '); }
std::string IntToText(unsigned value, int minimumWidth) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < minimumWidth)
        s.insert(0, static_cast<std::size_t>(minimumWidth) - s.size(), ' ');
    return s;
}
std::string FixedNotation(Real80 value, int decimals) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, value);
    return buffer;
}
std::string ColumnHeader(int column) {
    std::string name = ColumnName(column);
    int w = ColumnWidth(column);
    int left = (w - static_cast<int>(name.size())) / 2;
    return PadRight(Spaces(left) + name, w);
}
std::string FormatNumber(Real80 value, int column, CellFormat, DisplayMode mode) {
    if (mode == DisplayMode::Status) return FixedNotation(value, 8);
    std::string s = FixedNotation(value, 2);
    int w = ColumnWidth(column);
    if (static_cast<int>(s.size()) >= w) return s.substr(0, static_cast<std::size_t>(w));
    return Spaces(w - static_cast<int>(s.size())) + s;
}
std::string FormatText(std::string_view text, int column, CellFormat, DisplayMode mode) {
    if (mode == DisplayMode::Status) return std::string(text);
    return PadRight(text, ColumnWidth(column));
}
DisplayText CellDisplayText(int column, int row, DisplayMode mode) {
    const CellRecord* r = sheet.cells[column][row];
    CellFormat f = sheet.formats[column][row];
    if (r == nullptr) return {mode == DisplayMode::Grid ? Spaces(ColumnWidth(column)) : "", 0};
    if (RecordKind(r) == TextCell) return {FormatText(RecordText(r), column, f, mode), 15};
    return {FormatNumber(RecordValue(r), column, f, mode), 11};
}
