#include "app/services/account/device_links.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

struct CodeCase {
  std::string text;
  std::optional<std::string> code;
  friend void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.text; }
};

class CodeFromTextTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodeFromTextTest, CodesComeFromTypedTextAndOurLinks) {
  EXPECT_EQ(DeviceLinks::codeFromText(GetParam().text), GetParam().code) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CodeFromTextTest,
    ::testing::Values(CodeCase{"abcd efgh", "ABCD-EFGH"}, CodeCase{"ABCDEFGH", "ABCD-EFGH"},
                      CodeCase{"  abcd-efgh\n", "ABCD-EFGH"}, CodeCase{"a b c d e f g h", "ABCD-EFGH"},
                      CodeCase{"ABCD-EFG1", std::nullopt}, CodeCase{"ABCI-EFGH", std::nullopt},
                      CodeCase{"ABCO-EFGH", std::nullopt}, CodeCase{"ABCD--EFGH", std::nullopt},
                      CodeCase{"ABC-DEFGH", std::nullopt}, CodeCase{"", std::nullopt},
                      CodeCase{std::string(601, 'A'), std::nullopt},
                      CodeCase{"https://korvelvpn.test/link?code=abcd-efgh", "ABCD-EFGH"},
                      CodeCase{"https://WWW.korvelvpn.test/link/?from=mail&code=ABCD%20EFGH", "ABCD-EFGH"},
                      CodeCase{"korvelvpn://link?code=abcdefgh", "ABCD-EFGH"},
                      CodeCase{"korvelvpn://link/extra?code=abcdefgh", std::nullopt},
                      CodeCase{"https://korvelvpn.test/other/link?code=ABCD-EFGH", std::nullopt},
                      CodeCase{"https://korvelvpn.test/link", std::nullopt},
                      CodeCase{"https://evil.test/link?code=ABCD-EFGH", std::nullopt},
                      CodeCase{"ftp://korvelvpn.test/link?code=ABCD-EFGH", std::nullopt},
                      CodeCase{"korvelvpn://gift?code=ABCD-EFGH", std::nullopt}));

TEST(CodeFromTextTest, NoTextNoCode) { EXPECT_FALSE(DeviceLinks::codeFromText(std::nullopt)); }

class PendingCodeTest : public testing::AppLoopTest {
 protected:
  PendingCodeTest() {
    links.reset();
    links.setClock(&clock);
  }
  ~PendingCodeTest() override { links.reset(); }

  std::shared_ptr<Preferences> prefs() { return await(Preferences::getInstance()); }

  toolkit::async::Executor::Scope scope{executor};
  DeviceLinks& links = DeviceLinks::instance();
};

struct AgeCase {
  std::optional<std::int64_t> ageMillis;  // none: no time stored
  bool fresh;
  friend void PrintTo(const AgeCase& c, std::ostream* os) { *os << c.fresh; }
};

class PendingCodeAgeTest : public PendingCodeTest, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(PendingCodeAgeTest, APendingCodeLivesForFiveMinutes) {
  const std::int64_t now = time::toUnixMillis(clock.wallNow());
  await(prefs()->setString(std::string(DeviceLinks::kPendingCodeKey), "ABCD-EFGH"));
  if (GetParam().ageMillis) {
    await(prefs()->setInt(std::string(DeviceLinks::kPendingAtKey), now - *GetParam().ageMillis));
  }
  EXPECT_EQ(await(links.pendingCode()), GetParam().fresh ? std::optional<std::string>("ABCD-EFGH") : std::nullopt);
  EXPECT_EQ(prefs()->containsKey(DeviceLinks::kPendingCodeKey), GetParam().fresh) << "a stale code is cleared";
}

INSTANTIATE_TEST_SUITE_P(Ages, PendingCodeAgeTest,
                         ::testing::Values(AgeCase{0, true}, AgeCase{300000, true}, AgeCase{300001, false},
                                           AgeCase{-1, false}, AgeCase{std::nullopt, false}));

TEST_F(PendingCodeTest, SettingTheSameCodeAgainIsAnnouncedAgain) {
  std::vector<std::optional<std::string>> heard;
  auto listening = links.latest().addScopedListener([&] { heard.push_back(links.latest().value()); });
  settle(links.setPendingCode("ABCD-EFGH"));
  settle(links.setPendingCode("ABCD-EFGH"));
  EXPECT_EQ(heard, (std::vector<std::optional<std::string>>{"ABCD-EFGH", std::nullopt, "ABCD-EFGH"}));
  EXPECT_EQ(prefs()->getInt(DeviceLinks::kPendingAtKey), time::toUnixMillis(clock.wallNow()));

  clock.advance(301s);
  EXPECT_FALSE(await(links.pendingCode()));
  EXPECT_FALSE(links.latest().value()) << "clearing tells the listeners";
}

TEST_F(PendingCodeTest, ConsideringALinkMakesItsCodePending) {
  EXPECT_FALSE(await(links.consider("https://korvelvpn.test/pricing")));
  EXPECT_FALSE(links.latest().value());
  EXPECT_TRUE(await(links.consider("korvelvpn://link?code=wxyz2345")));
  EXPECT_EQ(links.latest().value(), "WXYZ-2345");
  EXPECT_EQ(await(links.pendingCode()), "WXYZ-2345");
}

}  // namespace
}  // namespace korvel::app
