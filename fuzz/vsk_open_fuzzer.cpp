// Opens a mutated document read-only, walks its whole tree and exports every file, reading it
// once more fetched apart from the document. The first byte of the input picks the byte position
// of the document (0 or 512, with filler before it), so that documents inside packages are
// fuzzed too. Protected documents are opened with the password "fuzz".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "TVSK_DllWrapper.h"

namespace {

// The viewer's own wrapper; bound in LLVMFuzzerInitialize.
TVSK_DllWrapper *wrapper = nullptr;
TVSK_DllWrapper &E() { return *wrapper; }

std::string folder;
int entriesLeft = 0;

const char *VSKCALL answer(const char *, const char *, int32_t) { return "fuzz"; }

struct Child {
  bool isFolder;
  std::string name;
};

struct Children {
  Child list[64];
  int count = 0;
};

int32_t VSKCALL collect(uint8_t isFolder, const char *name, const char *hint, int32_t attr, void *context) {
  auto *children = static_cast<Children *>(context);
  (void)std::strlen(hint);
  (void)attr;
  if (children->count == 64 || --entriesLeft < 0) return 0;
  children->list[children->count++] = {isFolder != 0, name};
  return 1;
}

void visitEntry(vsk_handle entry) {
  if (!entry) return;
  vsk_time time;
  E().vsk_entry_gettime(&time, entry, VSK_TIME_CREATED);
  E().vsk_entry_gettime(&time, entry, VSK_TIME_MODIFIED);
  (void)std::strlen(E().vsk_entry_getname(entry));
  (void)std::strlen(E().vsk_entry_gethint(entry));
  E().vsk_entry_getextra(entry, 0, -1);
  E().vsk_entry_getappattr(entry);
  E().vsk_entry_getindex(entry);
}

void walk(vsk_handle doc, const std::string &path, int depth) {
  if (depth > 40) return;
  Children children;
  if (!E().vsk_enum_entries(doc, path.c_str(), collect, 0, &children)) return;
  E().vsk_isfolder_protected(doc, path.c_str());
  E().vsk_isfolder_opened(doc, path.c_str());
  visitEntry(E().vsk_get_folder(doc, path.c_str(), 0));
  for (int i = 0; i < children.count; ++i) {
    std::string child = path + children.list[i].name;
    if (children.list[i].isFolder) {
      walk(doc, child + "\\", depth + 1);
      continue;
    }
    vsk_handle file = E().vsk_get_file(doc, child.c_str(), 0);
    visitEntry(file);
    E().vsk_file_getpackmethod(file);
    E().vsk_file_getsize(file, VSK_SIZE_PACKED);
    // The stored size bounds what an export may write; large ones only cost time.
    int32_t size = E().vsk_file_getsize(file, VSK_SIZE_STORED);
    if (size >= 0 && size <= (8 << 20)) {
      std::string target = folder + "/out";
      E().vsk_export_file(doc, child.c_str(), target.c_str());
      unlink(target.c_str());
      // Fetched whole and unpacked apart from the document, as a search reads notes.
      if (vsk_packed_file *packed = E().vsk_file_fetchpacked(file, 8 << 20, nullptr)) {
        E().vsk_packed_read(packed, [](const void *, int32_t, void *) -> int32_t { return 1; }, nullptr);
        E().vsk_packed_free(packed);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  try {
    wrapper = new TVSK_DllWrapper(OLV_ENGINE_PATH);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::abort();
  }
  char pattern[] = "/tmp/vskfuzz-XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  folder = pattern;
  std::atexit([] {
    unlink((folder + "/doc.olv").c_str());
    rmdir(folder.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  int32_t offset = (data[0] & 1) ? 512 : 0;
  std::string path = folder + "/doc.olv";
  FILE *out = std::fopen(path.c_str(), "wb");
  if (!out) std::abort();
  std::string filler(offset, 'x');
  std::fwrite(filler.data(), 1, filler.size(), out);
  std::fwrite(data + 1, 1, size - 1, out);
  std::fclose(out);

  vsk_handle doc = E().vsk_open_ex(path.c_str(), VSK_MODE_READONLY, answer, offset);
  if (!doc) {
    (void)std::strlen(E()._error_getmsg());
    return 0;
  }
  entriesLeft = 2000;
  walk(doc, "\\", 0);
  E().vsk_get_blockcount(doc);
  E().vsk_get_totalsize(doc);
  E().vsk_get_fragmentsize(doc);
  E().vsk_get_streamsize(doc);
  E().vsk_close(doc);
  return 0;
}
