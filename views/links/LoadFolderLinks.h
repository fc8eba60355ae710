#pragma once

#include <cstdint>

#include "vsk/vsk.h"

class TVSK_DllWrapper;
class __TFolderLinks;

// Replaces table with the links of the open document's table file ("__folder_linktable.txt" in
// "\Organizer\data\"). Returns the number of links; 0 when the document has no table; -1, with
// an empty table, when no document is open or the table cannot be read. The engine's unpacked
// content is read as it comes; an engine without the chunk reader exports a copy to a fresh
// temporary file, deleted before the call returns.
int32_t LoadFolderLinks(__TFolderLinks &table, const TVSK_DllWrapper *dll, vsk_handle document);
