/*
 * Checks NopayHttpClient without a network: two fake adapters stand behind its plain and pinned
 * clients, and a virtual clock replaces real waiting. Tests script replies on a fake, send
 * requests, let virtual time run until the futures are ready, and then read what each fake
 * received. Which fake saw a request shows which client the host's pin selected. The two tests at
 * the end need no fixture, as they call the static functions that classify failures and turn a pin
 * into a connection option.
 */
#include "app/features/nopay/api/transport/nopay_http_client.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/http/pinned_public_key.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace http = toolkit::http;

using Query = std::map<std::string, std::string>;

// The two bases differ in host alone, and only the door's host has an entry in the fixture's pins.
constexpr const char* kApi = "https://api.nopay.test/api";
constexpr const char* kDoor = "https://door-a.nopay.test/api";
// base64 of 32 bytes 0x01..0x20.
constexpr const char* kDoorPin = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";

// The transport over two scripted transports on virtual time, with a gate the test opens.
class NopayHttpClientTest : public ::testing::Test {
 protected:
  // The client's pin lookup captures the fixture and reads pins on each call, so later changes to
  // the map take effect and the client must not outlive the fixture. Without a gate, requests go
  // out with no wait.
  NopayHttpClient makeClient(NopayHttpClient::Gate gate = {}) {
    return NopayHttpClient(
        [this](const std::string& host) -> std::optional<std::string> {
          auto it = pins.find(host);
          if (it == pins.end()) return std::nullopt;
          return it->second;
        },
        http::HttpClient({}, plain), http::HttpClient({}, pinned), std::move(gate));
  }

  template <class T>
  void settle(const async::Future<T>& f, time::Duration limit = 60s) {
    // Moves virtual time forward until the future is ready, by at most limit, so a reply scripted
    // for 4 s takes no real time. The assertion after it ends settle() alone; the calling test
    // goes on.
    executor.advanceUntil([&] { return f.isReady(); }, limit);
    ASSERT_TRUE(f.isReady());
  }

  // Waits for the future and returns the transport failure it holds. A reply, or an error of
  // another type, is recorded as a test failure, and the returned fallback has the detail "none"
  // to tell it from a real one.
  NopayTransportException failureOf(const async::Future<NopayHttpResponse>& f) {
    settle(f);
    try {
      f.value();
    } catch (const NopayTransportException& e) {
      return e;
    } catch (...) {
      ADD_FAILURE() << "not a transport failure: " << async::describe(std::current_exception());
    }
    ADD_FAILURE() << "no failure";
    return NopayTransportException(NopayTransportKind::other, "none");
  }

  // Declaration order matters: the executor is built on the clock and the fakes on the executor,
  // and destruction runs the other way round.
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  std::shared_ptr<http::FakeHttpAdapter> plain = http::FakeHttpAdapter::create(executor);
  std::shared_ptr<http::FakeHttpAdapter> pinned = http::FakeHttpAdapter::create(executor);
  // Keyed by bare host, with no scheme, port or path.
  std::map<std::string, std::string> pins{{"door-a.nopay.test", kDoorPin}};
};

// The same path is scripted on both fakes, so a request sent over the wrong client would still be
// answered; the request counts below are what tell the two apart.
TEST_F(NopayHttpClientTest, AHostWithADoorPinGoesOverThePinnedClientWithItsKey) {
  NopayHttpClient client = makeClient();
  plain->on("GET", std::string(kApi) + "/health", http::FakeReply::json(200, {{"status", "success"}}));
  pinned->on("GET", std::string(kDoor) + "/health", http::FakeReply::json(200, {{"status", "success"}}));

  auto viaPlain = client.send({.base = kApi, .path = "/health", .timeout = 5s});
  auto viaDoor = client.send({.base = kDoor, .path = "/health", .timeout = 5s});
  settle(viaPlain);
  settle(viaDoor);
  EXPECT_TRUE(viaPlain.value().isSuccessEnvelope());
  EXPECT_TRUE(viaDoor.value().isSuccessEnvelope());

  ASSERT_EQ(plain->requests().size(), 1u);
  ASSERT_EQ(pinned->requests().size(), 1u);
  // The plain request carries no pinned key, so its certificate is left to the usual trust check.
  EXPECT_EQ(http::pinnedPublicKeyOf(plain->requests()[0].extra), nullptr);
  ASSERT_NE(http::pinnedPublicKeyOf(pinned->requests()[0].extra), nullptr);
  // The key travels with the request in curl's "sha256//" + base64 form, so one pinned client can
  // serve doors with different keys.
  EXPECT_EQ(*http::pinnedPublicKeyOf(pinned->requests()[0].extra), std::string("sha256//") + kDoorPin);
  // The door list changes: the next request reads the pins anew.
  pins.clear();
  plain->on("GET", std::string(kDoor) + "/health", http::FakeReply::json(200, {{"status", "success"}}));
  auto after = client.send({.base = kDoor, .path = "/health", .timeout = 5s});
  settle(after);
  EXPECT_EQ(plain->requests().size(), 2u);
  EXPECT_EQ(pinned->requests().size(), 1u);
}

