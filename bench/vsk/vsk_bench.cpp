// vsk_bench COMMAND ...: one engine operation per run, for bench/cases/vsk_*.sh.
//   make-folders DOC COUNT          new document with COUNT folders below "\F\"
//   enum DOC PATH                   enumerates PATH, prints the number of entries
//   import DOC DISK PATH METHOD LEVEL [PASSWORD]  new document holding DISK at PATH
//   export DOC PATH DISK [PASSWORD] writes the file at PATH to DISK
//   passwd-check DOC PASSWORD       opens a protected document (one key derivation)
//   make-sample DOC [PASSWORD|- [ITEMPASSWORD]]  a small document with every kind of entry
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "TVSK_DllWrapper.h"

namespace {

// The viewer's own wrapper over the shipped engine, or over the library VSK_BENCH_ENGINE names
// (the test engine, whose cheap passwords keep set-up quick; the documents it writes carry their
// own key derivation cost, so the shipped engine reads them as cheaply).
TVSK_DllWrapper &E() {
  static TVSK_DllWrapper *engine = [] {
    const char *chosen = std::getenv("VSK_BENCH_ENGINE");
    try {
      return new TVSK_DllWrapper(chosen && *chosen ? chosen : OLV_ENGINE_PATH);
    } catch (const std::exception &e) {
      std::fprintf(stderr, "%s\n", e.what());
      std::exit(2);
    }
  }();
  return *engine;
}

const char *password = nullptr;

const char *VSKCALL answer(const char *, const char *, int32_t) { return password; }

[[noreturn]] void fail(const char *what) {
  std::fprintf(stderr, "%s: %s\n", what, E()._error_getmsg());
  std::exit(1);
}

int32_t VSKCALL count(uint8_t, const char *, const char *, int32_t, void *context) {
  ++*static_cast<long *>(context);
  return 1;
}

vsk_handle create(const char *path) {
  std::remove(path);
  vsk_handle doc = E().vsk_open_ex(path, VSK_MODE_CREATE, nullptr, 0);
  if (!doc) fail("create");
  return doc;
}

vsk_handle openReadOnly(const char *path) {
  vsk_handle doc = E().vsk_open_ex(path, VSK_MODE_READONLY, answer, 0);
  if (!doc) fail("open");
  return doc;
}

}  // namespace

int main(int argc, char **argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "make-folders" && argc == 4) {
    vsk_handle doc = create(argv[2]);
    long n = std::atol(argv[3]);
    char path[64];
    for (long i = 0; i < n; ++i) {
      std::snprintf(path, sizeof path, "\\F\\item%07ld", i);
      vsk_handle folder = E().vsk_get_folder(doc, path, 1);
      if (!folder || !E().vsk_entry_sethint(folder, path + 3)) fail("folder");
    }
    E().vsk_close(doc);
    return 0;
  }
  if (command == "enum" && argc == 4) {
    vsk_handle doc = openReadOnly(argv[2]);
    long entries = 0;
    if (!E().vsk_enum_entries(doc, argv[3], count, 0, &entries)) fail("enum");
    E().vsk_close(doc);
    std::printf("%ld\n", entries);
    return 0;
  }
  if (command == "import" && (argc == 7 || argc == 8)) {
    vsk_handle doc = create(argv[2]);
    if (argc == 8 && !E().vsk_set_passwd(doc, argv[7])) fail("password");
    if (!E().vsk_import_file(doc, argv[3], argv[4], std::atoi(argv[5]), std::atoi(argv[6]))) fail("import");
    E().vsk_close(doc);
    return 0;
  }
  if (command == "export" && (argc == 5 || argc == 6)) {
    if (argc == 6) password = argv[5];
    vsk_handle doc = openReadOnly(argv[2]);
    if (E().vsk_export_file(doc, argv[3], argv[4]) < 0) fail("export");
    E().vsk_close(doc);
    return 0;
  }
  if (command == "passwd-check" && argc == 4) {
    password = argv[3];
    E().vsk_close(openReadOnly(argv[2]));
    return 0;
  }
  if (command == "make-sample" && argc >= 3 && argc <= 5) {
    vsk_handle doc = create(argv[2]);
    if (argc >= 4 && std::strcmp(argv[3], "-") != 0 && !E().vsk_set_passwd(doc, argv[3])) fail("password");
    vsk_handle item = E().vsk_get_folder(doc, "\\Organizer\\data\\Item\\", 1);
    E().vsk_entry_sethint(item, "Item title");
    E().vsk_entry_addextra(item, 26);
    vsk_handle removed = E().vsk_get_folder(doc, "\\Organizer\\data\\Gone\\Below\\", 1);
    E().vsk_mark_removed(doc, "\\Organizer\\data\\Gone", 1);
    E().vsk_entry_sethint(removed, "below a removed item");
    std::string disk = std::string(argv[2]) + ".tmp";
    const char *texts[] = {"{\\rtf1 note}", "URL=file:///tmp/x.txt\r\nFileInfo=20,0,0,0,0,0,0,0,5\r\n",
                           "plain text plain text plain text plain text plain text plain text"};
    const char *paths[] = {"\\Organizer\\data\\Item\\_~_~_notes.rtf", "\\Organizer\\data\\Item\\link.lnk",
                           "\\Organizer\\data\\Gone\\a.txt"};
    for (int i = 0; i < 3; ++i) {
      FILE *f = std::fopen(disk.c_str(), "wb");
      std::fputs(texts[i], f);
      std::fclose(f);
      vsk_handle file = E().vsk_import_file(doc, disk.c_str(), paths[i], i, i == 0 ? 0 : i * 3);
      if (!file) fail("import");
      if (i == 1) E().vsk_entry_setappattr(file, VSK_APPATTR_LINKED_FILE);
    }
    std::remove(disk.c_str());
    E().vsk_get_file(doc, "\\1A.bmp", 1);
    if (argc == 5 && !E().vsk_set_folderpasswd(doc, "\\Organizer\\data\\Item\\", argv[4])) fail("item password");
    E().vsk_close(doc);
    return 0;
  }
  std::fprintf(stderr, "usage: see the head of vsk_bench.cpp\n");
  return 2;
}
