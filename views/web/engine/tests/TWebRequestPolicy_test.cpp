/*
 * Checks the policy's answers against a table of addresses, without starting a web engine. Each
 * row runs as its own test on a fresh policy, so no row depends on another.
 */
#include <gtest/gtest.h>

#include "TWebRequestPolicy.h"

namespace {

// One row of the table. The name ends up in the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct TCase {
  const char *name;
  const char *url;
  bool offline;
  bool allowed;
};

class TWebRequestPolicyTest : public ::testing::TestWithParam<TCase> {};

TEST_P(TWebRequestPolicyTest, Decides) {
  const TCase &c = GetParam();
  TWebRequestPolicy policy;
  policy.SetOffline(c.offline);
  EXPECT_EQ(policy.Allows(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.url;
}

// Rows that differ only in offline, such as http_offline and http_online, pin down what the switch
// changes; file_offline and file_online show what it must not change.
const TCase kCases[] = {
    {"served_page", "olv://0123abcd/index.html", true, true},
    {"served_page_online", "olv://0123abcd/sub/a.css", false, true},
    {"file_offline", "file:///tmp/page/index.html", true, false},
    {"file_online", "file:///tmp/page/index.html", false, false},
    {"system_file", "file:///etc/passwd", false, false},
    {"other_host_file", "file://server/share/a.html", false, false},
    {"http_offline", "http://example.org/a.png", true, false},
    {"https_offline", "https://example.org/", true, false},
    {"websocket_offline", "ws://127.0.0.1:1/", true, false},
    {"secure_websocket_offline", "wss://example.org/", true, false},
    {"http_online", "http://example.org/a.png", false, true},
    {"https_online", "https://example.org/", false, true},
    {"ftp_online", "ftp://example.org/", false, false},
    {"about", "about:blank", true, true},
    {"data", "data:text/plain,x", true, true},
    {"blob", "blob:olv://0123abcd/0f5c", true, true},
    {"javascript", "javascript:alert(1)", false, false},
    {"unknown_scheme_online", "qrc:/x.png", false, false},
};

// Names the tests after their rows instead of numbering them, as in
// Requests/TWebRequestPolicyTest.Decides/ftp_online.
INSTANTIATE_TEST_SUITE_P(Requests, TWebRequestPolicyTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