TEST_F(NopayHttpClientTest, RequestsCarryTheirMethodHeadersBodyAndTimeOuts) {
  NopayHttpClient client = makeClient();
  // Answers any request with an empty 200, since this test looks at what was sent.
  plain->setHandler([](const http::FakeRequest&) { return http::FakeReply::text(200, ""); });

  json::Json body = {{"attempt_id", "a-1"}};
  // The header name is in lower case on purpose: the client has to recognise it as the content
  // type whatever its case.
  auto withOwnType = client.send({.method = "POST",
                                  .base = kApi,
                                  .path = "/nopay/start",
                                  .headers = {{"content-type", "application/json; charset=utf-8"}, {"X-A", "1"}},
                                  .body = body,
                                  .timeout = 7s});
  auto plainPost = client.send({.method = "POST", .base = kApi, .path = "/nopay/stop", .body = body, .timeout = 7s});
  auto get = client.send({.base = kApi, .path = "/nopay/status", .query = Query{{"trial_id", "t 1"}}, .timeout = 7s});
  settle(withOwnType);
  settle(plainPost);
  settle(get);

  const auto& seen = plain->requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].headers.value("Content-Type"), "application/json; charset=utf-8");
  // One value means the default "application/json" was not added beside the caller's own.
  EXPECT_EQ(seen[0].headers.values("content-type").size(), 1u);
  EXPECT_EQ(seen[0].headers.value("x-a"), "1");
  EXPECT_EQ(seen[0].body, R"({"attempt_id":"a-1"})");
  // The request's one time-out is used for both sending and receiving, while connecting has a
  // fixed limit of its own.
  EXPECT_EQ(seen[0].options->sendTimeout, 7s);
  EXPECT_EQ(seen[0].options->receiveTimeout, 7s);
  EXPECT_EQ(seen[0].options->connectTimeout, NopayHttpClient::kConnectTimeout);
  // With redirects off, a 3xx comes back as a reply and the request is not carried on to another
  // host.
  EXPECT_FALSE(seen[0].options->followRedirects);
  // A body sent without a content type gets the default one.
  EXPECT_EQ(seen[1].headers.value("content-type"), "application/json");
  // The space in "t 1" becomes %20, which gives t%201.
  EXPECT_EQ(seen[2].url, std::string(kApi) + "/nopay/status?trial_id=t%201");
  // No body, so no default content type either.
  EXPECT_FALSE(seen[2].headers.contains("content-type"));
  // An empty body is no data.
  EXPECT_FALSE(get.value().data.has_value());
}

// An HTTP error status must not turn into an exception: callers need the status, the headers and
// the body of a 502 to decide what to do next.
TEST_F(NopayHttpClientTest, EveryStatusIsAReply) {
  NopayHttpClient client = makeClient();
  plain->on("GET", std::string(kApi) + "/health",
            http::FakeReply::json(502, {{"status", "error"}}, {{"Retry-After", "5"}}));
  auto f = client.send({.base = kApi, .path = "/health", .timeout = 5s});
  settle(f);
  ASSERT_FALSE(f.hasError()) << async::describe(f.error());
  EXPECT_EQ(f.value().status, 502);
  EXPECT_EQ(f.value().headers.at("retry-after"), "5");
  EXPECT_EQ((*f.value().data)["status"], "error");
}

