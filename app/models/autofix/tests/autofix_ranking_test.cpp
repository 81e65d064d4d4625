// Ranking a check's solutions: route-preserving splits go first when the backend's best
// answer would move the service, existing routes before trials before purchases, and every
// solution keeps the position the app sends back as its choice.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/autofix/autofix_state.h"

namespace korvel::app {
namespace {

// A solution as the backend writes one: its kind, and optionally its reason and the
// recommended flag.
json::Json solution(const char* kind, const char* reason = "", bool recommended = false) {
  json::Json s{{"kind", kind}};
  if (*reason != '\0') s["reason"] = reason;
  if (recommended) s["recommended"] = true;
  return s;
}

// The order of a state's solutions, main first, as (kind, position).
std::vector<std::pair<std::string, int>> order(const AutofixState& state) {
  std::vector<std::pair<std::string, int>> out;
  if (state.solution) out.emplace_back(state.solution->kind.wire(), state.solution->position);
  for (const AutofixSolution& s : state.alternatives) out.emplace_back(s.kind.wire(), s.position);
  return out;
}

TEST(AutofixRankingTest, TheBackendsOrderAsRead) {
  struct Case {
    const char* name;
    json::Json main;  // null: no main solution
    std::vector<json::Json> alternatives;
    std::vector<std::pair<std::string, int>> expected;
  };
  const std::vector<Case> cases{
      {"a location move yields to splits, existing before purchases",
       solution("change_location"),
       {solution("protocol"), solution("split_buy"), solution("split_existing")},
       {{"split_existing", 3}, {"split_buy", 2}, {"change_location", 0}, {"protocol", 1}}},
      {"equal split ranks keep their order; trials sit between",
       solution("change_ip"),
       {solution("split_buy"), solution("split_trial"), solution("protocol"), solution("split_buy")},
       {{"split_trial", 2}, {"split_buy", 1}, {"split_buy", 4}, {"change_ip", 0}, {"protocol", 3}}},
      {"a redeploy yields too", solution("redeploy"), {solution("split_trial")},
       {{"split_trial", 1}, {"redeploy", 0}}},
      {"a protocol change keeps the backend's order", solution("protocol"),
       {solution("split_existing"), solution("change_ip")},
       {{"protocol", 0}, {"split_existing", 1}, {"change_ip", 2}}},
      {"a device fix keeps the backend's order", solution("device"), {solution("split_existing")},
       {{"device", 0}, {"split_existing", 1}}},
      {"no main solution lets splits lead", nullptr, {solution("protocol"), solution("split_trial")},
       {{"split_trial", 2}, {"protocol", 1}}},
      {"a main solution of kind none counts as none", solution("none"), {solution("change_ip"), solution("split_buy")},
       {{"split_buy", 2}, {"change_ip", 1}}},
      {"without splits nothing moves", solution("change_ip"), {solution("protocol"), solution("redeploy")},
       {{"change_ip", 0}, {"protocol", 1}, {"redeploy", 2}}},
      {"filtered Draxo with a recommended split keeps the backend's order",
       solution("change_ip", "draxo_filtered"),
       {solution("protocol"), solution("split_buy", "", true)},
       {{"change_ip", 0}, {"protocol", 1}, {"split_buy", 2}}},
      {"filtered Draxo without a recommended split lets splits lead",
       solution("change_ip", "draxo_filtered"),
       {solution("protocol"), solution("split_buy")},
       {{"split_buy", 2}, {"change_ip", 0}, {"protocol", 1}}},
      {"a recommended non-split does not hold a filtered answer",
       solution("change_location", "draxo_filtered"),
       {solution("protocol", "", true), solution("split_existing")},
       {{"split_existing", 2}, {"change_location", 0}, {"protocol", 1}}},
  };
  for (const Case& c : cases) {
    json::Json value{{"fix_id", "f"}, {"status", "ready"}, {"alternatives", json::Json::array()}};
    if (!c.main.is_null()) value["solution"] = c.main;
    for (const json::Json& a : c.alternatives) value["alternatives"].push_back(a);
    const std::optional<AutofixState> state = AutofixState::fromJson(value);
    ASSERT_TRUE(state) << c.name;
    EXPECT_EQ(order(*state), c.expected) << c.name;
  }
}

TEST(AutofixRankingTest, ASynthesizedSplitJoinsOnlyWhenTheBackendOfferedNone) {
  const AutofixSolution synthesized{.kind = AutofixKind::splitExisting, .position = AutofixSolution::kSynthesizedPosition};
  struct Case {
    const char* name;
    json::Json main;
    std::vector<json::Json> alternatives;
    std::vector<std::pair<std::string, int>> expected;
  };
  const std::vector<Case> cases{
      {"it leads before an address move", solution("change_ip"), {solution("protocol")},
       {{"split_existing", -1}, {"change_ip", 0}, {"protocol", 1}}},
      {"it stays last behind a protocol change", solution("protocol"), {},
       {{"protocol", 0}, {"split_existing", -1}}},
      {"the backend's own split wins over it", solution("change_ip"), {solution("split_buy")},
       {{"split_buy", 1}, {"change_ip", 0}}},
      {"it lifts the hold of a filtered answer", solution("change_ip", "draxo_filtered"),
       {solution("protocol"), solution("split_trial", "", true)},
       {{"split_trial", 2}, {"change_ip", 0}, {"protocol", 1}}},
      {"it is the one solution of an empty check", nullptr, {}, {{"split_existing", -1}}},
  };
  for (const Case& c : cases) {
    json::Json value{{"fix_id", "f"}, {"status", "no_solution"}, {"alternatives", json::Json::array()}};
    if (!c.main.is_null()) value["solution"] = c.main;
    for (const json::Json& a : c.alternatives) value["alternatives"].push_back(a);
    const std::optional<AutofixState> read = AutofixState::fromJson(value);
    ASSERT_TRUE(read) << c.name;
    const AutofixState ranked = read->prioritizeRoutePreservingSolutions(synthesized);
    EXPECT_EQ(order(ranked), c.expected) << c.name;
    EXPECT_EQ(ranked.status, AutofixStatus::ready) << c.name;
    EXPECT_EQ(ranked.fixId, "f") << c.name;
  }
}

TEST(AutofixRankingTest, AStateWithoutUsableSolutionsIsKept) {
  const std::optional<AutofixState> state = AutofixState::fromJson(json::Json::parse(R"({"fix_id":"f",
      "service_id":"s","status":"no_solution","solution":{"kind":"bogus"},"alternatives":[{"kind":"none"}],
      "steps":[{"key":"node","state":"fail"}],"escalated":true,"reason":"all_ok","error":"x"})"));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->status, AutofixStatus::noSolution);
  ASSERT_TRUE(state->solution) << "the unusable main solution stays as read";
  EXPECT_EQ(state->solution->kind, AutofixKind::none);
  EXPECT_TRUE(state->alternatives.empty());
  EXPECT_EQ(state->prioritizeRoutePreservingSolutions(), *state);

  // Ranking keeps everything but the solutions and a noSolution status.
  const std::optional<AutofixState> carrying = AutofixState::fromJson(json::Json::parse(R"({"fix_id":"f",
      "service_id":"s","status":"no_solution","alternatives":[{"kind":"protocol"}],
      "steps":[{"key":"node","state":"fail"}],"escalated":true,"reason":"node_settling","error":"x"})"));
  ASSERT_TRUE(carrying);
  EXPECT_EQ(carrying->status, AutofixStatus::ready);
  EXPECT_EQ(carrying->serviceId, "s");
  EXPECT_EQ(carrying->steps.size(), 1u);
  EXPECT_TRUE(carrying->escalated);
  EXPECT_TRUE(carrying->nodeSettling);
  EXPECT_EQ(carrying->error, std::optional<std::string>("x"));
  const AutofixState failed = [&] {
    AutofixState s = *carrying;
    s.status = AutofixStatus::failed;
    return s.prioritizeRoutePreservingSolutions();
  }();
  EXPECT_EQ(failed.status, AutofixStatus::failed) << "only noSolution becomes ready";
}

}  // namespace
}  // namespace korvel::app
