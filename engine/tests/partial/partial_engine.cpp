// An engine that exports only a handful of entry points, with a settable error text, so that
// tests can see unbound slots and the error display without a real engine.
#include <string>

#include "vsk/vsk.h"

namespace {
std::string LastError;
}

extern "C" VSK_API uint32_t VSKCALL _get_version(void) { return 0x20006; }

extern "C" VSK_API const char *VSKCALL _error_getmsg(void) { return LastError.c_str(); }

// Not an entry point: lets a test choose the next error text.
extern "C" VSK_API void partial_set_error(const char *text) { LastError = text ? text : ""; }

// Reports one folder, one removed folder and one file, then fails.
extern "C" VSK_API int32_t VSKCALL vsk_enum_entries(vsk_handle, const char *,
                                                    vsk_entry_callback callback, int32_t,
                                                    void *context) {
  if (!callback(1, "A", "first", 0, context)) return 0;
  if (!callback(1, "B", "removed", VSK_ATTR_REMOVED, context)) return 0;
  if (!callback(0, "f.txt", "", 0, context)) return 0;
  LastError = "enumeration broke off";
  return 0;
}
