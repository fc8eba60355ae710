/* The storage engine's C interface.
 *
 * A document is a tree of folders and files addressed by paths such as "\Organizer\data\A\".
 * Handles are opaque 32-bit values; 0 means failure or absence. Texts are UTF-8. Returned texts
 * belong to the engine and stay valid only until the next call into the engine from the same
 * thread: copy them at once. No entry point throws; failures are results, and the last failure
 * is described by the _error_* entry points.
 *
 * VSK_ENTRY_POINTS lists every entry point in the fixed order in which the viewer binds them.
 * The engine exports only those it implements; a caller must expect the others to be missing.
 */
#ifndef VSK_VSK_H
#define VSK_VSK_H

#include <stdint.h>

#if defined(_WIN32)
#define VSKCALL __stdcall
#if defined(VSK_BUILDING)
#define VSK_API __declspec(dllexport)
#else
#define VSK_API __declspec(dllimport)
#endif
#else
#define VSKCALL
#if defined(VSK_BUILDING)
#define VSK_API __attribute__((visibility("default")))
#else
#define VSK_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t vsk_handle;

/* A point in time, local time of the machine that wrote it. */
typedef struct vsk_time {
  uint16_t year;
  uint16_t month;   /* 1..12 */
  uint16_t day;     /* 1..31 */
  uint16_t unused;  /* written as 0, never read */
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t millisecond;
} vsk_time;

/* Entry callback of vsk_enum_entries: returns non-zero to go on. */
typedef int32_t(VSKCALL *vsk_entry_callback)(uint8_t is_folder, const char *name, const char *hint,
                                              int32_t attr, void *context);

/* Content callback of vsk_file_readchunks: size bytes of the file, valid only during the call;
 * returns non-zero to go on. It must not call into the engine.
 * vsk_file_readchunks_unlocked reads the same way, but unpacks and hands over the chunks outside
 * the engine's lock, so that threads reading files of one document at once unpack them at once;
 * its callback may run while other threads call the engine. The document must stay open while
 * it runs. */
typedef int32_t(VSKCALL *vsk_chunk_callback)(const void *data, int32_t size, void *context);

/* A file's content as stored, fetched by vsk_file_fetchpacked into memory of the caller's: it
 * refers to no document, so vsk_packed_read may unpack it on any thread without the engine's lock,
 * also after the document was closed. vsk_packed_read hands the content over as
 * vsk_file_readchunks does and reports failures as the calling thread's last error. Each one
 * fetched is given back with vsk_packed_free (null is allowed). */
typedef struct vsk_packed_file vsk_packed_file;

/* What vsk_folder_enumfiles reports of one file. Texts are valid only during the call. */
typedef struct vsk_file_info {
  const char *name;
  const char *hint;
  int64_t size;        /* as vsk_file_getsize(file, VSK_SIZE_STORED) reports it */
  int64_t packed_size; /* as vsk_file_getsize(file, VSK_SIZE_PACKED) reports it */
  vsk_handle file;     /* the file's handle, as vsk_folder_getfile gives it */
  int32_t attr;
  int32_t app_attr;
  int32_t pack_method;
  int32_t pack_level;
  vsk_time created;    /* all zero when the stored time is not valid */
  vsk_time modified;   /* likewise */
} vsk_file_info;

/* File callback of vsk_folder_enumfiles: returns non-zero to go on. vsk_folder_enumfiles reports
 * every file of a folder (removed ones too) in the folder's order, each with what the per-file
 * entry points would report, read in one pass before the first call back, so the callback may
 * call the engine. It returns the number of files reported, or -1. */
typedef int32_t(VSKCALL *vsk_file_callback)(const vsk_file_info *info, void *context);

/* Password callback: kind 1 asks for the document's password (text names the request); any
 * other kind asks for an item's (title is the item's title). Returns the password, or null to
 * cancel. The returned text must stay valid until the next call of the callback. */
typedef const char *(VSKCALL *vsk_password_callback)(const char *text, const char *title,
                                                     int32_t kind);

/* Attribute bits of an entry. */
#define VSK_ATTR_REMOVED 4
/* Application attribute bits of a file. */
#define VSK_APPATTR_LINKED_FILE 1

/* Pack methods. */
#define VSK_PACK_STORED 0
#define VSK_PACK_DEFLATE 1
#define VSK_PACK_ZSTD 2

/* Open modes of vsk_open / vsk_open_ex. */
#define VSK_MODE_READONLY 1
#define VSK_MODE_READWRITE 2 /* opens an existing document for writing */
#define VSK_MODE_CREATE 3    /* creates a new document; fails when the file exists */

/* Which time of an entry. */
#define VSK_TIME_CREATED 0
#define VSK_TIME_MODIFIED 1

/* Which size of a file. */
#define VSK_SIZE_STORED 0
#define VSK_SIZE_PACKED 1

