/*
 * Checks keys of named integers, booleans and strings that are kept as text files in the regedit
 * format under the user's config folder, one file for each key. Many tests write through one
 * object and read through a new one, so what they see has passed through the file. Others write or
 * damage the file directly, or hold several writes together in an update. The fixture points the
 * config folder at a temporary one.
 */
#include <gtest/gtest.h>

#include "TRegEx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QString kKey = "\\SOFTWARE\\HOLMVIK\\OLVVIEW";

// Each case gets a registry of its own.
class RegistryTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_home.isValid());
    // Paths are built from this variable, so it has to be set before the first key object or call
    // of KeyFile.
    qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
  }
  QString KeyFile() const { return TRegEx::KeyFilePath(TRegEx::HKEY_CURRENT_USER_ROOT, kKey); }
  void WriteKeyFile(const QByteArray& content) {
    QDir().mkpath(QFileInfo(KeyFile()).absolutePath());
    QFile file(KeyFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
  }

  QTemporaryDir m_home;
};

TEST_F(RegistryTest, KeyLivesUnderTheConfigFolder) {
  EXPECT_EQ(KeyFile(), m_home.path() + "/HOLMVIK/HKEY_CURRENT_USER/SOFTWARE/HOLMVIK/OLVVIEW.reg");
}

TEST_F(RegistryTest, MissingKeyWithoutCreateReadsDefaultsAndWritesNothing) {
  TRegEx_HKCU key(kKey, false);
  EXPECT_TRUE(key.Failed());
  EXPECT_EQ(key.ReadInteger("Any", 77), 77);
  EXPECT_TRUE(key.ReadBool("Any", true));
  EXPECT_EQ(key.ReadString("Any", "def"), "def");
  EXPECT_FALSE(key.ValueExists("Any"));
  EXPECT_FALSE(key.WriteInteger("Any", 1));
  EXPECT_FALSE(key.WriteString("Any", "x"));
  EXPECT_FALSE(key.DeleteValue("Any"));
  EXPECT_FALSE(QFileInfo::exists(m_home.path() + "/HOLMVIK"));
}

TEST_F(RegistryTest, ValuesKeepTheirTypesAcrossObjects) {
  // The file is made of lines with quoted values, so the backslashes, quotes and line break here
  // have to be escaped to come back unchanged.
  const QString awkward = "C:\\dir\\\"quoted\" line1\nline2\ttab \u00e9\u4e2d";
  {
    TRegEx_HKCU key(kKey, true);
    ASSERT_FALSE(key.Failed());
    EXPECT_TRUE(key.WriteInteger("Number", -7));
    // This is a negative int, whose 32 bits must survive the unsigned hexadecimal form in the
    // file.
    EXPECT_TRUE(key.WriteInteger("Big", int(0x80000005)));
    EXPECT_TRUE(key.WriteBool("On", true));
    EXPECT_TRUE(key.WriteBool("Off", false));
    EXPECT_TRUE(key.WriteString("Text", awkward));
    EXPECT_TRUE(key.WriteString("Empty", ""));
  }
  TRegEx_HKCU key(kKey, false);
  ASSERT_FALSE(key.Failed());
  EXPECT_EQ(key.ReadInteger("Number", 0), -7);
  EXPECT_EQ(key.ReadInteger("Big", 0), int(0x80000005));
  EXPECT_TRUE(key.ReadBool("On", false));
  EXPECT_FALSE(key.ReadBool("Off", true));
  EXPECT_EQ(key.ReadInteger("On", 0), 1);
  EXPECT_EQ(key.ReadString("Text", ""), awkward);
  EXPECT_TRUE(key.ValueExists("Empty"));
  // An empty string is a stored value, so the default is not used.
  EXPECT_EQ(key.ReadString("Empty", "def"), "");
}

TEST_F(RegistryTest, FileIsRegeditText) {
  {
    TRegEx_HKCU key(kKey, true);
    key.WriteInteger("SearchBelow", 42);
    key.WriteString("MainFormSize", "10,10,400,300,0");
  }
  QFile file(KeyFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.startsWith("REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\HOLMVIK\\OLVVIEW]\n")) << text.constData();
  // 42 is 2a in hexadecimal, padded with zeros to eight digits.
  EXPECT_TRUE(text.contains("\"SearchBelow\"=dword:0000002a\n"));
  EXPECT_TRUE(text.contains("\"MainFormSize\"=\"10,10,400,300,0\"\n"));
}