TEST_F(NopayHttpClientTest, TheGateWaitIsNotCountedButTheWholeExchangeIsBounded) {
  // Both requests wait on this one completer, so completing it releases them at the same moment.
  auto open = std::make_shared<async::Completer<void>>(executor);
  NopayHttpClient client = makeClient([open](const std::string&) { return open->future(); });
  // With a time-out of 5 s, /a is answered in time after 4 s, and /b, due after 60 s, runs out.
  plain->once("GET", std::string(kApi) + "/a", http::FakeReply::json(200, {{"status", "success"}}).after(4s));
  plain->once("GET", std::string(kApi) + "/b", http::FakeReply::json(200, {{"status", "success"}}).after(60s));

  auto a = client.send({.base = kApi, .path = "/a", .timeout = 5s});
  auto b = client.send({.base = kApi, .path = "/b", .timeout = 5s});
  // 30 s is well past the 5 s time-out, so a clock started at send() would already have failed
  // both requests.
  executor.advance(30s);  // held at the gate: nothing sent, nothing timed out
  EXPECT_FALSE(a.isReady());
  EXPECT_TRUE(plain->requests().empty());
  open->complete();

  const time::MonoTime opened = clock.now();
  settle(a);
  EXPECT_FALSE(a.hasError());
  EXPECT_EQ(failureOf(b).kind(), NopayTransportKind::timeout);
  // /a finished at 4 s and /b failed at 5 s, both measured from the opening. Had the wait at the
  // gate counted, /b would have failed earlier.
  EXPECT_EQ(clock.now() - opened, 5s);
  // The request that ran out was given up, not left running.
  executor.runUntilIdle();
  // Nothing in flight means the time-out also cancelled the exchange underneath; otherwise the 60
  // s reply would still be pending.
  EXPECT_EQ(plain->inFlight(), 0u);
}

TEST_F(NopayHttpClientTest, FailuresOfTheScriptedTransportArriveAsTheirKinds) {
  NopayHttpClient client = makeClient();
  plain->on("GET", std::string(kApi) + "/dns",
            http::FakeReply::failure(http::FailureKind::connectionError, http::FailureCause::hostLookup,
                                     "Could not resolve host: api.nopay.test"));
  // The same kind of certificate failure would be tls on the plain client; the door's pin makes it
  // pin.
  pinned->on("GET", std::string(kDoor) + "/pin", http::FakeReply::failure(http::FailureKind::badCertificate,
                                                                          http::FailureCause::tlsHandshake));
  EXPECT_EQ(failureOf(client.send({.base = kApi, .path = "/dns", .timeout = 5s})).kind(), NopayTransportKind::dns);
  EXPECT_EQ(failureOf(client.send({.base = kDoor, .path = "/pin", .timeout = 5s})).kind(), NopayTransportKind::pin);
  // A pinned door under a plain-text address is never sent to.
  EXPECT_EQ(failureOf(client.send({.base = "http://door-a.nopay.test/api", .path = "/health", .timeout = 5s})).kind(),
            NopayTransportKind::pin);
  EXPECT_EQ(pinned->requests().size(), 1u);
  EXPECT_EQ(plain->requests().size(), 1u);
}

