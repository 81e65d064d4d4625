#include "app/features/nopay/doors/dns/nopay_door_txt_resolver.h"

#include <gtest/gtest.h>

#include "app/features/nopay/doors/tests/door_world.h"
#include "lib/json/reader.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

json::Json j(const char* text) { return json::parse(text).value(); }

TEST(NopayDoorTxtResolverTest, ReadsOnlyTxtDataOfASuccessfulAnswer) {
  struct Case {
    const char* name;
    NopayDohReply reply;
    std::optional<std::string> text;
  };
  const char* two = R"({"Status": 0, "Answer": [{"type": 16, "data": " \"a.site.test\" "},
                       {"type": 5, "data": "cname.test"}, {"type": 16, "data": 7}, "x",
                       {"type": 16.0, "data": "b.site.test"}]})";
  const std::vector<Case> cases = {
      {"two TXT strings among others", {200, j(two)}, "\"a.site.test\",b.site.test"},
      {"the body as an undecoded text", {200, json::Json(std::string(two))}, "\"a.site.test\",b.site.test"},
      {"status 204 still a success", {204, j(two)}, "\"a.site.test\",b.site.test"},
      {"status 301", {301, j(two)}, std::nullopt},
      {"status 500", {500, j(two)}, std::nullopt},
      {"DNS status 3", {200, j(R"({"Status": 3, "Answer": [{"type": 16, "data": "a"}]})")}, std::nullopt},
      {"DNS status as text", {200, j(R"({"Status": "0", "Answer": [{"type": 16, "data": "a"}]})")}, std::nullopt},
      {"no answer", {200, j(R"({"Status": 0})")}, std::nullopt},
      {"answer not a list", {200, j(R"({"Status": 0, "Answer": {"type": 16, "data": "a"}})")}, std::nullopt},
      {"no TXT record", {200, j(R"({"Status": 0, "Answer": [{"type": 1, "data": "192.0.2.1"}]})")}, std::nullopt},
      {"body not JSON", {200, json::Json(std::string("<html>"))}, std::nullopt},
      {"body a list", {200, j("[1]")}, std::nullopt},
      {"empty body", {200, json::Json(nullptr)}, std::nullopt},
      {"text over the bound",
       {200, json::Json(std::string(R"({"Status":0,"Answer":[{"type":16,"data":")") +
                        std::string(NopayDoorTxtResolver::kMaxAnswerBytes, 'a') + "\"}]}")},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NopayDoorTxtResolver::parseAnswer(c.reply), c.text);
  }
}

// Answers each resolver's query after its own delay, with its own reply or failure.
class ScriptedDoh final : public NopayDohTransport {
 public:
  struct Script {
    time::Duration after;
    std::optional<NopayDohReply> reply;  // none: the query fails
    bool never = false;
  };
  std::map<std::string, Script> byBase;
  std::vector<NopayDohQuery> asked;

  toolkit::async::Future<NopayDohReply> get(NopayDohQuery query) override {
    asked.push_back(query);
    return answer(byBase.at(query.base)).future();
  }

 private:
  static toolkit::async::Task<NopayDohReply> answer(Script s) {
    toolkit::async::Future<void> waiting = toolkit::async::delay(s.never ? std::chrono::hours(24) : s.after);
    co_await waiting;
    if (!s.reply) throw std::runtime_error("connection refused");
    co_return *s.reply;
  }
};

class NopayDoorTxtLookupTest : public testing::AppLoopTest {
 protected:
  NopayDohReply txt(const char* data) {
    return {200, j((std::string(R"({"Status":0,"Answer":[{"type":16,"data":")") + data + "\"}]}").c_str())};
  }
  std::shared_ptr<ScriptedDoh> doh = std::make_shared<ScriptedDoh>();
  std::vector<NopayDohResolver> resolvers = {{"https://r1.test", "/resolve"},
                                             {"https://r2.test", "/dns-query"},
                                             {"https://192.0.2.1", "/resolve"},
                                             {"https://192.0.2.2", "/dns-query"}};
  toolkit::async::Executor::Scope scope{executor};
};

TEST_F(NopayDoorTxtLookupTest, AsksAllResolversAtOnceAndTakesTheFirstText) {
  doh->byBase = {{"https://r1.test", {100ms, std::nullopt}},
                 {"https://r2.test", {900ms, txt("late.site.test")}},
                 {"https://192.0.2.1", {300ms, {{200, j(R"({"Status": 2})")}}}},
                 {"https://192.0.2.2", {500ms, txt("first.site.test")}}};
  NopayDoorTxtResolver resolver(doh, "_doors.site.test", resolvers);
  auto result = resolver.lookup();
  executor.runUntilIdle();
  ASSERT_EQ(doh->asked.size(), 4u) << "every query is sent before any answer";
  EXPECT_EQ(doh->asked[1].base + doh->asked[1].path, "https://r2.test/dns-query");
  EXPECT_EQ(doh->asked[1].query, (std::map<std::string, std::string>{{"name", "_doors.site.test"}, {"type", "TXT"}}));
  EXPECT_EQ(doh->asked[1].headers.at("Accept"), "application/dns-json");
  EXPECT_EQ(doh->asked[1].timeout, 4s);
  executor.advance(499ms);
  EXPECT_FALSE(result.isReady());
  executor.advance(1ms);
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(result.value(), "first.site.test");
  executor.advance(1s);  // the late answer changes nothing
}

TEST_F(NopayDoorTxtLookupTest, NoneOnceEveryQueryFailedOrHung) {
  doh->byBase = {{"https://r1.test", {100ms, std::nullopt}},
                 {"https://r2.test", {0ms, std::nullopt, true}},
                 {"https://192.0.2.1", {300ms, {{503, json::Json(nullptr)}}}},
                 {"https://192.0.2.2", {200ms, {{200, j(R"({"Status":0,"Answer":[]})")}}}}};
  NopayDoorTxtResolver resolver(doh, "_doors.site.test", resolvers);
  auto result = resolver.lookup();
  executor.advance(3999ms);
  EXPECT_FALSE(result.isReady()) << "one query still within its 4 s";
  executor.advance(1ms);
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(result.value(), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
