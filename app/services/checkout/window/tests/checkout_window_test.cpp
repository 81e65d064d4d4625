// Which addresses the checkout window opens as payment pages, and what it tells its callers.

#include "app/services/checkout/window/checkout_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/site/korvel_outbound_links.h"
#include "lib/time/virtual_clock.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/async/virtual_executor.h"

namespace korvel::app {
namespace {

// Calls paymentUrlRefusal directly, so it needs neither a browser nor an executor.
TEST(CheckoutWindowTest, OnlyHttpsAddressesWithAHostArePaymentPages) {
  struct Case {
    std::string url;
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {"https://pay.example.test/checkout/inv-12?session=abc", std::nullopt},
      {"HTTPS://Pay.Example.Test/x", std::nullopt},
      {"https://127.0.0.1:8443/pay/inv-1", std::nullopt},
      {"https://[::1]:8443/pay/inv-1", std::nullopt},
      {"http://pay.example.test/checkout", "checkout_link_not_https"},
      {"javascript:alert(1)", "checkout_link_not_https"},
      {"file:///etc/passwd", "checkout_link_not_https"},
      {"korvelvpn://buy", "checkout_link_not_https"},
      {"data:text/html,<script>", "checkout_link_not_https"},
      {"https:/pay.example.test", "checkout_link_no_host"},
      {"https:pay.example.test", "checkout_link_no_host"},
      {"https://:443/pay", "checkout_link_unreadable"},
      {"https://", "checkout_link_unreadable"},
      {"", "checkout_link_unreadable"},
      {"pay.example.test/checkout", "checkout_link_unreadable"},
      {"https://pay.example.test/a b", "checkout_link_unreadable"},
      {"https://pay.example.test/\r\nSet-Cookie: x", "checkout_link_unreadable"},
      {std::string("https://pay.example.test/\0x", 26), "checkout_link_unreadable"},
  };
  for (const Case& c : cases) EXPECT_EQ(paymentUrlRefusal(c.url), c.refusal) << c.url;
}

// The browser of these tests: records what it is asked to open and answers as told.
class ScriptedBrowser final : public plugins::UrlLauncher {
 public:
  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<bool> launch(std::string url) override {
    // Recorded before answering, so a launch that answers false is listed too.
    opened.push_back(std::move(url));
    return toolkit::async::makeReadyFuture(answer);
  }
  std::vector<std::string> opened;
  bool answer = true;
};

class CheckoutWindowOpenTest : public ::testing::Test {
 protected:
  // The context is shared by the whole process and holds a pointer to this fixture's browser. The
  // destructor clears it in its body, which runs before the browser member is destroyed.
  CheckoutWindowOpenTest() { KorvelOutboundLinks::setContext({.launcher = &browser}); }
  ~CheckoutWindowOpenTest() override { KorvelOutboundLinks::setContext({}); }

  // Runs the virtual executor until the future is ready or one virtual minute has passed, so a
  // stuck open fails the test without a real wait.
  template <class T>
  T settle(toolkit::async::Future<T> f) {
    executor.advanceUntil([&] { return f.isReady(); }, std::chrono::minutes(1));
    EXPECT_TRUE(f.isReady());
    return f.value();
  }

  // The order matters: the executor refers to the clock and the scope to the executor, so each is
  // built after what it uses and destroyed before it.
  time::VirtualClock clock;
  toolkit::async::VirtualExecutor executor{clock};
  toolkit::async::Executor::Scope scope{executor};
  ScriptedBrowser browser;
};

TEST_F(CheckoutWindowOpenTest, AnOpenedPageIsExternalNeverSuccess) {
  const std::string url = "https://pay.example.test/checkout/inv-12";
  EXPECT_EQ(settle(CheckoutWindow::openPayment(url, "renewal")), CheckoutOutcome::external);
  EXPECT_EQ(settle(CheckoutWindow::open(url)), CheckoutOutcome::external);
  // One entry for each call above, with the URL unchanged.
  EXPECT_EQ(browser.opened, (std::vector<std::string>{url, url}));

  browser.answer = false;
  // The URL passes the check here, so failed comes from the launch alone.
  EXPECT_EQ(settle(CheckoutWindow::openPayment(url, "gift")), CheckoutOutcome::failed) << "a launch the system refused";
  EXPECT_FALSE(settle(CheckoutWindow::launchExternalUrl(url)));
}

TEST_F(CheckoutWindowOpenTest, ARefusedAddressOpensNothing) {
  // These cover each of the three refusal reasons: wrong scheme, no host, unreadable.
  for (const char* url : {"http://pay.example.test/checkout", "https:pay.example.test", "javascript:alert(1)", ""}) {
    EXPECT_EQ(settle(CheckoutWindow::openPayment(url, "purchase")), CheckoutOutcome::failed) << url;
    EXPECT_EQ(settle(CheckoutWindow::open(url)), CheckoutOutcome::failed) << url;
  }
  // Checked once for all eight calls, four URLs through two entry points.
  EXPECT_TRUE(browser.opened.empty());
  EXPECT_EQ(checkoutFailureText("http://pay.example.test/"), MyAPI::tr("checkout_link_not_https"));
  // An accepted URL has no refusal, so the general text is used.
  EXPECT_EQ(checkoutFailureText("https://pay.example.test/"), MyAPI::tr("checkout_open_failed"));
}

TEST_F(CheckoutWindowOpenTest, WithoutABrowserNothingOpens) {
  // Takes away the launcher set by the constructor; the URL itself is acceptable.
  KorvelOutboundLinks::setContext({});
  EXPECT_EQ(settle(CheckoutWindow::openPayment("https://pay.example.test/x", "purchase")), CheckoutOutcome::failed);
}

TEST(CheckoutWindowPrefixesTest, OnePrefixPerOwnedHost) {
  const std::vector<std::string> prefixes = CheckoutWindow::cancelPrefixes();
  const std::set<std::string> hosts = KorvelOutboundLinks::ownedHosts();
  // Stops the test on a size mismatch, since the loop below would otherwise move host past the end
  // of the set.
  ASSERT_EQ(prefixes.size(), hosts.size());
  // With no prefixes the loop would check nothing and still pass.
  ASSERT_FALSE(prefixes.empty());
  auto host = hosts.begin();
  for (const std::string& prefix : prefixes) {
    EXPECT_EQ(prefix, "https://" + *host++ + "/account-page");
  }
}

}  // namespace
}  // namespace korvel::app
