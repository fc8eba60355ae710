// olv_links_bench make DIR COUNT   writes DIR/links.olv (10,000 notes in 100 sections, a table
//                                  of COUNT links), DIR/empty.olv (the same notes, an empty
//                                  table) and DIR/table.txt (the table's text)
// olv_links_bench open FILE        opens FILE as the viewer does (outline and link table) and
//                                  prints the number of links
// olv_links_bench profile FILE     the processor milliseconds of the engine's unpacking of the
//                                  table alone, and of loading it (unpacking and indexing), and
//                                  the page faults of each (memory touched the first time)
// The engine is the vsk library beside this program.
#include <QApplication>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>

#include "IOutlineHost.h"
#include "LoadFolderLinks.h"
#include "LinkTableText.h"
#include "TItemLinks.h"
#include "TMyTreeView.h"
#include "TOutline.h"
#include "TTestDocument.h"
#include "TVSK_DllWrapper.h"
#include "__TViewerOptions.h"

namespace {

// Processor time of this process in milliseconds: on a loaded machine the wall clock also
// counts the waiting.
double CpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

int32_t VSKCALL SkipPiece(const void *, int32_t, void *) { return 1; }

// Minor page faults of this process so far: memory touched for the first time.
long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

std::string EnginePath() {
  return (QCoreApplication::applicationDirPath() + "/vsk.so").toStdString();
}

bool Make(const TVSK_DllWrapper &dll, const QString &file, const QByteArray &table) {
  TTestDocument doc(dll, file);
  if (!doc.IsOpen()) return false;
  for (int note = 0; note < 10000; ++note) {
    QString item = QString::fromUtf8(NotePath(note)).mid(16);  // below "\Organizer\data\"
    item.chop(1);
    if (!doc.AddItem(item)) return false;
  }
  return doc.AddFile("", "__folder_linktable.txt", table) && doc.Finish();
}

// Loads the link table where the viewer does: while the document opens.
class TLinkHost : public IOutlineHost {
 public:
  TItemLinks *Links = nullptr;
  int32_t Loaded = -1;
  vsk_password_callback PasswordCallback() override { return &CancelledPasswordPrompt; }
  void LoadFolderLinks() override { Loaded = Links->LoadFolderLinks(); }
};

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  TVSK_DllWrapper dll(EnginePath());
  if (argc == 4 && std::strcmp(argv[1], "make") == 0) {
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const QByteArray table = LinkTableText(std::atoi(argv[3]));
    QFile text(dir + "/table.txt");
    if (!text.open(QIODevice::WriteOnly) || text.write(table) != table.size()) return 1;
    text.close();
    if (!Make(dll, dir + "/links.olv", table) || !Make(dll, dir + "/empty.olv", QByteArray()))
      return 1;
    std::printf("%lld\n", static_cast<long long>(table.size()));
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "open") == 0) {
    TMyTreeView tree;
    __TViewerOptions options;
    TLinkHost host;
    TOutline outline(&tree, &options, &host);
    outline.SetEngine(&dll);
    TItemLinks links(&outline, nullptr);
    host.Links = &links;
    if (!outline.OpenDocument(QString::fromLocal8Bit(argv[2]))) return 1;
    std::printf("%d\n", host.Loaded);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "profile") == 0) {
    const vsk_handle document = dll.vsk_open_ex(argv[2], VSK_MODE_READONLY, nullptr, 0);
    const vsk_handle file =
        dll.vsk_get_file(document, "\\Organizer\\data\\__folder_linktable.txt", 0);
    const long faults = PageFaults();
    const double start = CpuMilliseconds();
    const int32_t unpacked = dll.vsk_file_readchunks(file, &SkipPiece, nullptr);
    const double read = CpuMilliseconds();
    const long readFaults = PageFaults();
    __TFolderLinks table;
    const int32_t count = LoadFolderLinks(table, &dll, document);
    const double loaded = CpuMilliseconds();
    const long loadFaults = PageFaults();
    dll.vsk_close(document);
    std::printf("bytes=%d links=%d unpack_ms=%.1f load_ms=%.1f unpack_faults=%ld load_faults=%ld\n",
                unpacked, count, read - start, loaded - read, readFaults - faults,
                loadFaults - readFaults);
    return 0;
  }
  std::fprintf(stderr, "usage: %s make DIR COUNT | open FILE | profile FILE\n", argv[0]);
  return 2;
}
