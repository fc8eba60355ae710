// A manifest that uses every feature goes in; ls, tree, cat and export must give it back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/ToolRun.h"

namespace {

// Builds one document from this manifest for each test and compares what ls, tree, cat, export and
// info report with what went in. The manifest names its source files by relative path, so the
// fixture writes them beside it before the build. The expected orders, counts, sizes and times all
// follow from the entries here, so a changed entry means changed expectations in several tests.
const char *const KManifest = R"json({
  "format": 1,
  "pack": "zstd",
  "level": 5,
  "icons": [{"number": "1A", "source": "star.bmp"}],
  "links": [["intro", "intro/details"], ["Intro", "archive"]],
  "items": [
    {
      "name": "intro", "title": "Introduction", "icon": "1A",
      "created": "2021-02-03 04:05:06", "modified": "2022-03-04 05:06:07",
      "note": {"text": "{\\rtf1 Hello}", "hint": "the note", "modified": "2022-01-01 00:00:00"},
      "files": [
        {"name": "bytes.bin", "source": "bytes.bin", "hint": "every byte", "pack": "stored",
         "created": "2020-01-01 10:00:00", "modified": "2020-06-01 12:30:45"},
        {"name": "deflated.txt", "text": "line\tone\nline two\n", "pack": "deflate", "level": 9,
         "appattr": 6, "extras": [3, 0, 77]},
        {"name": "old.txt", "text": "gone", "removed": true},
        {"name": "outside.lnk", "link": "outside.txt", "hint": "points\toutside"}
      ],
      "items": [
        {"name": "details", "title": "Details \\ more", "note": "details.rtf",
         "modified": "2019-12-31 23:59:59"}
      ]
    },
    {"name": "archive", "title": "Archive", "removed": true,
     "files": [{"name": "kept.txt", "text": "still here"}]},
    {"name": "untitled"}
  ]
})json";

QByteArray EveryByte() {
  QByteArray bytes;
  // Each round holds all 256 values, reordered by the XOR, which gives 300 * 256 = 76800 bytes.
  // The cast to char keeps the low eight bits, so round 256 repeats round 0.
  for (int round = 0; round < 300; ++round)
    for (int b = 0; b < 256; ++b) bytes.append(char(b ^ round));
  return bytes;
}

// ls lines by name: the tab-separated fields.
QHash<QString, QStringList> Listing(const QByteArray &out, QStringList *order) {
  QHash<QString, QStringList> byName;
  for (const QString &line : Lines(out)) {
    const QStringList fields = line.split(QLatin1Char('\t'));
    EXPECT_EQ(fields.size(), 11) << line.toStdString();
    // EXPECT_EQ does not stop the function, so a malformed line is skipped here before fields[9]
    // is read.
    if (fields.size() != 11) continue;
    byName.insert(fields[9], fields);
    // Names are appended to what the list already holds; a caller that uses the same list again
    // must clear it first.
    if (order) order->append(fields[9]);
  }
  return byName;
}

// GoogleTest makes a new fixture object for each test, so each one gets its own folder and its own
// build, and no test sees another's exported files.
class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    WriteAll(Path("bytes.bin"), EveryByte());
    WriteAll(Path("details.rtf"), "{\\rtf1\\ansi {\\b Bold} text}");
    WriteAll(Path("outside.txt"), "the outside file\n");
    WriteAll(Path("star.bmp"), "BM not really a bitmap");
    WriteAll(Path("guide.json"), KManifest);
    const TToolRun run = RunTool({"build", "--manifest", Path("guide.json"), Doc()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  }
  QString Path(const QString &name) const { return Dir.filePath(name); }
  QString Doc() const { return Path("out.olv"); }
  QByteArray Cat(const QString &file) {
    const TToolRun run = RunTool({"cat", Doc(), file});
    // An ASSERT macro cannot be used in a function that returns a value, so a failed cat is
    // recorded here and the output is still returned.
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    return run.Out;
  }

  QTemporaryDir Dir;
};

