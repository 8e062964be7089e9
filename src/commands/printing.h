#pragma once
// Printing the sheet to the printer or a text file.
void PrintSheet();
