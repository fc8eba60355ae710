/*
 * Binds the engine's entry points by name and supplies the failure values of the numeric ones.
 * VSK_ENTRY_POINTS expands to the names here and to the indexes in the class, so one index selects
 * the same function in EntryNames, FSlots and TEntryIndex. The constructor can fill the slots at
 * once, since the base class has loaded the library by then or has thrown.
 */
#include "TVSK_DllWrapper.h"

namespace {

#define OLV_VSK_ENTRY_NAME(name, result, params) #name,
const char *const EntryNames[] = {VSK_ENTRY_POINTS(OLV_VSK_ENTRY_NAME)};
#undef OLV_VSK_ENTRY_NAME

static_assert(sizeof(EntryNames) / sizeof(EntryNames[0]) == TVSK_DllWrapper::EntryCount);

}  // namespace

TVSK_DllWrapper::TVSK_DllWrapper(const std::string &path) : _TDllLoader(path) {
  for (int i = 0; i < EntryCount; ++i) FSlots[i] = Resolve(EntryNames[i]);
}

const char *TVSK_DllWrapper::EntryName(int index) {
  return index >= 0 && index < EntryCount ? EntryNames[index] : "";
}

void *TVSK_DllWrapper::Slot(int index) const {
  return index >= 0 && index < EntryCount ? FSlots[index] : nullptr;
}

int32_t TVSK_DllWrapper::NumberFailure(TEntryIndex index) {
  switch (index) {
    // Counts, sizes, indexes, pack settings and export results report failure as -1.
    case e__pack_file:
    case e__unpack_file:
    case e_vsk_export_file:
    case e_vsk_file_exportto:
    case e_vsk_get_filecount:
    case e_vsk_get_foldercount:
    case e_vsk_get_defpackmethod:
    case e_vsk_get_defpacklevel:
    case e_vsk_get_blockcount:
    case e_vsk_get_totalsize:
    case e_vsk_get_fragmentsize:
    case e_vsk_get_streamsize:
    case e_vsk_entry_getindex:
    case e_vsk_entry_addextra:
    case e_vsk_entry_getextra:
    case e_vsk_entry_getextra_count:
    case e_vsk_folder_subfoldercount:
    case e_vsk_folder_filescount:
    case e_vsk_file_getsize:
    case e_vsk_file_getpackmethod:
    case e_vsk_file_getpacklevel:
    case e_vsk_file_readchunks:
    case e_vsk_folder_enumfiles:
    case e_vsk_file_readchunks_unlocked:
    case e_vsk_packed_read:
      // For a count or an index 0 is a real answer, so an unbound vsk_get_filecount must not look
      // like a document without files.
      return -1;
    // Actions, yes/no answers, attribute bits and vsk_enum_entries report failure as 0.
    default:
      return 0;
  }
}

int32_t TVSK_DllWrapper::EnumFolders(vsk_handle doc, const char *path, TFindEntries *entries,
                                     bool showRemoved, int32_t flags) const {
  // Mask and Kinds are overwritten and keep these values after the call. The lists are not
  // cleared, so a reused object needs Clear first, or the returned count includes folders of an
  // earlier call.
  if (!entries) return -1;
  entries->Mask = showRemoved ? TFindEntries::KeepAll : TFindEntries::DropRemoved;
  entries->Kinds = TFindEntries::CollectFolders;
  if (vsk_enum_entries(doc, path, &TFindEntries::EntryCallback, flags, entries) == 0) return -1;
  return static_cast<int32_t>(entries->FolderNames.size());
}