TEST_F(RegistryTest, AnotherTypeRaisesTheRegistryError) {
  TRegEx_HKCU key(kKey, true);
  key.WriteString("Text", "1");
  key.WriteInteger("Number", 1);
  // The text would convert to 1, but a value of another type raises instead of being converted or
  // replaced by the default.
  EXPECT_THROW(key.ReadInteger("Text", 0), ERegistryException);
  EXPECT_THROW(key.ReadBool("Text", false), ERegistryException);
  EXPECT_THROW(key.ReadString("Number", ""), ERegistryException);
}

TEST_F(RegistryTest, NamesCompareWithoutCase) {
  TRegEx_HKCU key(kKey, true);
  key.WriteInteger("SearchBelow", 1);
  EXPECT_EQ(key.ReadInteger("searchbelow", 5), 1);
  key.WriteInteger("SEARCHBELOW", 2);
  // Both writes, in different case, hit one value, and the path in small letters finds the same
  // key.
  TRegEx_HKCU again("\\software\\holmvik\\olvview", false);
  ASSERT_FALSE(again.Failed());
  EXPECT_EQ(again.ReadInteger("SearchBelow", 5), 2);
  EXPECT_TRUE(again.DeleteValue("searchBELOW"));
  EXPECT_FALSE(again.ValueExists("SearchBelow"));
}

TEST_F(RegistryTest, DeleteValueIsTrueAlsoForAMissingValue) {
  TRegEx_HKCU key(kKey, true);
  key.WriteString("A", "x");
  EXPECT_TRUE(key.DeleteValue("A"));
  EXPECT_TRUE(key.DeleteValue("A"));
  EXPECT_FALSE(TRegEx_HKCU(kKey, false).ValueExists("A"));
}

TEST_F(RegistryTest, KeyPathsThatCannotNameAFileFail) {
  // An empty name, a .. part or a slash inside a part would lead to no file or to one outside its
  // place, so the key fails even with create.
  for (const char* path : {"", "\\", "\\SOFTWARE\\..\\X", "\\A/B"}) {
    TRegEx_HKCU key(path, true);
    EXPECT_TRUE(key.Failed()) << path;
    EXPECT_FALSE(key.WriteInteger("x", 1)) << path;
  }
}

// An update reads the key afresh under the lock and stores its writes together at its end.
TEST_F(RegistryTest, UpdateSavesItsWritesTogether) {
  TRegEx_HKCU key(kKey, true);
  EXPECT_EQ(key.ReadInteger("Other", 0), 0);
  ASSERT_TRUE(TRegEx_HKCU(kKey, true).WriteInteger("Other", 5));
  ASSERT_TRUE(key.BeginUpdate());
  // The first read saw 0. BeginUpdate reloads the file, so the 5 written by the other object is
  // seen and not lost to older content.
  EXPECT_EQ(key.ReadInteger("Other", 0), 5);
  EXPECT_TRUE(key.WriteInteger("A", 1));
  EXPECT_TRUE(key.BeginUpdate());
  EXPECT_TRUE(key.WriteString("B", "two"));
  EXPECT_TRUE(key.DeleteValue("Other"));
  EXPECT_TRUE(key.EndUpdate());
  // Updates nest, and only the outer EndUpdate stores, so another object still sees the old file
  // here.
  EXPECT_FALSE(TRegEx_HKCU(kKey, false).ValueExists("A"));
  EXPECT_EQ(TRegEx_HKCU(kKey, false).ReadInteger("Other", 0), 5);
  EXPECT_TRUE(key.EndUpdate());
  TRegEx_HKCU after(kKey, false);
  EXPECT_EQ(after.ReadInteger("A", 0), 1);
  EXPECT_EQ(after.ReadString("B", ""), "two");
  EXPECT_FALSE(after.ValueExists("Other"));
}

