// An e-mail's click-tracking link against the local backend over real TLS: the counter's
// answer decides what opens (its destination, the app's purchase flow, or the link itself),
// and the same click delivered twice within 10 s asks the counter once.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/checkout/purchase_links.h"
#include "app/services/links/letter_click_links.h"
#include "app/services/links/share_links.h"
#include "app/services/quality/tests/recorded_events.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/site/tests/fake_account.h"
#include "platform/toolkit/http/security_context.h"

namespace korvel::app {
namespace {

using korvel::testing::backend::RouteFault;

// 32 lower-case hexadecimal digits, the shape the counter is asked about; the last test shows the
// same digits with capital letters being refused.
const std::string kToken = "00112233445566778899aabbccddeeff";
// The path alone, without the query, because the local server's routes and request counts are
// keyed by it.
const std::string kRoute = "/__api/m/t/c/" + kToken;
// The t parameter ends up as the event's label in lower case, so Renew here is "renew" in the
// expectations.
const std::string kLink = "https://korvel-mirror.test" + kRoute + "?t=Renew";

// Points the letter links at the local server and replaces the browser by a recorder, so a test
// sees what would have opened.
class LetterClickLinksTlsTest : public testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // When the base fixture is not active the rest is skipped, since the lines below need its
    // running server.
    if (!active) return;
    LetterClickLinksContext context;
    context.curl.security = std::make_shared<toolkit::http::SecurityContext>(false);
    context.curl.security->addTrustedCertificatesPem(server->caCertificatePem());
    // curl's connect-to form, host:port:real host:real port. The URL keeps its public name, so the
    // certificate is still checked against korvel-mirror.test while the connection goes to the
    // local server.
    context.curl.connectTo = {"korvel-mirror.test:443:" + address + ":" + std::to_string(server->port())};
    LetterClickLinks::setContext(std::move(context));
    KorvelOutboundLinks::setContext({.launcher = &browser});
    PurchaseLinks::pending().setValue(std::nullopt);
  }
  // The outbound context holds a pointer to this fixture's browser, so it has to be replaced
  // before the fixture is destroyed. The base goes last.
  void TearDown() override {
    LetterClickLinks::setContext({});
    KorvelOutboundLinks::setContext({});
    PurchaseLinks::pending().setValue(std::nullopt);
    SignedInTlsTest::TearDown();
  }

  // Handles the link and gives what was handed to the order handler.
  std::vector<std::string> handle(const std::string& link) {
    // The callback writes into this local by reference, which is why the future is pumped to its
    // end before the function returns.
    std::vector<std::string> orders;
    toolkit::async::Future<void> done =
        LetterClickLinks::handle(link, [&orders](std::string order) { orders.push_back(std::move(order)); });
    EXPECT_TRUE(pump(done));
    return orders;
  }

  // The "ui_action" events written for the account, as {result, label, reason}.
  std::vector<std::vector<std::string>> actions() const {
    std::vector<std::vector<std::string>> seen;
    for (const json::Json& e : recorded.named("account_" + kOwner, "ui_action")) {
      const json::Json& p = e["props"];
      EXPECT_EQ(p.value("action", ""), "letter_link");
      // An absent property reads as empty text, so it shows up as a mismatch in the comparison.
      seen.push_back({p.value("result", ""), p.value("label", ""), p.value("reason", "")});
    }
    return seen;
  }
  // Waits until `count` events are written.
  bool actionsWritten(std::size_t count) {
    // At least that many: a test that needs the exact number compares actions() itself afterwards.
    return pumpUntil([&] { return actions().size() >= count; });
  }

  testing::RecordingLauncher browser{executor};
  testing::RecordedEvents recorded;
};

// A result of "browser" means that the counter's destination was opened, "fallback" that the
// clicked link itself was.
struct AnswerCase {
  const char* name;
  std::string body;
  int status;
  std::string opened;  // what the browser was given
  std::string result;
  std::string reason;
};

