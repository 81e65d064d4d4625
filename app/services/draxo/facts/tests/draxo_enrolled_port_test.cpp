// The port an enrollment handed out is the port the next start reports, and every reader of
// a Draxo envelope's payload takes the same payloads (one reader, one limit).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/draxo/backend/draxo_enrolled_ports.h"
#include "app/services/draxo/cache/draxo_cached_profile.h"
#include "app/services/draxo/cache/tests/draxo_test_envelope.h"
#include "app/services/draxo/entry/draxo_entry_candidates.h"
#include "app/services/draxo/envelope/draxo_envelope_check.h"
#include "app/services/draxo/facts/draxo_attempt_facts.h"
#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using std::chrono::seconds;

// One fixed moment, used both to build the payloads and as the last argument of fromEnvelope, so
// the two agree.
const time::WallTime kLater = time::WallTime(std::chrono::hours(500000));

json::Json payloadWithPort(int port) {
  json::Json payload = testing::draxoTestPayload(kLater);
  payload["endpoint"]["port"] = port;
  return payload;
}

class DraxoEnrolledPortTest : public testing::AppLoopTest {
 protected:
  // Enrolled ports and overrides are static and outlive a test. Without this, the 443 and 8022
  // left for "svc-1" by one test would still answer in the next.
  ~DraxoEnrolledPortTest() override {
    DraxoEnrolledPorts::reset();
    MyAPI::_forgetDraxoPorts();
  }
  // Members are destroyed after the destructor's body, so the scope is still in place while the
  // ports are being reset.
  toolkit::async::Executor::Scope scope{executor};
};

TEST_F(DraxoEnrolledPortTest, ThePortAnEnrollmentHandedOutIsThePortTheStartReports) {
  // The override differs from the enrolled port, so each number read below tells which source it
  // came from.
  MyAPI::setDraxoPortOverride("svc-1", "443");
  // What the backend's enrollment answer carries as its "data": the signed envelope.
  const json::Json enrolled = json::Json::parse(testing::draxoTestEnvelope(payloadWithPort(8022)));
  DraxoEnrolledPorts::rememberEnrolled("svc-1", enrolled);

  EXPECT_EQ(DraxoEnrolledPorts::port("svc-1"), 8022);
  EXPECT_EQ(DraxoAttemptFacts::port("", "svc-1"), 8022) << "the enrolled port, not the override";
  EXPECT_EQ(DraxoAttemptFacts::port("", "svc-2"), 0) << "another service enrolled nothing";

  // 299 seconds is still inside the lifetime; one second more makes exactly 300, which is already
  // too old, and the override takes over.
  executor.advance(seconds(299));
  EXPECT_EQ(DraxoAttemptFacts::port("", "svc-1"), 8022);
  executor.advance(seconds(1));
  EXPECT_EQ(DraxoAttemptFacts::port("", "svc-1"), 443) << "the enrolled port is 300 s old";
}

TEST_F(DraxoEnrolledPortTest, AnEnrollmentWithoutAPortLeavesTheLastOne) {
  DraxoEnrolledPorts::rememberEnrolled("svc-1", json::Json::parse(testing::draxoTestEnvelope(payloadWithPort(8022))));
  // Three answers without a usable port: an empty object, a bare text, and an envelope whose port
  // 0 is below the valid range. Nothing is reset between the rounds, so 8022 has to survive all
  // three in a row.
  for (const json::Json& data : {json::Json::object(), json::Json("text"),
                                 json::Json::parse(testing::draxoTestEnvelope(payloadWithPort(0)))}) {
    DraxoEnrolledPorts::rememberEnrolled("svc-1", data);
    EXPECT_EQ(DraxoAttemptFacts::port("", "svc-1"), 8022) << data.dump();
  }
}

// A payload padded to `bytes` bytes of JSON.
json::Json paddedPayload(std::size_t bytes) {
  // The empty "pad" is measured first so that its key and quotes are counted. Each 'x' then adds
  // one byte, as it needs no escaping: with a base of 300, asking for 400 adds 100 of them.
  // `bytes` must not be below the base, or the unsigned subtraction wraps round.
  json::Json payload = payloadWithPort(2222);
  payload["pad"] = "";
  const std::size_t base = payload.dump().size();
  payload["pad"] = std::string(bytes - base, 'x');
  return payload;
}

TEST_F(DraxoEnrolledPortTest, EveryReaderTakesThePayloadsUpToTheOneLimit) {
  struct Case {
    const char* name;
    std::size_t bytes;
    bool read;
  };
  // The two middle cases sit on either side of the limit, so a reader that is off by one byte
  // fails one of them.
  const std::vector<Case> cases = {
      {"a small payload", 400, true},
      {"the largest payload", kMaxDraxoPayloadBytes, true},
      {"one byte more", kMaxDraxoPayloadBytes + 1, false},
      {"far more", 3 * kMaxDraxoPayloadBytes / 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const json::Json payload = paddedPayload(c.bytes);
    // Stops the test if the padding missed its size, since the cases at the limit would then prove
    // nothing.
    ASSERT_EQ(payload.dump().size(), c.bytes);
    const std::string envelope = testing::draxoTestEnvelope(payload);
    // An answer without a port keeps the last one, so without this reset the port of the previous
    // case would make an oversized payload look as if it had been read.
    DraxoEnrolledPorts::reset();
    DraxoEnrolledPorts::rememberEnrolled("svc-1", json::Json::parse(envelope));

    EXPECT_EQ(DraxoEnrolledPorts::port("svc-1").has_value(), c.read) << "the enrolled ports";
    EXPECT_EQ(DraxoAttemptFacts::endpointPort(envelope).has_value(), c.read) << "the attempt facts";
    EXPECT_EQ(DraxoEntryCandidates::endpointOf(envelope).has_value(), c.read) << "the entry candidates";
    EXPECT_EQ(DraxoCachedProfile::fromEnvelope(envelope, "o", "svc-1", std::nullopt, kLater).has_value(), c.read)
        << "the profile cache";
  }
}

}  // namespace
}  // namespace korvel::app
