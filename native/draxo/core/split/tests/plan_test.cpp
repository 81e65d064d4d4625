#include "native/draxo/core/split/plan.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/json/writer.h"

namespace korvel::core::split {
namespace {

std::string compact(const json::Json& value) { return *json::writeCompact(value, json::Utf8Policy::RefuseInvalid); }

TEST(PlanTest, DecodesTheRoutingText) {
  const auto plan = DecodePlan(
      R"({"revision":7,"entry_service_id":"svc-1","extra":{"ignored":[1]},)"
      R"("rules":[{"domains":["*.example.com"],"destination":"direct"},)"
      R"({"networks":["10.0.0.0/8","2001:db8::/32"],"destination":"exit-2"}],"others":"exit-1"})");
  ASSERT_TRUE(plan) << plan.error().message();
  Plan want{.Revision = 7,
            .EntryServiceID = "svc-1",
            .Rules = {{.Domains = {"*.example.com"}, .Destination = "direct"},
                      {.Networks = {"10.0.0.0/8", "2001:db8::/32"}, .Destination = "exit-2"}},
            .Others = "exit-1"};
  EXPECT_EQ(*plan, want);
}

TEST(PlanTest, WritesEveryPlanMemberAndLeavesOutEmptyRuleLists) {
  const Plan plan{.Revision = 3, .EntryServiceID = "e", .Rules = {{.Domains = {"a.b"}, .Destination = "block"}}};
  EXPECT_EQ(compact(plan.toJson()),
            R"({"revision":3,"entry_service_id":"e","rules":[{"domains":["a.b"],"destination":"block"}],"others":""})");
  EXPECT_EQ(compact(Plan{}.toJson()), R"({"revision":0,"entry_service_id":"","rules":[],"others":""})");
  const auto back = Plan::fromJson(plan.toJson());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, plan);
}

TEST(PlanTest, AbsentAndNullMembersKeepTheirZeroValue) {
  for (const char* text : {"{}", "null", R"({"revision":null,"rules":null,"others":null})",
                           R"({"rules":[null]})"}) {
    const auto plan = DecodePlan(text);
    ASSERT_TRUE(plan) << text << ": " << plan.error().message();
    EXPECT_EQ(plan->Revision, 0) << text;
    EXPECT_TRUE(plan->Others.empty()) << text;
  }
  const auto oneRule = DecodePlan(R"({"rules":[{"domains":null,"destination":"direct"}]})");
  ASSERT_TRUE(oneRule);
  ASSERT_EQ(oneRule->Rules.size(), 1u);
  EXPECT_TRUE(oneRule->Rules[0].Domains.empty());
}

TEST(PlanTest, RefusesTextsThatAreNoPlan) {
  struct Case {
    std::string text;
    std::string inMessage;
  };
  const Case cases[] = {
      {"", "split plan:"},
      {R"({"revision":1)", "split plan:"},
      {R"({"revision":1} x)", "split plan:"},
      {"\xff", "split plan:"},
      {"[]", "not an object"},
      {R"({"revision":1.5})", "\"revision\" is not a 64-bit integer"},
      {R"({"revision":"7"})", "\"revision\" is not a 64-bit integer"},
      {R"({"revision":9223372036854775808})", "\"revision\" is out of the 64-bit range"},
      {R"({"revision":99999999999999999999})", "\"revision\" is not a 64-bit integer"},
      {R"({"entry_service_id":5})", "\"entry_service_id\" is not a text"},
      {R"({"rules":{}})", "\"rules\" is not a list"},
      {R"({"rules":[{},"x"]})", "\"rules[1]\" is not an object"},
      {R"({"rules":[{"networks":"10.0.0.0/8"}]})", "\"rules[0].networks\" is not a list"},
      {R"({"rules":[{"domains":[1]}]})", "\"rules[0].domains\" holds an element"},
      {R"({"rules":[{"destination":true}]})", "\"rules[0].destination\" is not a text"},
      {R"({"others":[]})", "\"others\" is not a text"},
  };
  for (const Case& c : cases) {
    const auto plan = DecodePlan(c.text);
    ASSERT_FALSE(plan) << c.text;
    EXPECT_TRUE(runtime::is(plan.error(), runtime::ErrorKind::invalidArgument)) << c.text;
    EXPECT_NE(plan.error().message().find(c.inMessage), std::string::npos) << c.text << ": " << plan.error().message();
  }
  EXPECT_EQ(DecodePlan(R"({"revision":-3})")->Revision, -3);
  EXPECT_EQ(DecodePlan(R"({"revision":9223372036854775807})")->Revision, 9223372036854775807);
}

TEST(PlanTest, RefusesATextBeyondTheBoundBeforeReadingIt) {
  // Valid JSON padded with white space to one byte past the bound.
  std::string text = R"({"revision":1})";
  text.resize(kMaxPlanTextBytes, ' ');
  ASSERT_TRUE(DecodePlan(text));
  text.push_back(' ');
  const auto plan = DecodePlan(text);
  ASSERT_FALSE(plan);
  EXPECT_NE(plan.error().message().find("longer than 8388608 bytes"), std::string::npos);
}

}  // namespace
}  // namespace korvel::core::split
