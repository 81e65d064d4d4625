#include "native/draxo/notice/block_notice.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "lib/json/reader.h"
#include "native/draxo/notice/notice_reply.h"
#include "native/draxo/notice/notice_request.h"
#include "native/draxo/notice/tests/notice_fixtures.h"

namespace korvel::core::notice {
namespace {

using namespace testing;

const std::string kUnsupported(kUnsupportedNoticeReply);
const std::string kAccepted(kAcceptedNoticeReply);

std::string expectedSnapshot(std::uint64_t nativeGeneration = 1) {
  return R"({"applied_payload_sha256":")" + kPayloadHash + R"(","auth_binding":")" + kAuth +
         R"(","command_nonce":")" + kNonce +
         R"(","events":[{"host":"ads.example","at":"2026-01-01T00:00:00Z"}],"generation":"gen-7",)"
         R"("history_generation":"gen-7","native_generation":)" +
         std::to_string(nativeGeneration) + R"(,"native_notice_producer":false,"owner_epoch":")" + kOwner +
         R"(","owner_start_history_generation":"gen-7","owner_start_profile_scope":"scope-1",)"
         R"("payload_sha256":")" + kPayloadHash +
         R"(","profile_scope":"scope-1","schema_version":1,"service_id":"42","supported":true})";
}

class NoticeRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    running.run(kId);
    notice = state.prepare(kId, op, configText());
    state.publish(notice);
    ASSERT_NE(state.bind(notice, envelopeFor(kPayloadText)), nullptr);
  }

  std::string ask(const std::string& request, const std::string& id = kId) {
    return state.request(id, request, running.use());
  }
  std::string ask(const json::Json& request) { return ask(compact(request)); }

  json::Json configure(const std::function<void(json::Json&)>& change) {
    json::Json configuration = configJson();
    change(configuration);
    json::Json request = requestJson(kConfigureMethod);
    request["configuration"] = configuration;
    return request;
  }

  BlockNoticeState state;
  RunningOperations running;
  std::shared_ptr<LiveHistory> op = std::make_shared<LiveHistory>();
  std::shared_ptr<OwnedBlockNotice> notice;
};

TEST_F(NoticeRequestTest, SnapshotReplyCarriesTheHistoryAndTheNotice) {
  EXPECT_EQ(ask(requestText(kSnapshotMethod)), expectedSnapshot());
  EXPECT_EQ(op->lastTicket, kNonce);
  EXPECT_EQ(op->lastPayload, kPayloadHash);
}

TEST_F(NoticeRequestTest, UnknownRequestMembersAreIgnored) {
  json::Json request = requestJson(kSnapshotMethod);
  request["trace"] = json::Json::parse(R"({"deep":[1,2,3]})");
  EXPECT_EQ(ask(request), expectedSnapshot());
}

TEST_F(NoticeRequestTest, RequestsOfEightKilobytesAreRead) {
  const std::string request = requestText(kSnapshotMethod);
  const std::string atLimit = request + std::string(kMaxNoticeRequestBytes - request.size(), ' ');
  EXPECT_EQ(ask(atLimit), expectedSnapshot());
  EXPECT_EQ(ask(atLimit + " "), kUnsupported);
}

TEST_F(NoticeRequestTest, OperationIdMustBeValid) {
  for (const std::string& id : {std::string(), std::string("0123456789ABCDEF0123456789ABCDEF"),
                                kId.substr(1), kId + "0"}) {
    running.run(id);
    EXPECT_EQ(ask(requestText(kSnapshotMethod), id), kUnsupported) << id;
  }
  EXPECT_EQ(op->snapshots, 0);
}

struct Refusal {
  const char* name;
  std::function<std::string()> request;
};

class NoticeRequestRefusal : public NoticeRequestTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(NoticeRequestRefusal, AnswersTheUnsupportedReply) {
  EXPECT_EQ(ask(GetParam().request()), kUnsupported);
  // A later well-formed request is still answered.
  EXPECT_EQ(ask(requestText(kSnapshotMethod)), expectedSnapshot());
}

std::function<std::string()> changed(std::function<void(json::Json&)> change) {
  return [change] {
    json::Json request = requestJson(kSnapshotMethod);
    change(request);
    return compact(request);
  };
}

