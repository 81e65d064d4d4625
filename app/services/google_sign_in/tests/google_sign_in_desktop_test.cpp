/*
 * Tests the desktop sign-in on a controlled event loop, with a fake browser that talks to the
 * loopback listener over real sockets. The first tests check pure pieces: the PKCE values, the
 * authorization address and the parsing of request heads. The fixture tests then start a sign-in,
 * read the state and port from the address it launched, and send requests back to that port.
 * Socket traffic needs pumping, while long waits are skipped by advancing the executor's clock.
 */
#include "app/services/google_sign_in/google_sign_in_desktop.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/services/google_sign_in/loopback_redirect_listener.h"
#include "app/services/google_sign_in/redirect_pages.h"
#include "app/services/google_sign_in/tests/fake_sign_in_browser.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using testing::FakeSignInBrowser;
using toolkit::async::Future;
using Result = std::optional<GoogleSignInDesktopResult>;

// 32 bytes are 256 bits, which at 6 bits a character take 43 characters without padding. A SHA-256
// digest is also 32 bytes, so the challenge has the same length as the verifier.
TEST(GoogleSignInPkce, VerifierAndChallengeAreUnpaddedBase64UrlOf32BytesAndItsDigest) {
  // The example of RFC 7636, appendix B.
  EXPECT_EQ(GoogleSignInDesktop::_generateCodeChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string verifier = GoogleSignInDesktop::_generateCodeVerifier();
    const std::string challenge = GoogleSignInDesktop::_generateCodeChallenge(verifier);
    for (const std::string& text : {verifier, challenge, GoogleSignInDesktop::_generateState()}) {
      // The alphabet needs no percent-encoding in a query, which redirect() below relies on when
      // it appends the state as it is.
      ASSERT_EQ(text.size(), 43u) << text;
      EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                std::string::npos)
          << text;
    }
    seen.insert(verifier);
  }
  EXPECT_EQ(seen.size(), 64u) << "verifiers repeat";
}

// Compares the whole string, so a change in the order of parameters or in their escaping fails
// too: the spaces between scopes must be %20 and the redirect address fully escaped.
TEST(GoogleSignInRequest, AuthorizationAddressCarriesTheParametersInOrder) {
  GoogleSignInDesktop google("desk-id", {"openid", "email", "profile"}, "https://idp.test");
  EXPECT_EQ(google.authorizationUrl("http://127.0.0.1:5000", "CH", "ST"),
            "https://idp.test/o/oauth2/v2/auth?client_id=desk-id&redirect_uri=http%3A%2F%2F127.0.0.1%3A5000"
            "&response_type=code&scope=openid%20email%20profile&code_challenge=CH&code_challenge_method=S256"
            "&access_type=offline&state=ST");
}

