// olv_bench_mytools findtext FILE TEXT [nocase]  prints the offset of TEXT in FILE (or -1)
// olv_bench_mytools copyfrom SOURCE TARGET       copies SOURCE to TARGET with CopyFrom
#include <QString>
#include <cstdio>
#include <cstring>

#include "EMyLocaleException.h"
#include "FindTextInFile.h"
#include "TMyCreateFile.h"
#include "TMyOpenReadFile.h"

int main(int argc, char **argv) {
  try {
    if (argc >= 4 && std::strcmp(argv[1], "findtext") == 0) {
      // Only the exact word "nocase" turns case sensitivity off; any other fourth argument is
      // ignored.
      const bool caseSensitive = !(argc >= 5 && std::strcmp(argv[4], "nocase") == 0);
      const std::int32_t offset = MyTools::FindTextInFile(QString::fromLocal8Bit(argv[2]),
                                                          QByteArray(argv[3]), caseSensitive);
      std::printf("%d\n", offset);
      // An offset of 0, a match at the very start, still exits with 0; only a negative one gives
      // 1.
      return offset >= 0 ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "copyfrom") == 0) {
      // Opened before the target is constructed, so if this throws, TARGET is not touched.
      TMyOpenReadFile source(QString::fromLocal8Bit(argv[2]));
      TMyCreateFile target(QString::fromLocal8Bit(argv[3]));
      std::printf("%d\n", target.CopyFrom(source, -1));
      return 0;
    }
  } catch (const EMyLocaleException &e) {
    // Exit status 2 is shared with wrong usage; 1 is left to mean that the text was not found.
    std::fprintf(stderr, "%s\n%s\n", qPrintable(e.Message()), qPrintable(e.Parameters()));
    return 2;
  }
  std::fprintf(stderr, "usage: %s findtext FILE TEXT [nocase] | copyfrom SOURCE TARGET\n", argv[0]);
  return 2;
}
