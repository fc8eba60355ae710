// Opens a mutated document read-only, walks its whole tree and exports every file. The first
// byte of the input picks the byte position of the document (0 or 512, with filler before it),
// so that documents inside packages are fuzzed too. Protected documents are opened with the
// password "fuzz".
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vsk/vsk.h"

namespace {

struct Engine {
#define SLOT(name, result, params) vsk_fn_##name name = nullptr;
  VSK_ENTRY_POINTS(SLOT)
#undef SLOT
};

Engine engine;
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
  engine.vsk_entry_gettime(&time, entry, VSK_TIME_CREATED);
  engine.vsk_entry_gettime(&time, entry, VSK_TIME_MODIFIED);
  (void)std::strlen(engine.vsk_entry_getname(entry));
  (void)std::strlen(engine.vsk_entry_gethint(entry));
  engine.vsk_entry_getextra(entry, 0, -1);
  engine.vsk_entry_getappattr(entry);
  engine.vsk_entry_getindex(entry);
}

void walk(vsk_handle doc, const std::string &path, int depth) {
  if (depth > 40) return;
  Children children;
  if (!engine.vsk_enum_entries(doc, path.c_str(), collect, 0, &children)) return;
  if (engine.vsk_isfolder_protected) engine.vsk_isfolder_protected(doc, path.c_str());
  if (engine.vsk_isfolder_opened) engine.vsk_isfolder_opened(doc, path.c_str());
  visitEntry(engine.vsk_get_folder(doc, path.c_str(), 0));
  for (int i = 0; i < children.count; ++i) {
    std::string child = path + children.list[i].name;
    if (children.list[i].isFolder) {
      walk(doc, child + "\\", depth + 1);
      continue;
    }
    vsk_handle file = engine.vsk_get_file(doc, child.c_str(), 0);
    visitEntry(file);
    engine.vsk_file_getpackmethod(file);
    engine.vsk_file_getsize(file, VSK_SIZE_PACKED);
    // The stored size bounds what an export may write; large ones only cost time.
    int32_t size = engine.vsk_file_getsize(file, VSK_SIZE_STORED);
    if (size >= 0 && size <= (8 << 20)) {
      std::string target = folder + "/out";
      engine.vsk_export_file(doc, child.c_str(), target.c_str());
      unlink(target.c_str());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  void *lib = dlopen(OLV_ENGINE_PATH, RTLD_NOW);
  if (!lib) {
    std::fprintf(stderr, "%s\n", dlerror());
    std::abort();
  }
#define BIND(name, result, params) engine.name = reinterpret_cast<vsk_fn_##name>(dlsym(lib, #name));
  VSK_ENTRY_POINTS(BIND)
#undef BIND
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

  vsk_handle doc = engine.vsk_open_ex(path.c_str(), VSK_MODE_READONLY, answer, offset);
  if (!doc) {
    (void)std::strlen(engine._error_getmsg());
    return 0;
  }
  entriesLeft = 2000;
  walk(doc, "\\", 0);
  engine.vsk_get_blockcount(doc);
  engine.vsk_get_totalsize(doc);
  engine.vsk_get_fragmentsize(doc);
  engine.vsk_get_streamsize(doc);
  engine.vsk_close(doc);
  return 0;
}