TEST(LoopbackRedirectListenerHead, ReadsTheRequestLine) {
  struct Case {
    std::string head;
    bool parses;
    std::string method, path, code;
  };
  // The refused heads are, in order, an absolute target, a missing version, a double space that
  // leaves the target empty, and an unknown protocol.
  const std::vector<Case> cases = {
      {"GET /?code=a%2Fb&state=s HTTP/1.1\r\nHost: x\r\n\r\n", true, "GET", "/", "a/b"},
      {"POST /cb?code=1 HTTP/1.0\r\n\r\n", true, "POST", "/cb", "1"},
      {"GET /favicon.ico HTTP/1.1\r\n\r\n", true, "GET", "/favicon.ico", ""},
      {"GET http://evil.test/?code=1 HTTP/1.1\r\n\r\n", false, "", "", ""},
      {"GET /?code=1\r\n\r\n", false, "", "", ""},
      {"GET  / HTTP/1.1\r\n\r\n", false, "", "", ""},
      {"GET / SPDY/3\r\n\r\n", false, "", "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<RedirectRequest> r = LoopbackRedirectListener::parseHead(c.head);
    ASSERT_EQ(r.has_value(), c.parses) << c.head;
    if (!r) continue;
    EXPECT_EQ(r->method, c.method);
    EXPECT_EQ(r->path, c.path);
    const std::string* code = r->field("code");
    // An absent code and an empty one compare alike here; the favicon case expects the empty
    // string because it has no query.
    EXPECT_EQ(code ? *code : std::string(), c.code) << c.head;
  }
}

// Holds one fake browser for each test. The scope is declared before the browser, so it is set up
// first and torn down last.
class GoogleSignInDesktopTest : public testing::AppLoopTest {
 protected:
  GoogleSignInDesktopTest() { GoogleSignInSettings::configure({.authorizationBase = "https://idp.test", .clientId = "desk"}); }
  ~GoogleSignInDesktopTest() override {
    // Runs what is still queued while the settings, the browser and the scope are in place, since
    // members are destroyed only after this body.
    executor.runUntilIdle();
    GoogleSignInSettings::reset();
  }

  // Starts a sign-in and lets it open the browser.
  Future<Result> start() {
    // Made after the settings are configured: it reads the authorization host from them.
    const GoogleSignInDesktop google("desk");
    Future<Result> r = google.signIn();
    // Runs the loop until the launch is recorded; param() and listenerPort() have nothing to read
    // before that.
    executor.runUntilIdle();
    return r;
  }
  FakeSignInBrowser::Pump pump() {
    return [this](const std::function<bool()>& done) { executor.pumpUntil(done, 5s); };
  }
  FakeSignInBrowser::Page visit(const std::string& target, const std::string& method = "GET") {
    return browser.visit(target, pump(), method);
  }
  // Reads the state of the last launched address at the time of the call, so start() must come
  // first. "code=x" becomes "/?code=x&state=" followed by that state.
  std::string redirect(const std::string& query) { return "/?" + query + "&state=" + browser.param("state"); }

  toolkit::async::Executor::Scope scope{executor};
  FakeSignInBrowser browser{executor};
};

TEST_F(GoogleSignInDesktopTest, TheRedirectWithThisStateGivesTheCodeAndClosesTheListener) {
  Future<Result> r = start();
  ASSERT_EQ(browser.launched.size(), 1u);
  EXPECT_EQ(browser.launched[0].rfind("https://idp.test/o/oauth2/v2/auth?client_id=desk&", 0), 0u);
  const int port = browser.listenerPort();
  ASSERT_GT(port, 0);
  EXPECT_EQ(browser.param("redirect_uri"), "http://127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(browser.param("code_challenge_method"), "S256");

  // Browsers ask for an icon on their own, so such a request must be answered without using up the
  // sign-in.
  const FakeSignInBrowser::Page icon = visit("/favicon.ico");
  EXPECT_EQ(icon.status, 404);
  EXPECT_EQ(icon.body, "Not found");
  EXPECT_FALSE(r.isReady()) << "an icon request leaves the wait running";

  const FakeSignInBrowser::Page page = visit(redirect("code=good-code&scope=email"));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.raw.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
  EXPECT_NE(page.body.find(redirect_pages::kSignedInText), std::string::npos);
  EXPECT_NE(page.body.find("<title>KorvelVPN</title>"), std::string::npos);
  EXPECT_NE(page.body.find("3000"), std::string::npos);
  // The page can reach the browser before the future is completed, so the remaining tasks run
  // first.
  executor.runUntilIdle();
  ASSERT_TRUE(r.isReady());
  ASSERT_TRUE(r.value());
  EXPECT_EQ(r.value()->code, "good-code");
  EXPECT_EQ(r.value()->redirectUri, browser.param("redirect_uri"));
  // Ties the returned verifier to the challenge that was launched; a mismatched pair would fail
  // only later, at the code exchange.
  EXPECT_EQ(GoogleSignInDesktop::_generateCodeChallenge(r.value()->codeVerifier), browser.param("code_challenge"));

  // The port still comes from the launched address, so this tries the very port that was in use
  // and expects no connection.
  EXPECT_FALSE(browser.visit("/?code=late", pump()).connected) << "the listener is closed once the sign-in answered";
  // The code, the state and the verifier are secrets of the sign-in and must not reach the log.
  EXPECT_FALSE(logs.containsFragment("good-code"));
  EXPECT_FALSE(logs.containsFragment(browser.param("state")));
  EXPECT_FALSE(logs.containsFragment(r.value()->codeVerifier));
}

TEST_F(GoogleSignInDesktopTest, RedirectsThatDoNotBelongToThisSignInAreRefusedAndTheWaitGoesOn) {
  Future<Result> r = start();
  struct Case {
    std::string what;
    std::string method;
    std::string target;
    int status;
  };
  // With the right state, the wrong path gives 404 and the wrong method 405. In the fourth case
  // substr(1) drops the leading slash, giving "/other?code=x&state=...".
  const std::vector<Case> cases = {
      {"a code without state", "GET", "/?code=forged", 400},
      {"a code with another state", "GET", "/?code=forged&state=other", 400},
      {"an error with another state", "GET", "/?error=access_denied&state=other", 400},
      {"the right state on another path", "GET", "/other" + redirect("code=x").substr(1), 404},
      {"a POST of the right redirect", "POST", redirect("code=x"), 405},
      {"neither code nor error", "GET", "/?state=" + browser.param("state"), 404},
  };
  // All cases run against the same waiting sign-in, so a refusal that closed the listener would
  // also fail the cases after it.
  for (const Case& c : cases) {
    const FakeSignInBrowser::Page page = visit(c.target, c.method);
    EXPECT_EQ(page.status, c.status) << c.what;
    executor.runUntilIdle();
    EXPECT_FALSE(r.isReady()) << c.what << " ended the sign-in";
  }
  // The genuine redirect must still succeed after all the refusals.
  EXPECT_EQ(visit(redirect("code=real")).status, 200);
  executor.runUntilIdle();
  ASSERT_TRUE(r.isReady() && r.value());
  EXPECT_EQ(r.value()->code, "real");
}

TEST_F(GoogleSignInDesktopTest, ADenialShowsItsPageAndGivesNothing) {
  Future<Result> r = start();
  const FakeSignInBrowser::Page page = visit(redirect("error=access_denied"));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find(redirect_pages::kDeniedText), std::string::npos);
  executor.runUntilIdle();
  ASSERT_TRUE(r.isReady());
  // A denial completes the future with an empty result, not with an error.
  EXPECT_FALSE(r.value());
}

TEST_F(GoogleSignInDesktopTest, NobodyComingBackEndsAfterTheWaitAndClosesTheListener) {
  Future<Result> r = start();
  const int port = browser.listenerPort();
  // Stops one second short of the limit to show that the wait does not end early; the next second
  // ends it.
  executor.advance(GoogleSignInDesktop::kRedirectWait - 1s);
  EXPECT_FALSE(r.isReady());
  executor.advance(1s);
  ASSERT_TRUE(r.isReady());
  EXPECT_FALSE(r.value());
  EXPECT_FALSE(browser.send("GET " + redirect("code=late") + " HTTP/1.1\r\n\r\n", pump(), port).connected);
}

TEST_F(GoogleSignInDesktopTest, ABrowserThatDoesNotOpenGivesNothingAtOnce) {
  // The launcher still records the address but reports that it did not open it.
  browser.opens = false;
  Future<Result> r = start();
  ASSERT_TRUE(r.isReady());
  EXPECT_FALSE(r.value());
  // The address was recorded despite the failure, so its port is known and can be shown to be
  // closed.
  EXPECT_FALSE(browser.send("GET / HTTP/1.1\r\n\r\n", pump()).connected);
}

TEST_F(GoogleSignInDesktopTest, TheListenerBoundsWhatItReads) {
  Future<Result> r = start();
  // 11 bytes of prefix and 8192 of filler make 8203 with no blank line, so the listener's buffer
  // fills before a head is complete.
  const std::string huge = "GET /?code=" + std::string(LoopbackRedirectListener::kMaxRequestHeadBytes, 'a');
  EXPECT_EQ(browser.send(huge, pump()).status, 431);
  // A connection that never finishes its head is dropped after the read bound.
  bool ended = false;
  Future<std::shared_ptr<toolkit::io::net::TcpStream>> slow = toolkit::io::net::TcpStream::connect(
      executor, {toolkit::io::net::IpAddress::loopbackV4(), static_cast<std::uint16_t>(browser.listenerPort())}, 5s);
  executor.pumpUntil([&] { return slow.isReady(); }, 5s);
  ASSERT_TRUE(slow.isReady() && !slow.error());
  slow.value()->listen([](std::span<const std::uint8_t>) {}, [&](std::error_code) { ended = true; });
  slow.value()->write("GET /?code=");
  // The condition never holds, so this pumps for the full 50 ms. The listener has to accept the
  // connection and arm its deadline before the clock moves, or the advance would come too early.
  executor.pumpUntil([] { return false; }, 50ms);
  executor.advance(LoopbackRedirectListener::kRequestReadBound);
  // The drop happens on the listener's side; the client learns of it only once the close has come
  // through the socket.
  executor.pumpUntil([&] { return ended; }, 5s);
  EXPECT_TRUE(ended);
  slow.value()->close();
  // Neither the oversized request nor the stalled one may end the sign-in, and the real redirect
  // still works afterwards.
  EXPECT_FALSE(r.isReady());
  EXPECT_EQ(visit(redirect("code=ok")).status, 200);
}

}  // namespace
}  // namespace korvel::app
