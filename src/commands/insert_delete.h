#pragma once
// Inserting and deleting columns and rows, with formula references rewritten to follow.
void InsertColumn(int column);
void DeleteColumn(int column);
void InsertRow(int row);
void DeleteRow(int row);
