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
    // Yes/no answers and vsk_enum_entries report success as non-zero: failing means 0.
    case e_vsk_enum_entries:
    case e_vsk_path_exists:
    case e_vsk_ismodified:
    case e_vsk_isreadonly:
    case e_vsk_isbuffered:
    case e_vsk_doc_passwdok:
    case e_vsk_lock_passwdok:
    case e_vsk_isfolder_protected:
    case e_vsk_isfolder_opened:
    case e_vsk_islocked:
    case e_vsk_folder_entryexist:
    case e_vsk_folder_passwdok:
      return 0;
    default:
      return -1;
  }
}

int32_t TVSK_DllWrapper::EnumFolders(vsk_handle doc, const char *path, TFindEntries *entries,
                                     bool showRemoved, int32_t flags) const {
  if (!entries) return -1;
  entries->Mask = showRemoved ? TFindEntries::KeepAll : TFindEntries::DropRemoved;
  entries->Kinds = TFindEntries::CollectFolders;
  if (vsk_enum_entries(doc, path, &TFindEntries::EntryCallback, flags, entries) == 0) return -1;
  return static_cast<int32_t>(entries->FolderNames.size());
}
