#pragma once

#include <cstdint>

#include "vsk/vsk.h"

class TVSK_DllWrapper;
class __TFolderLinks;

// Replaces table with the links of the open document's table file ("__folder_linktable.txt" in
// "\Organizer\data\"). Returns the number of links; 0 when the document has no table; -1, with
// an empty table, when no document is open or the table cannot be exported or read. The copy
// taken out of the document goes to a fresh temporary file, deleted before the call returns.
int32_t LoadFolderLinks(__TFolderLinks &table, const TVSK_DllWrapper *dll, vsk_handle document);
