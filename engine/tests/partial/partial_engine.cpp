// An engine that exports only a handful of entry points, so that tests see unbound slots, and
// whose enumeration fails part way, so that tests see how callers cope. Its one document is
// any path; it asks the password callback for it and opens only with the answer "open sesame".
//   \Organizer\data\        folder A, folder B (removed), file f.txt
//   \Organizer\data\A\      folder A1
//   \Organizer\data\A\A1\   folder X, then the enumeration fails
#include <cstring>
#include <string>

#include "vsk/vsk.h"

namespace {
std::string LastError;
}

extern "C" VSK_API uint32_t VSKCALL _get_version(void) {
  return 0x20006;
}

extern "C" VSK_API const char *VSKCALL _error_getmsg(void) {
  return LastError.c_str();
}

// Not an entry point: lets a test choose the next error text.
extern "C" VSK_API void partial_set_error(const char *text) {
  LastError = text ? text : "";
}

extern "C" VSK_API vsk_handle VSKCALL vsk_open_ex(const char *, int32_t,
                                                  vsk_password_callback callback, int32_t) {
  const char *password = callback ? callback("Open document", "", 1) : nullptr;
  if (!password || std::strcmp(password, "open sesame") != 0) {
    LastError = "Wrong password";
    return 0;
  }
  return 7;
}

extern "C" VSK_API void VSKCALL vsk_close(vsk_handle) {}

extern "C" VSK_API vsk_handle VSKCALL vsk_get_folder(vsk_handle doc, const char *, int32_t) {
  return doc == 7 ? 100 : 0;
}

extern "C" VSK_API int32_t VSKCALL vsk_enum_entries(vsk_handle, const char *path,
                                                    vsk_entry_callback callback, int32_t,
                                                    void *context) {
  const std::string folder = path ? path : "";
  if (folder == "\\Organizer\\data\\") {
    if (callback(1, "A", "first", 0, context) &&
        callback(1, "B", "removed", VSK_ATTR_REMOVED, context))
      callback(0, "f.txt", "", 0, context);
  } else if (folder == "\\Organizer\\data\\A\\") {
    callback(1, "A1", "below A", 0, context);
  } else if (folder == "\\Organizer\\data\\A\\A1\\") {
    callback(1, "X", "never shown", 0, context);
    LastError = "enumeration broke off";
    return 0;
  }
  return 1;
}
