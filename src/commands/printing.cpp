// Stand-in until printing lands.
#include "commands/printing.h"
void PrintSheet() {}
