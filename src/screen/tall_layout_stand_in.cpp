// Stand-in for the tall layout switch of the screen layer until it lands.
#include "screen/tall_layout_stand_in.h"
void ToggleTallLayout() {}
