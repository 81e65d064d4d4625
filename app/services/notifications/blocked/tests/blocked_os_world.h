#pragma once

// The world of the blocked-notice tests: a signed-in account, the fake runner's Draxo
// channel, a notification centre in memory, a backend that has nothing for the account's
// calls, all on virtual time; and the native side's snapshots as a valid one for a start,
// with any member changed.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/notifications/blocked/blocked_os_notifications.h"
#include "app/services/notifications/blocked/custody/blocked_os_ledger.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/test_sign_in.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/hex.h"
#include "lib/crypto/sha256.h"
#include "lib/crypto/uuid.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "platform/plugins/local_notifications/sim_local_notifications.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "testing/fakes/channels/fake_runner.h"

namespace korvel::app::testing {

inline const std::string kOwner = "1001";
inline const std::string kService = "4242";
inline const std::string kProfileScope(64, 'a');
inline const std::string kHistoryGeneration(32, 'b');
inline const std::string kAppliedDigest(64, 'c');

inline std::string envelopeOf(const std::string& payloadJson) {
  return R"({"payload":")" + crypto::base64Encode(crypto::asBytes(payloadJson)) + R"(","signature":"x"})";
}
inline const std::string kEnvelope = envelopeOf(R"({"device_id":"0123456789abcdef0123456789abcdef"})");

inline std::string textOf(const json::Json& value) {
  return json::writeCompact(value, json::Utf8Policy::ReplaceInvalid).value();
}

// An event of the native history.
inline json::Json blockedEvent(std::int64_t seq, const std::string& host, const std::string& rule,
                               const std::string& source = "") {
  json::Json event = {{"seq", seq}, {"at", "2026-12-28T10:00:05+01:00"}, {"host", host}, {"rule", rule}};
  if (!source.empty()) event["source"] = source;
  return event;
}

class BlockedOsTest : public AppLoopTest {
 protected:
  BlockedOsTest() {
    MyAPI::reset();
    // What the account's analytics send goes to a scripted backend on virtual time that has
    // nothing for them.
    ApiEndpoint::setContext(fakeEndpointContext(executor, api));
    api->setHandler([](const toolkit::http::FakeRequest& r) {
      if (r.url.ends_with("/health")) return toolkit::http::FakeReply::json(200, {{"status", "success"}});
      return toolkit::http::FakeReply::json(503, json::Json::object());
    });
    signInForTest(kOwner);
    LocalNotifier::reset();
    LocalNotifier::configure(centre);
    BlockedOsLedger::reset();
    BlockedOsNotifications::reset();
    // The explanation on a site of its own: a link on the product's site would first wait for
    // the site's address to be probed.
    BlockedOsNotifications::configure(
        {.messenger = &runner.appMessenger(), .clock = &clock, .site = "https://blocked-help.example"});
    // An initialised centre grants the permission.
    await(LocalNotifier::init([](std::string, std::optional<int>) {},
                              [] { return toolkit::async::makeReadyFuture(true); }));
  }
  ~BlockedOsTest() override {
    BlockedOsNotifications::reset();
    executor.runUntilIdle();
    BlockedOsNotifications::configure({});
    LocalNotifier::reset();
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  BlockedOsStartPtr prepare(const std::string& envelope = kEnvelope, const std::string& service = kService) {
    return BlockedOsNotifications::prepare(captureAccountRequestScope(MyApiAccountClient::instance()),
                                           [this] { return starterCurrent; }, envelope, service);
  }

  // A snapshot the native side would answer for this start.
 public:
  static json::Json snapshotFor(const BlockedOsStart& start, json::Json events = json::Json::array()) {
    return {{"schema_version", 1},
            {"supported", true},
            {"owner_epoch", start.owner->ownerEpoch()},
            {"command_nonce", start.owner->commandNonce()},
            {"payload_sha256", start.owner->payloadSha256()},
            {"applied_payload_sha256", kAppliedDigest},
            {"auth_binding", start.authBinding},
            {"service_id", start.owner->serviceId()},
            {"native_generation", 7},
            {"native_notice_producer", false},
            {"profile_scope", kProfileScope},
            {"generation", kHistoryGeneration},
            {"events", std::move(events)},
            {"history_generation", kHistoryGeneration},
            {"owner_start_profile_scope", kProfileScope},
            {"owner_start_history_generation", kHistoryGeneration}};
  }

 protected:
  // Every "blockNotice" request from now on answers `reply` (configure: accepted).
  void answerSnapshots(const json::Json& snapshot) {
    runner.draxo.setDefault("blockNotice", korvel::testing::fakes::Reply::value(textOf(snapshot)));
  }

  // A start made ready against a native side that answers `snapshot`, configure included.
  BlockedOsStartPtr readyStart(std::function<json::Json(const BlockedOsStart&)> snapshot = {}) {
    BlockedOsStartPtr start = prepare();
    EXPECT_TRUE(start);
    if (!start) return start;
    start->markHandedToRunner();
    json::Json answer = snapshot ? snapshot(*start) : snapshotFor(*start);
    answer["accepted"] = true;  // the same text serves the configure request
    answerSnapshots(answer);
    await(BlockedOsNotifications::didReady(start));
    return start;
  }

  std::vector<std::string> requestsSent() {
    std::vector<std::string> kinds;
    for (const auto& call : runner.draxo.calls("blockNotice")) {
      const auto* map = call.arguments.getIf<toolkit::channels::EncodableMap>();
      const auto* kind = map ? map->find("draxo_request") : nullptr;
      kinds.push_back(kind && kind->getIf<std::string>() ? *kind->getIf<std::string>() : "?");
    }
    return kinds;
  }

  bool starterCurrent = true;
  korvel::testing::fakes::FakeRunner runner{executor};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> api = toolkit::http::FakeHttpAdapter::create(executor);
  std::shared_ptr<plugins::SimLocalNotifications> centre = std::make_shared<plugins::SimLocalNotifications>(executor);
};

}  // namespace korvel::app::testing
