#pragma once

namespace commands {

// The Kolonne and Række commands that insert and delete at the cursor's column or row (see
// operations/line_operations.h).
void InsertColumn(int column);
void DeleteColumn(int column);
void InsertRow(int row);
void DeleteRow(int row);

}  // namespace commands
