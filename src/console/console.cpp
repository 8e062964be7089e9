// Stand-in until the console layer lands.
#include "console/console.h"

namespace console {
ConsoleState state;
void InitConsole(const ConsoleBackend* backend) { state.backend = backend; }
void CloseConsole() {}
void SetWindow(int, int, int, int) {}
void PlaceCursor(int, int) {}
void WriteText(std::string_view) {}
void ClearConsoleWindow() {}
void ClearToLineEnd() {}
std::uint8_t ReadRawKey() { return 27; }
void WaitMilliseconds(int) {}
void StartTone(int) {}
void StopTone() {}
void SetTextMode(int) {}
int WhereX() { return 1; }
int WhereY() { return 1; }
void SignalBreak() {}
ScreenCell& CellAt(int column, int row) { return state.screen[row][column]; }
std::uint8_t ShownColor(const ScreenCell& cell) { return cell.attribute; }
int VideoMode() { return 3; }
bool HasEga() { return false; }
void SetCursorShape(std::uint16_t) {}
std::uint16_t CursorShape() { return 0x0607; }
}  // namespace console