// Runs classify() directly over a table of client failures, including errno values and message
// texts that a fake reply would be awkward to script.
TEST(NopayTransportClassifyTest, ClientFailuresMapOntoTheSixKinds) {
  using http::FailureCause;
  using http::FailureKind;
  // hasPin says whether the failed request went to a host with a pin; osError is an errno value,
  // with 0 for none. The name in what also serves as the exception's message and labels a failed
  // row.
  struct Case {
    const char* what;
    FailureKind kind;
    FailureCause cause;
    std::string message;
    int osError;
    bool hasPin;
    NopayTransportKind expected;
    std::string detail;
  };
  // A pin changes only the certificate and handshake rows, from tls to pin; a receive time-out
  // stays timeout even with one. A connectionError alone does not mean refused: with cause socket,
  // ECONNREFUSED gives refused, ETIMEDOUT gives timeout, lookup words in the message give dns, and
  // the reconnect hold's refusal, with no errno, gives other.
  const Case cases[] = {
      {"connect time-out", FailureKind::connectTimeout, FailureCause::none, "", 0, false, NopayTransportKind::timeout, ""},
      {"send time-out", FailureKind::sendTimeout, FailureCause::none, "", 0, false, NopayTransportKind::timeout, ""},
      {"receive time-out", FailureKind::receiveTimeout, FailureCause::none, "", 0, true, NopayTransportKind::timeout, ""},
      {"bad certificate, no pin", FailureKind::badCertificate, FailureCause::tlsHandshake, "", 0, false,
       NopayTransportKind::tls, ""},
      {"bad certificate, door pin", FailureKind::badCertificate, FailureCause::tlsHandshake, "", 0, true,
       NopayTransportKind::pin, ""},
      {"cancelled", FailureKind::cancelled, FailureCause::none, "", 0, false, NopayTransportKind::other, "cancel"},
      {"handshake broke, no pin", FailureKind::other, FailureCause::tlsHandshake, "", 0, false,
       NopayTransportKind::tls, ""},
      {"handshake broke, door pin", FailureKind::connectionError, FailureCause::tlsHandshake, "", 0, true,
       NopayTransportKind::pin, ""},
      {"host lookup", FailureKind::connectionError, FailureCause::hostLookup, "Could not resolve host: x", 0, false,
       NopayTransportKind::dns, ""},
      {"lookup words", FailureKind::connectionError, FailureCause::socket, "getaddrinfo: Name or service not known",
       0, false, NopayTransportKind::dns, ""},
      {"refused by errno", FailureKind::connectionError, FailureCause::socket,
       "Failed to connect to 127.0.0.1 port 9: Couldn't connect to server", ECONNREFUSED, false,
       NopayTransportKind::refused, ""},
      {"timed out by errno", FailureKind::connectionError, FailureCause::socket, "connect failed", ETIMEDOUT, false,
       NopayTransportKind::timeout, ""},
      {"reset", FailureKind::other, FailureCause::socket, "Recv failure", ECONNRESET, false,
       NopayTransportKind::other, ""},
      {"reconnect hold refusal", FailureKind::connectionError, FailureCause::socket,
       "reconnect hold: the app is inside the hold", 0, false, NopayTransportKind::other, ""},
      {"empty reply", FailureKind::other, FailureCause::httpProtocol, "Empty reply from server", 0, false,
       NopayTransportKind::other, ""},
      {"answer too large", FailureKind::other, FailureCause::responseTooLarge, "", 0, false,
       NopayTransportKind::other, ""},
  };
  for (const Case& c : cases) {
    http::TransportError error{.cause = c.cause, .osError = c.osError, .message = c.message};
    const http::HttpException failure(c.kind, nullptr, c.what, std::nullopt, error);
    const NopayTransportException e = NopayHttpClient::classify(failure, c.hasPin);
    EXPECT_EQ(e.kind(), c.expected) << c.what;
    // The detail is empty in every row but the cancelled one, which lets a caller tell a request
    // given up on purpose from other failures of kind other.
    EXPECT_EQ(e.detail(), c.detail) << c.what;
  }
  EXPECT_EQ(NopayTransportException(NopayTransportKind::other, "cancel").toString(),
            "NopayTransportException(other cancel)");
}

// A pin of exactly 32 bytes becomes the option in one canonical spelling. Any other pin still
// yields a complete option, so a bad pin leads to a refused connection and not to an unchecked
// one.
TEST(NopayPinnedKeyOptionTest, PinsBecomeTheFormTheConnectionChecks) {
  const std::string full = "sha256//AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
  const std::string unmatchable = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
  struct Case {
    const char* pin;
    std::string expected;
  };
  // A 32-byte digest takes 43 base64 characters and one "=". The padding may be missing and white
  // space around the pin is dropped, but 31 bytes, which end in "==", are too short to be a
  // digest.
  const Case cases[] = {
      {"AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=", full},
      {"AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA", full},   // without its "="
      {"  AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=\n", full},
      {"AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHw==", unmatchable},  // 31 bytes
      {"not base64 at all!", unmatchable},
      {"", unmatchable},
  };
  for (const Case& c : cases) EXPECT_EQ(NopayHttpClient::pinnedKeyOption(c.pin), c.expected) << c.pin;
}

}  // namespace
}  // namespace korvel::app
