#pragma once

#include <cstdint>

#include "vsk/vsk.h"

class TVSK_DllWrapper;
class __TFolderLinks;

// Replaces table with the links of the open document's table file ("__folder_linktable.txt" in
// "\Organizer\data\"). Returns the number of links; 0 when the document has no table; -1, with
// an empty table, when no document is open or the table cannot be read. The engine's unpacked
// content is read in memory as it comes, never through a file.
int32_t LoadFolderLinks(__TFolderLinks &table, const TVSK_DllWrapper *dll, vsk_handle document);