TEST_F(RegistryTest, UpdateLeftOpenIsSavedByTheDestructor) {
  {
    TRegEx_HKCU key(kKey, true);
    ASSERT_TRUE(key.BeginUpdate());
    key.WriteInteger("A", 1);
  }
  EXPECT_EQ(TRegEx_HKCU(kKey, false).ReadInteger("A", 0), 1);
  TRegEx_HKCU missing("\\SOFTWARE\\HOLMVIK\\NONE", false);
  EXPECT_FALSE(missing.BeginUpdate());
  EXPECT_FALSE(missing.EndUpdate());
}

// A writer that died before renaming its new file left it behind; the next write removes it.
TEST_F(RegistryTest, NewFileOfADeadWriterIsRemoved) {
  TRegEx_HKCU(kKey, true).WriteInteger("A", 1);
  const QString leftover = QFileInfo(KeyFile()).absolutePath() + "/.OLVVIEW.reg.Xy12Zq";
  {
    QFile file(leftover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("REGEDIT4\n\n\"A\"=dword:0000");
  }
  EXPECT_EQ(TRegEx_HKCU(kKey, false).ReadInteger("A", 0), 1);
  EXPECT_TRUE(TRegEx_HKCU(kKey, true).WriteInteger("B", 2));
  // The leftover starts with a dot, so without the Hidden filter the list would miss it and pass
  // regardless.
  EXPECT_EQ(QDir(QFileInfo(KeyFile()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList{"OLVVIEW.reg"});
}

// A key file kept elsewhere through a symbolic link stays a link; its target takes the writes.
TEST_F(RegistryTest, SymbolicLinkToTheKeyFileIsKept) {
  const QString target = m_home.path() + "/elsewhere.reg";
  {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("REGEDIT4\n\n\"A\"=dword:00000001\n");
  }
  QDir().mkpath(QFileInfo(KeyFile()).absolutePath());
  ASSERT_TRUE(QFile::link(target, KeyFile()));
  EXPECT_TRUE(TRegEx_HKCU(kKey, true).WriteInteger("B", 2));
  // Renaming a new file onto the link itself would replace it by a plain file, so the write has to
  // go to its target.
  EXPECT_TRUE(QFileInfo(KeyFile()).isSymLink());
  TRegEx_HKCU key(kKey, false);
  EXPECT_EQ(key.ReadInteger("A", 0), 1);
  EXPECT_EQ(key.ReadInteger("B", 0), 2);
}

class DamagedFileTest : public RegistryTest, public testing::WithParamInterface<const char*> {};

// A file edited by hand into nonsense reads what can still be read and takes new writes.
TEST_P(DamagedFileTest, ReadsDefaultsAndStaysWritable) {
  // The good line follows the damage, so the parser has to recover at the next line.
  WriteKeyFile(QByteArray(GetParam()) + "\n\"Good\"=dword:00000003\n");
  {
    TRegEx_HKCU key(kKey, false);
    ASSERT_FALSE(key.Failed());
    EXPECT_EQ(key.ReadInteger("Bad", 9), 9);
    EXPECT_EQ(key.ReadString("Bad", "d"), "d");
    EXPECT_EQ(key.ReadInteger("Good", 0), 3);
  }
  {
    TRegEx_HKCU key(kKey, true);
    EXPECT_TRUE(key.WriteInteger("New", 4));
  }
  TRegEx_HKCU key(kKey, false);
  EXPECT_EQ(key.ReadInteger("New", 0), 4);
  EXPECT_EQ(key.ReadInteger("Good", 0), 3);
}

// These texts leave Bad without a value, which reads as the default and does not raise a type
// error. The nine digits of 123456789, for example, are one more than a dword takes.
INSTANTIATE_TEST_SUITE_P(
    Nonsense, DamagedFileTest,
    testing::Values("\x01\xff\xfe garbage \0\0\"", "[unterminated\n\"Bad\"=dword:xyz",
                    "\"Bad\"=dword:123456789", "\"Bad\"=\"unterminated", "\"Bad\"=hex:zz,01",
                    "\"Bad\" = dword:-1", "=\"\"\n\"\"=\"x\"\n@=\"default\"", "\"Bad\"=\\\n"));

}  // namespace
