// An engine that reports version 2.5 and nothing else: start-up must warn and go on.
#include "vsk/vsk.h"

extern "C" VSK_API uint32_t VSKCALL _get_version(void) { return 0x20005; }