TEST_F(RoundTrip, TreeShowsTitlesNamesOrderAndMarks) {
  const TToolRun run = RunTool({"tree", Doc()});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  // The JSON title holds a single backslash and tree prints it doubled, which takes four in this
  // literal. An item without a title is shown as "new item".
  EXPECT_EQ(QString::fromUtf8(run.Out).toStdString(),
            "Introduction  [intro]  (icon 1A)\n"
            "  Details \\\\ more  [details]\n"
            "Archive  [archive]  (removed)\n"
            "new item  [untitled]\n");
}

TEST_F(RoundTrip, ListingGivesBackEveryAttribute) {
  QStringList order;
  TToolRun run = RunTool({"ls", Doc(), "intro"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  const auto intro = Listing(run.Out, &order);
  // Child items come first, then the note, then the files in the manifest's order.
  EXPECT_EQ(order, QStringList({"details", "_~_~_notes.rtf", "bytes.bin", "deflated.txt",
                                "old.txt", "outside.lnk"}));

  const QStringList bytes = intro.value("bytes.bin");
  ASSERT_FALSE(bytes.isEmpty());
  EXPECT_EQ(bytes[0], "f");
  EXPECT_EQ(bytes[3], QString::number(EveryByte().size()));
  EXPECT_EQ(bytes[4], bytes[3]) << "a stored file is not packed";
  EXPECT_TRUE(bytes[5].startsWith("stored")) << bytes[5].toStdString();
  EXPECT_EQ(bytes[6], "2020-01-01 10:00:00");
  EXPECT_EQ(bytes[7], "2020-06-01 12:30:45");
  EXPECT_EQ(bytes[10], "every byte");

  const QStringList deflated = intro.value("deflated.txt");
  ASSERT_FALSE(deflated.isEmpty());
  // The manifest's decimal appattr is listed in hexadecimal.
  EXPECT_EQ(deflated[2], "0x6");
  EXPECT_EQ(deflated[5], "deflate:9");
  EXPECT_EQ(deflated[8], "3,0,77");

  EXPECT_EQ(intro.value("old.txt").value(1), "0x4") << "removed mark";
  EXPECT_EQ(intro.value("outside.lnk").value(2), "0x1") << "linked file entry";
  // The tab in the hint is printed as a backslash and a t; a raw tab would split the line into
  // twelve fields.
  EXPECT_EQ(intro.value("outside.lnk").value(10), "points\\toutside");
  EXPECT_EQ(intro.value("_~_~_notes.rtf").value(10), "the note");
  EXPECT_EQ(intro.value("_~_~_notes.rtf").value(5), "zstd:5") << "the document's default";
  EXPECT_EQ(intro.value("_~_~_notes.rtf").value(7), "2022-01-01 00:00:00");
  EXPECT_EQ(intro.value("details").value(7), "2019-12-31 23:59:59");

  // Listing only appends, so the names from "intro" must go before the list is used again.
  order.clear();
  run = RunTool({"ls", Doc()});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  const auto root = Listing(run.Out, &order);
  EXPECT_EQ(order, QStringList({"intro", "archive", "untitled", "1A.bmp",
                                "__folder_linktable.txt"}));
  EXPECT_EQ(root.value("intro").value(10), "Introduction");
  EXPECT_EQ(root.value("intro").value(6), "2021-02-03 04:05:06");
  EXPECT_EQ(root.value("intro").value(7), "2022-03-04 05:06:07");
  // The icon number is hexadecimal in the manifest and decimal in this column: 1A is 1 * 16 + 10 =
  // 26.
  EXPECT_EQ(root.value("intro").value(8), "26");
  EXPECT_EQ(root.value("archive").value(1), "0x4");
}

TEST_F(RoundTrip, CatGivesBackTheBytes) {
  EXPECT_EQ(Cat("intro/bytes.bin"), EveryByte());
  EXPECT_EQ(Cat("\\Organizer\\data\\intro\\deflated.txt"), QByteArray("line\tone\nline two\n"));
  EXPECT_EQ(Cat("intro/_~_~_notes.rtf"), QByteArray("{\\rtf1 Hello}"));
  EXPECT_EQ(Cat("intro/details/_~_~_notes.rtf"), ReadAll(Path("details.rtf")));
  EXPECT_EQ(Cat("1A.bmp"), ReadAll(Path("star.bmp")));
  EXPECT_EQ(Cat("archive/kept.txt"), QByteArray("still here"));
  // The manifest writes the second link's source as "Intro", yet both lines carry the stored name
  // "intro": link paths are matched without regard to case.
  EXPECT_EQ(Cat("__folder_linktable.txt"),
            QByteArray("\\Organizer\\data\\intro\\<::>\\Organizer\\data\\intro\\details\\\r\n"
                       "\\Organizer\\data\\intro\\<::>\\Organizer\\data\\archive\\\r\n"));
}

TEST_F(RoundTrip, LinkedFileEntryDescribesTheOutsideFile) {
  const QStringList lines = QString::fromUtf8(Cat("intro/outside.lnk")).split("\r\n");
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[0], "URL=file://" + QFileInfo(Path("outside.txt")).absoluteFilePath());
  ASSERT_TRUE(lines[1].startsWith("FileInfo="));
  // Nine is the length of "FileInfo=".
  const QStringList words = lines[1].mid(9).split(',');
  ASSERT_EQ(words.size(), 9);
  struct stat st {};
  ASSERT_EQ(stat(QFile::encodeName(Path("outside.txt")).constData(), &st), 0);
  // The time is split into two 32-bit hexadecimal words, the low one first.
  const quint64 written = words[5].toULongLong(nullptr, 16) | (words[6].toULongLong(nullptr, 16) << 32);
  // Seconds times ten million plus nanoseconds divided by 100 gives ticks of 100 ns; the constant
  // moves the start from 1970 to 1601, as in a Windows FILETIME.
  EXPECT_EQ(written, quint64(st.st_mtim.tv_sec) * 10000000ULL + quint64(st.st_mtim.tv_nsec) / 100 +
                         116444736000000000ULL);
  // The size has its high word first, unlike the time, and the high word is zero for so small a
  // file.
  EXPECT_EQ(words[7].toUInt(nullptr, 16), 0u);
  EXPECT_EQ(words[8].toUInt(nullptr, 16), uint(st.st_size));
  EXPECT_EQ(words[0].toUInt(nullptr, 16) & 0x20u, 0x20u) << "archive bit";
}

TEST_F(RoundTrip, ExportWritesTheFilesWithTheirTimes) {
  const QString out = Path("exported");
  const TToolRun run = RunTool({"export", Doc(), "intro", out});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  QStringList names = QDir(out).entryList(QDir::Files | QDir::Hidden);
  names.sort();
  EXPECT_EQ(names, QStringList({"_~_~_notes.rtf", "bytes.bin", "deflated.txt", "outside.lnk"}))
      << "removed files stay behind, and no temporary file is left";
  EXPECT_EQ(ReadAll(out + "/bytes.bin"), EveryByte());
  // The manifest's times carry no zone and are taken as local time, as QDateTime does here.
  EXPECT_EQ(QFileInfo(out + "/bytes.bin").lastModified(),
            QDateTime(QDate(2020, 6, 1), QTime(12, 30, 45)));
  // The second export goes into the folder that the first one filled, so it must also succeed over
  // existing files.
  EXPECT_EQ(RunTool({"export", "--removed", Doc(), "intro", out}).ExitCode, 0);
  EXPECT_EQ(ReadAll(out + "/old.txt"), QByteArray("gone"));
}

TEST_F(RoundTrip, InfoCountsItemsFilesAndRemovedEntries) {
  const TToolRun run = RunTool({"info", Doc()});
  ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
  const QStringList lines = Lines(run.Out);
  // Removed entries are counted too: intro, details, archive and untitled.
  EXPECT_TRUE(lines.contains("items\t4"));
  // Five files in intro with its note and the removed old.txt, the note of details, kept.txt, the
  // icon and the link table make 9.
  EXPECT_TRUE(lines.contains("files\t9"));
  // These are the item archive and the file old.txt; kept.txt carries no mark of its own and is
  // not counted.
  EXPECT_TRUE(lines.contains("removed entries\t2"));
  EXPECT_TRUE(lines.contains("engine version\t2.6"));
}

}  // namespace