INSTANTIATE_TEST_SUITE_P(
    Requests, NoticeRequestRefusal,
    ::testing::Values(
        Refusal{"Empty", [] { return std::string(); }},
        Refusal{"NotJson", [] { return std::string("block_notice_snapshot"); }},
        Refusal{"Array", [] { return std::string("[]"); }},
        Refusal{"TrailingText", [] { return requestText(kSnapshotMethod) + "x"; }},
        Refusal{"DuplicateMember", [] {
                  const std::string text = requestText(kSnapshotMethod);
                  return text.substr(0, text.size() - 1) + R"(,"draxo_request":"block_notice_retire"})";
                }},
        Refusal{"UnknownMethod", changed([](json::Json& r) { r["draxo_request"] = "block_notice_delete"; })},
        Refusal{"NoMethod", changed([](json::Json& r) { r.erase("draxo_request"); })},
        Refusal{"MethodNotText", changed([](json::Json& r) { r["draxo_request"] = 1; })},
        Refusal{"OtherOwner", changed([](json::Json& r) { r["owner_epoch"] = std::string(64, 'd'); })},
        Refusal{"OtherNonce", changed([](json::Json& r) { r["command_nonce"] = std::string(32, 'd'); })},
        Refusal{"OtherBinding", changed([](json::Json& r) { r["auth_binding"] = std::string(64, 'd'); })},
        Refusal{"UpperCaseOwner", changed([](json::Json& r) { r["owner_epoch"] = std::string(64, 'A'); })},
        Refusal{"ShortNonce", changed([](json::Json& r) { r["command_nonce"] = kNonce.substr(1); })},
        Refusal{"NoBinding", changed([](json::Json& r) { r.erase("auth_binding"); })},
        Refusal{"BindingNotText", changed([](json::Json& r) { r["auth_binding"] = nullptr; })},
        Refusal{"SwappedSelectors", changed([](json::Json& r) {
                  r["owner_epoch"] = kAuth;
                  r["auth_binding"] = kOwner;
                })}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(NoticeRequestTest, OperationThatIsNotRunningAnswersUnsupported) {
  running.stop(kId);
  EXPECT_EQ(ask(requestText(kSnapshotMethod)), kUnsupported);
  EXPECT_EQ(op->snapshots, 0);
  EXPECT_EQ(state.request(kId, requestText(kSnapshotMethod), OwnedUse()), kUnsupported);
}

TEST_F(NoticeRequestTest, RequestForAnotherOperationAnswersUnsupported) {
  running.run(kOtherId);
  EXPECT_EQ(ask(requestText(kSnapshotMethod), kOtherId), kUnsupported);
}

TEST_F(NoticeRequestTest, OperationStoppedDuringTheRequestAnswersUnsupported) {
  OwnedUse stoppedMeanwhile = [](std::string_view, const std::function<void()>& action) {
    action();
    return false;
  };
  EXPECT_EQ(state.request(kId, requestText(kSnapshotMethod), stoppedMeanwhile), kUnsupported);
}

TEST_F(NoticeRequestTest, HistoryThatIsNotSupportedAnswersUnsupported) {
  op->alive = false;
  EXPECT_EQ(ask(requestText(kSnapshotMethod)), kUnsupported);
}

TEST_F(NoticeRequestTest, MalformedHistoryAnswersUnsupported) {
  for (const char* answer :
       {" ", "[]", "not json",
        "{\"supported\":true,\"profile_scope\":\"s\",\"generation\":\"g\",\"events\":[\"\\ud800\"]}", R"({"supported":"true","profile_scope":"s","generation":"g","events":[]})",
        R"({"supported":1,"profile_scope":"s","generation":"g","events":[]})",
        R"({"supported":true,"profile_scope":7,"generation":"g","events":[]})",
        R"({"supported":true,"profile_scope":"s","generation":7,"events":[]})",
        R"({"supported":true,"generation":"g","events":[]})",
        R"({"supported":true,"profile_scope":"s","events":[]})",
        R"({"supported":true,"supported":true,"profile_scope":"s","generation":"g","events":[]})"}) {
    op->answer = answer;
    EXPECT_EQ(ask(requestText(kSnapshotMethod)), kUnsupported) << answer;
  }
}

TEST_F(NoticeRequestTest, FirstRequestFixesTheProfileScope) {
  EXPECT_EQ(ask(requestText(kSnapshotMethod)), expectedSnapshot());
  op->generation = "gen-9";  // a new history generation keeps the notice
  auto second = json::parseStrict(ask(requestText(kSnapshotMethod)));
  ASSERT_TRUE(second);
  EXPECT_EQ((*second)["owner_start_profile_scope"], "scope-1");
  EXPECT_EQ((*second)["owner_start_history_generation"], "gen-7");
  EXPECT_EQ((*second)["generation"], "gen-9");
  EXPECT_EQ((*second)["history_generation"], "gen-9");

  op->scope = "scope-2";
  for (auto method : {kSnapshotMethod, kConfigureMethod, kRetireMethod}) {
    EXPECT_EQ(ask(requestText(method)), kUnsupported) << method;
  }
  op->scope = "scope-1";
  EXPECT_EQ(ask(requestText(kRetireMethod)), kAccepted);  // the retire above did nothing
}

TEST_F(NoticeRequestTest, RefusedRequestFixesNoScope) {
  op->alive = false;
  EXPECT_EQ(ask(requestText(kSnapshotMethod)), kUnsupported);
  op->alive = true;
  op->scope = "scope-3";
  auto reply = json::parseStrict(ask(requestText(kSnapshotMethod)));
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["owner_start_profile_scope"], "scope-3");
}

TEST_F(NoticeRequestTest, ConfigureReplacesTheTextsOfTheSameOwner) {
  EXPECT_EQ(ask(configure([](json::Json& c) {
              c["title"] = "New title";
              c["body"] = "New body";
              c["action_title"] = "Open";
              c["enabled"] = false;
              c["permission"] = "denied";
            })),
            kAccepted);
  EXPECT_EQ(ask(requestText(kSnapshotMethod)), expectedSnapshot());
}

TEST_F(NoticeRequestTest, ConfigureRefusesAnotherOwnerAndKeepsTheConfiguration) {
  EXPECT_EQ(ask(configure([](json::Json& c) { c["service_id"] = "43"; })), kUnsupported);
  EXPECT_EQ(ask(configure([](json::Json& c) { c["payload_sha256"] = kRenewedPayloadHash; })), kUnsupported);
  EXPECT_EQ(ask(configure([](json::Json& c) { c["owner_epoch"] = std::string(64, 'e'); })), kUnsupported);
  auto reply = json::parseStrict(ask(requestText(kSnapshotMethod)));
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["service_id"], "42");
  EXPECT_EQ((*reply)["payload_sha256"], kPayloadHash);
}