class LetterClickAnswerTlsTest : public LetterClickLinksTlsTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(LetterClickAnswerTlsTest, TheCountersAnswerDecidesWhatOpens) {
  server->setRoute("GET", kRoute, GetParam().body, GetParam().status);
  // None of these destinations is the shop's order page, so the order handler gets nothing.
  EXPECT_TRUE(handle(kLink).empty());
  EXPECT_EQ(browser.launched, std::vector<std::string>{GetParam().opened});
  // Has to stop the test on failure, because the next line takes the last request and there may be
  // none.
  ASSERT_EQ(server->requestCount("GET", kRoute), 1u);
  EXPECT_EQ(server->requests().back().header("Accept"), "application/json");
  ASSERT_TRUE(actionsWritten(1));
  EXPECT_EQ(actions(), (std::vector<std::vector<std::string>>{{GetParam().result, "renew", GetParam().reason}}));
}

// The status is judged as well as the body: other_status carries a perfectly good URL with a 404
// and still falls back. A redirect is treated like any other status that is not accepted, with its
// number in the reason.
INSTANTIATE_TEST_SUITE_P(
    Answers, LetterClickAnswerTlsTest,
    ::testing::Values(
        AnswerCase{"destination", R"({"url":"https://example.test/offer?x=1","id":7})", 200,
                   "https://example.test/offer?x=1", "browser", "ok"},
        AnswerCase{"http_destination", R"({"url":"http://example.test/a"})", 200, "http://example.test/a", "browser",
                   "ok"},
        AnswerCase{"other_scheme", R"({"url":"ftp://example.test/file"})", 200, kLink, "fallback", "bad_body"},
        AnswerCase{"user_information", R"({"url":"https://me@example.test/"})", 200, kLink, "fallback", "bad_body"},
        AnswerCase{"no_url", R"({"target":"https://example.test/"})", 200, kLink, "fallback", "bad_body"},
        AnswerCase{"not_an_object", R"(["https://example.test/"])", 200, kLink, "fallback", "bad_body"},
        AnswerCase{"other_status", R"({"url":"https://example.test/"})", 404, kLink, "fallback", "http_404"},
        AnswerCase{"redirect_not_followed", R"({})", 302, kLink, "fallback", "http_302"}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// Two ways to get no usable answer, a dropped connection and a reply that is too long, end alike:
// the link opens and the reason is "error". handle() acts on the same link both times; the holding
// back of repeats is tested through consider().
TEST_F(LetterClickLinksTlsTest, AFailedRequestOpensTheLinkItself) {
  server->setRoute("GET", kRoute, R"({"url":"https://example.test/"})");
  server->setFault("GET", kRoute, RouteFault{.dropConnection = true});
  EXPECT_TRUE(handle(kLink).empty());
  EXPECT_EQ(browser.launched, std::vector<std::string>{kLink});

  // Cleared so that the next check speaks of the second attempt alone.
  browser.launched.clear();
  // One byte of padding more than the bound, so the reply is too long whatever its body adds.
  server->setFault("GET", kRoute, RouteFault{.paddingBytes = LetterClickLinks::kMaxCounterReplyBytes + 1});
  EXPECT_TRUE(handle(kLink).empty());
  EXPECT_EQ(browser.launched, std::vector<std::string>{kLink}) << "an answer past its bound is not read";
  ASSERT_TRUE(actionsWritten(2));
  EXPECT_EQ(actions(), (std::vector<std::vector<std::string>>{{"fallback", "renew", "error"},
                                                              {"fallback", "renew", "error"}}));
}

// An order page on the app's own website is handed over unchanged, query included, and the browser
// is not used.
TEST_F(LetterClickLinksTlsTest, APurchaseDestinationGoesToTheOrderHandler) {
  const std::string order = "https://www.korvelvpn.test/account-page/order?plan=shared&term_months=6";
  server->setRoute("GET", kRoute, R"({"url":")" + order + R"("})");
  EXPECT_EQ(handle(kLink), std::vector<std::string>{order});
  EXPECT_TRUE(browser.launched.empty());
  ASSERT_TRUE(actionsWritten(1));
  EXPECT_EQ(actions(), (std::vector<std::vector<std::string>>{{"order", "renew", "ok"}}));
}

TEST_F(LetterClickLinksTlsTest, TheLinkRouterOpensAPurchaseAsTheLettersOrder) {
  // The app's own scheme is no destination a counter may name; only its website is.
  server->setRoute("GET", kRoute, R"({"url":"korvelvpn://buy?plan=shared"})");
  EXPECT_TRUE(handle(kLink).empty());
  EXPECT_EQ(browser.launched, std::vector<std::string>{kLink});
  browser.launched.clear();

  // This address has a language segment before account-page, and it still has to be recognised as
  // the order page.
  const std::string order = "https://www.korvelvpn.test/en/account-page/order?plan=shared&term_months=6";
  server->setRoute("GET", kRoute, R"({"url":")" + order + R"("})");
  toolkit::async::Future<bool> taken = ShareLinks::instance()._handleUri(kLink);
  ASSERT_TRUE(pump(taken));
  EXPECT_TRUE(taken.value());
  // The router's true says only that the link was taken. The purchase appears once the counter has
  // answered, so it is waited for separately, and the copy below relies on it being there.
  ASSERT_TRUE(pumpUntil([] { return PurchaseLinks::pending().value().has_value(); }));
  const PendingPurchaseLink pending = *PurchaseLinks::pending().value();
  EXPECT_EQ(pending.source, "letter");
  EXPECT_EQ(pending.link, order);
  // Read from the order link's query: plan=shared picks the tab and term_months=6 the term.
  EXPECT_EQ(pending.entry.tab, PurchaseTab::shared);
  EXPECT_EQ(pending.entry.term, 6);
  EXPECT_TRUE(browser.launched.empty());
}

TEST_F(LetterClickLinksTlsTest, TheSameClickTwiceWithinTenSecondsAsksTheCounterOnce) {
  server->setRoute("GET", kRoute, R"({"url":"https://example.test/offer"})");
  // consider() answers at once and does the work later, so the results are pumped for. The empty
  // order handler is enough because the destination is no purchase.
  EXPECT_TRUE(LetterClickLinks::consider(kLink, {}));
  EXPECT_TRUE(LetterClickLinks::consider(kLink, {})) << "a repeat is still a counter link";
  ASSERT_TRUE(pumpUntil([&] { return !browser.launched.empty(); }));
  EXPECT_EQ(server->requestCount("GET", kRoute), 1u);
  EXPECT_EQ(browser.launched, std::vector<std::string>{"https://example.test/offer"});
  ASSERT_TRUE(actionsWritten(1));
  EXPECT_EQ(actions().size(), 1u) << "a repeat writes no event";

  const std::string other = "https://korvel-mirror.test/__api/m/t/c/ffeeddccbbaa99887766554433221100";
  server->setRoute("GET", "/__api/m/t/c/ffeeddccbbaa99887766554433221100", R"({"url":"https://example.test/b"})");
  EXPECT_TRUE(LetterClickLinks::consider(other, {}));
  ASSERT_TRUE(pumpUntil([&] { return browser.launched.size() == 2; })) << "another token is handled";
}

TEST_F(LetterClickLinksTlsTest, AMisshapenTokenOpensTheLinkWithoutAskingTheCounter) {
  const std::string upper = "https://korvel-mirror.test/__api/m/t/c/00112233445566778899AABBCCDDEEFF";
  // Drops what was recorded earlier, so the empty list below speaks of this click alone.
  server->clearRequests();
  EXPECT_TRUE(LetterClickLinks::consider(upper, {}));
  ASSERT_TRUE(pumpUntil([&] { return !browser.launched.empty(); }));
  EXPECT_EQ(browser.launched, std::vector<std::string>{upper});
  EXPECT_TRUE(server->requests().empty());
  ASSERT_TRUE(actionsWritten(1));
  // This link has no t parameter, so the label is "link", and the reason names the token's shape
  // because no request was made.
  EXPECT_EQ(actions(), (std::vector<std::vector<std::string>>{{"fallback", "link", "token_shape"}}));
}

}  // namespace
}  // namespace korvel::app
