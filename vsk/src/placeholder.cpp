/*
 * Exports the version number 0x20006 through the C interface.
 */
#include "vsk/vsk.h"

extern "C" VSK_API uint32_t VSKCALL _get_version(void) { return 0x20006; }
