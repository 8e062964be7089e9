#pragma once
// One recalculation pass over every formula cell, column by column and top to bottom.
void RecalculateSheet();