TEST_F(NoticeRequestTest, ConfigureRefusesAnInvalidConfiguration) {
  EXPECT_EQ(ask(configure([](json::Json& c) { c["title"] = std::string(161, 't'); })), kUnsupported);
  EXPECT_EQ(ask(configure([](json::Json& c) { c["enabled"] = nullptr; })), kUnsupported);
  EXPECT_EQ(ask(configure([](json::Json& c) { c["extra"] = 1; })), kUnsupported);
  EXPECT_EQ(ask(requestText(kConfigureMethod)), kUnsupported);  // no configuration
  json::Json asText = requestJson(kConfigureMethod);
  asText["configuration"] = configText();
  EXPECT_EQ(ask(asText), kUnsupported);
  EXPECT_EQ(ask(configure([](json::Json&) {})), kAccepted);
}

TEST_F(NoticeRequestTest, RetireEndsTheNoticeForEveryLaterRequest) {
  EXPECT_EQ(ask(requestText(kRetireMethod)), kAccepted);
  for (auto method : {kSnapshotMethod, kConfigureMethod, kRetireMethod}) {
    EXPECT_EQ(ask(requestText(method)), kUnsupported) << method;
  }
  state.publish(notice);
  EXPECT_EQ(ask(requestText(kSnapshotMethod)), kUnsupported);
}

TEST_F(NoticeRequestTest, UnboundNoticeAsksWithTheConfiguredPayload) {
  running.run(kOtherId);
  auto otherOp = std::make_shared<LiveHistory>();
  auto unbound = state.prepare(kOtherId, otherOp, configText());
  state.publish(unbound);
  auto reply = json::parseStrict(ask(requestText(kSnapshotMethod), kOtherId));
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["applied_payload_sha256"], kPayloadHash);
  EXPECT_EQ((*reply)["native_generation"], 2);
  EXPECT_EQ(otherOp->lastPayload, kPayloadHash);
}

}  // namespace
}  // namespace korvel::core::notice
