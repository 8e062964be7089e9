#pragma once
// The graph program: returns with the display back in text mode.
void InitGraphModule();
void RunGraph();