/* X(name, result type, parameter list) for every entry point, in binding order. */
#define VSK_ENTRY_POINTS(X)                                                                       \
  X(_get_version, uint32_t, (void))                                                               \
  X(_get_copyright, const char *, (void))                                                         \
  X(_get_contactmsg, const char *, (void))                                                        \
  X(_get_packname, const char *, (int32_t method))                                                \
  X(_vsk_comparetime, int32_t, (const vsk_time *a, const vsk_time *b))                            \
  X(_error_getid, int32_t, (void))                                                                \
  X(_error_getmsg, const char *, (void))                                                          \
  X(_error_getwhere, const char *, (void))                                                        \
  X(_error_getparameters, const char *, (void))                                                   \
  X(_error_getcomments, const char *, (void))                                                     \
  X(_vsk_checkfile, int32_t, (const char *path))                                                  \
  X(_pack_file, int32_t, (const char *src, const char *dst, int32_t method, int32_t level))       \
  X(_unpack_file, int32_t, (const char *src, const char *dst))                                    \
  X(vsk_open, vsk_handle, (const char *path, int32_t mode))                                       \
  X(vsk_open_ex, vsk_handle,                                                                      \
    (const char *path, int32_t mode, vsk_password_callback callback, int32_t offset))            \
  X(vsk_close, void, (vsk_handle doc))                                                            \
  X(vsk_save, int32_t, (vsk_handle doc))                                                          \
  X(vsk_mark_removed, int32_t, (vsk_handle doc, const char *path, int32_t removed))               \
  X(vsk_purge, int32_t, (vsk_handle doc))                                                         \
  X(vsk_flush, int32_t, (vsk_handle doc))                                                         \
  X(vsk_make_mirror, int32_t, (vsk_handle doc, const char *disk_path))                            \
  X(vsk_optimizeforsize, int32_t, (vsk_handle doc))                                               \
  X(vsk_copy, int32_t, (vsk_handle doc, const char *src_path, const char *dst_path))              \
  X(vsk_move, int32_t, (vsk_handle doc, const char *src_path, const char *dst_path))              \
  X(vsk_rename, int32_t, (vsk_handle doc, const char *path, const char *new_name))                \
  X(vsk_export_file, int32_t, (vsk_handle doc, const char *path, const char *disk_path))          \
  X(vsk_import_file, vsk_handle,                                                                  \
    (vsk_handle doc, const char *disk_path, const char *path, int32_t method, int32_t level))     \
  X(vsk_updatefile_bytime, int32_t, (vsk_handle doc, const char *disk_path, const char *path))    \
  X(vsk_copy_docpwd, int32_t, (vsk_handle doc, vsk_handle from_doc))                              \
  X(vsk_get_folder, vsk_handle, (vsk_handle doc, const char *path, int32_t create))               \
  X(vsk_get_file, vsk_handle, (vsk_handle doc, const char *path, int32_t create))                 \
  X(vsk_get_filecount, int32_t, (vsk_handle doc, const char *path))                               \
  X(vsk_get_foldercount, int32_t, (vsk_handle doc, const char *path))                             \
  X(vsk_get_hint, const char *, (vsk_handle doc, const char *path))                               \
  X(vsk_get_attr, int32_t, (vsk_handle doc, const char *path))                                    \
  X(vsk_enum_entries, int32_t,                                                                    \
    (vsk_handle doc, const char *path, vsk_entry_callback callback, int32_t flags,               \
     void *context))                                                                              \
  X(vsk_path_exists, int32_t, (vsk_handle doc, const char *path))                                 \
  X(vsk_ismodified, int32_t, (vsk_handle doc))                                                    \
  X(vsk_isreadonly, int32_t, (vsk_handle doc))                                                    \
  X(vsk_isbuffered, int32_t, (vsk_handle doc))                                                    \
  X(vsk_get_defpackmethod, int32_t, (vsk_handle doc))                                             \
  X(vsk_get_defpacklevel, int32_t, (vsk_handle doc))                                              \
  X(vsk_doc_passwdok, int32_t, (vsk_handle doc))                                                  \
  X(vsk_lock_passwdok, int32_t, (vsk_handle doc))                                                 \
  X(vsk_isfolder_protected, int32_t, (vsk_handle doc, const char *path))                          \
  X(vsk_isfolder_opened, int32_t, (vsk_handle doc, const char *path))                             \
  X(vsk_set_buffered, int32_t, (vsk_handle doc, int32_t buffered))                                \
  X(vsk_set_defpackmethod, int32_t, (vsk_handle doc, int32_t method))                             \
  X(vsk_set_defpacklevel, int32_t, (vsk_handle doc, int32_t level))                               \
  X(vsk_set_passwd, int32_t, (vsk_handle doc, const char *password))                              \
  X(vsk_set_folderpasswd, int32_t, (vsk_handle doc, const char *path, const char *password))      \
  X(vsk_set_integritycheck, int32_t, (vsk_handle doc, int32_t on))                                \
  X(vsk_lock, int32_t, (vsk_handle doc, const char *password))                                    \
  X(vsk_unlock, int32_t, (vsk_handle doc, const char *password))                                  \
  X(vsk_islocked, int32_t, (vsk_handle doc))                                                      \
  X(vsk_get_blockcount, int32_t, (vsk_handle doc))                                                \
  X(vsk_get_totalsize, int32_t, (vsk_handle doc))                                                 \
  X(vsk_get_fragmentsize, int32_t, (vsk_handle doc))                                              \
  X(vsk_get_streamsize, int32_t, (vsk_handle doc))                                                \
  X(vsk_entry_gettime, int32_t, (vsk_time * out, vsk_handle entry, int32_t which))                \
  X(vsk_entry_settime, int32_t, (vsk_handle entry, int32_t which, const vsk_time *time))          \
  X(vsk_entry_getname, const char *, (vsk_handle entry))                                          \
  X(vsk_entry_gethint, const char *, (vsk_handle entry))                                          \
  X(vsk_entry_getattr, int32_t, (vsk_handle entry))                                               \
  X(vsk_entry_getappattr, int32_t, (vsk_handle entry))                                            \
  X(vsk_entry_getowner, vsk_handle, (vsk_handle entry))                                           \
  X(vsk_entry_getindex, int32_t, (vsk_handle entry))                                              \
  X(vsk_entry_setname, int32_t, (vsk_handle entry, const char *name))                             \
  X(vsk_entry_sethint, int32_t, (vsk_handle entry, const char *hint))                             \
  X(vsk_entry_setattr, int32_t, (vsk_handle entry, int32_t attr))                                 \
  X(vsk_entry_setappattr, int32_t, (vsk_handle entry, int32_t app_attr))                          \
  X(vsk_entry_moveto, int32_t, (vsk_handle entry, vsk_handle folder))                             \
  X(vsk_entry_unremove, int32_t, (vsk_handle entry))                                              \
  X(vsk_entry_insextra, int32_t, (vsk_handle entry, int32_t index, int32_t value))                \
  X(vsk_entry_setextra, int32_t, (vsk_handle entry, int32_t index, int32_t value))                \
  X(vsk_entry_addextra, int32_t, (vsk_handle entry, int32_t value))                               \
  X(vsk_entry_delextra_val, int32_t, (vsk_handle entry, int32_t value))                           \
  X(vsk_entry_delextra_pos, int32_t, (vsk_handle entry, int32_t index))                           \
  X(vsk_entry_getextra, int32_t, (vsk_handle entry, int32_t index, int32_t fallback))             \
  X(vsk_entry_getextra_count, int32_t, (vsk_handle entry))                                        \
  X(vsk_folder_getfile, vsk_handle, (vsk_handle folder, const char *name, int32_t create))        \
  X(vsk_folder_entryexist, int32_t, (vsk_handle folder, const char *name))                        \
  X(vsk_folder_setpasswd, int32_t, (vsk_handle folder, const char *password))                     \
  X(vsk_folder_sortbyhint, int32_t, (vsk_handle folder, int32_t ascending))                       \
  X(vsk_folder_sortbycreatetime, int32_t, (vsk_handle folder, int32_t ascending))                 \
  X(vsk_folder_sortbymodifytime, int32_t, (vsk_handle folder, int32_t ascending))                 \
  X(vsk_folder_subfoldercount, int32_t, (vsk_handle folder))                                      \
  X(vsk_folder_filescount, int32_t, (vsk_handle folder))                                          \
  X(vsk_folder_passwdok, int32_t, (vsk_handle folder))                                            \
  X(vsk_file_exportto, int32_t, (vsk_handle file, const char *disk_path))                         \
  X(vsk_file_getsize, int32_t, (vsk_handle file, int32_t which))                                  \
  X(vsk_file_getpackmethod, int32_t, (vsk_handle file))                                           \
  X(vsk_file_getpacklevel, int32_t, (vsk_handle file))                                            \
  X(vsk_file_readchunks, int32_t, (vsk_handle file, vsk_chunk_callback callback, void *context)) \
  X(vsk_folder_enumfiles, int32_t, (vsk_handle folder, vsk_file_callback callback, void *context)) \
  X(vsk_file_readchunks_unlocked, int32_t,                                                        \
    (vsk_handle file, vsk_chunk_callback callback, void *context))                                 \
  X(vsk_file_fetchpacked, vsk_packed_file *, (vsk_handle file, int32_t max_packed, int64_t *size))  \
  X(vsk_packed_read, int32_t, (vsk_packed_file * packed, vsk_chunk_callback callback, void *context)) \
  X(vsk_packed_free, void, (vsk_packed_file * packed))

/* Function pointer types, vsk_fn_<name>, for callers that bind at run time. */
#define VSK_DECLARE_FN_TYPE(name, result, params) typedef result(VSKCALL *vsk_fn_##name) params;
VSK_ENTRY_POINTS(VSK_DECLARE_FN_TYPE)
#undef VSK_DECLARE_FN_TYPE

/* Prototypes, for the engine itself: it defines and exports the entry points it implements. */
#if defined(VSK_BUILDING)
#define VSK_DECLARE_PROTOTYPE(name, result, params) VSK_API result VSKCALL name params;
VSK_ENTRY_POINTS(VSK_DECLARE_PROTOTYPE)
#undef VSK_DECLARE_PROTOTYPE
#endif

#ifdef __cplusplus
}
#endif

#endif /* VSK_VSK_H */
