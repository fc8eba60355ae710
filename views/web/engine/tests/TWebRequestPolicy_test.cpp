#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TWebRequestPolicy.h"

namespace {

struct TCase {
  const char *name;
  const char *url;  // "%F" stands for the page folder, "%O" for a folder beside it
  bool offline;
  bool allowed;
};

class TWebRequestPolicyTest : public ::testing::TestWithParam<TCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Dir.isValid());
    ASSERT_TRUE(QDir().mkpath(Dir.filePath("page/sub")));
    ASSERT_TRUE(QDir().mkpath(Dir.filePath("other")));
    // A link inside the page folder that leads out of it.
    ASSERT_TRUE(QFile::link(Dir.filePath("other"), Dir.filePath("page/escape")));
  }
  QString Expand(const char *url) const {
    QString text = QString::fromUtf8(url);
    text.replace("%F", Dir.filePath("page"));
    text.replace("%O", Dir.filePath("other"));
    return text;
  }
  QTemporaryDir Dir;
};

TEST_P(TWebRequestPolicyTest, Decides) {
  const TCase &c = GetParam();
  TWebRequestPolicy policy;
  policy.SetOffline(c.offline);
  policy.SetPageFolder(Dir.filePath("page"));
  EXPECT_EQ(policy.Allows(QUrl(Expand(c.url))), c.allowed) << c.url;
}

const TCase kCases[] = {
    {"page_itself", "file://%F/index.html", true, true},
    {"picture_beside_it", "file://%F/pic.gif", true, true},
    {"below_the_folder", "file://%F/sub/a.css", false, true},
    {"folder_beside", "file://%O/secret.txt", false, false},
    {"parent_by_dots", "file://%F/../other/secret.txt", true, false},
    {"out_through_a_link", "file://%F/escape/secret.txt", true, false},
    {"prefix_is_not_a_folder", "file://%F-x/a.html", true, false},
    {"system_file", "file:///etc/passwd", false, false},
    {"other_host", "file://server/share/a.html", false, false},
    {"http_offline", "http://example.org/a.png", true, false},
    {"https_offline", "https://example.org/", true, false},
    {"websocket_offline", "ws://127.0.0.1:1/", true, false},
    {"http_online", "http://example.org/a.png", false, true},
    {"https_online", "https://example.org/", false, true},
    {"about", "about:blank", true, true},
    {"data", "data:text/plain,x", true, true},
    {"blob", "blob:file:///0f5c", true, true},
    {"javascript", "javascript:alert(1)", false, false},
    {"unknown_scheme_online", "qrc:/x.png", false, false},
};

INSTANTIATE_TEST_SUITE_P(Requests, TWebRequestPolicyTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TWebRequestPolicy, NoFolderNoFile) {
  TWebRequestPolicy policy;
  EXPECT_FALSE(policy.Allows(QUrl("file:///tmp/a.html")));
  EXPECT_TRUE(policy.Allows(QUrl("about:blank")));
}

TEST(TWebRequestPolicy, FolderOfALocalFile) {
  EXPECT_EQ(TWebRequestPolicy::FolderOf(QUrl::fromLocalFile("/a/b/c.html")), QString("/a/b"));
  EXPECT_EQ(TWebRequestPolicy::FolderOf(QUrl("http://example.org/a.html")), QString());
}

}  // namespace
