#pragma once
// Stand-in for the tall layout switch of the screen layer until it lands: does nothing.
void ToggleTallLayout();
