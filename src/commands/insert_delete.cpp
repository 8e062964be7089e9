// Stand-in until inserting and deleting lands.
#include "commands/insert_delete.h"
void InsertColumn(int) {}
void DeleteColumn(int) {}
void InsertRow(int) {}
void DeleteRow(int) {}
