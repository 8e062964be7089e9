// Stand-in until the graph module lands.
#include "graphs/graph_menu.h"
void InitGraphModule() {}
void RunGraph() {}
