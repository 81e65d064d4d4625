// The pick's records as the start answer sends them: candidates and their exits (lenient
// members, required ones, rank order), the budgets with their defaults, the plan's order, and
// the text form of a failed pick.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/models/json/nopay_format_exception.h"
#include "app/features/nopay/models/replies/nopay_start.h"
#include "app/features/nopay/pick/budgets/nopay_pick_budgets.h"
#include "app/features/nopay/pick/candidates/candidate.h"
#include "app/features/nopay/pick/candidates/entry_candidate.h"
#include "app/features/nopay/pick/picker/nopay_pick_result.h"
#include "app/features/nopay/pick/plan/nopay_pick_plan.h"

namespace korvel::app {
namespace {

using json::Json;
using namespace std::chrono_literals;

TEST(PickCandidateTest, MembersDefaultsAndLenientKinds) {
  struct Case {
    const char* what;
    Json item;
    int port;
    std::string label;
    std::optional<std::int64_t> rtt;
    std::optional<bool> ruOpen;
    std::optional<std::string> probeUrl;
  };
  const std::vector<Case> cases = {
      {"only the required members", Json{{"cid", "c1"}, {"host", "198.18.0.1"}}, 22, "", std::nullopt, std::nullopt,
       std::nullopt},
      {"a fractional port is cut", Json{{"cid", "c1"}, {"host", "h"}, {"port", 2500.7}}, 2500, "", std::nullopt,
       std::nullopt, std::nullopt},
      {"members of the wrong kind count as absent",
       Json{{"cid", "c1"}, {"host", "h"}, {"port", "2222"}, {"label", 7}, {"rtt_hint_ms", "40"}, {"ru_open", 1},
            {"probe_url", false}},
       22, "", std::nullopt, std::nullopt, std::nullopt},
      {"everything given",
       Json{{"cid", "c1"}, {"host", "h"}, {"port", 443}, {"label", "Frankfurt 1"}, {"rtt_hint_ms", 41.9},
            {"ru_open", true}, {"probe_url", "https://p.test/x"}},
       443, "Frankfurt 1", 41, true, "https://p.test/x"},
  };
  for (const Case& c : cases) {
    const Candidate k = Candidate::fromJson(c.item);
    EXPECT_EQ(k.cid, "c1") << c.what;
    EXPECT_EQ(k.port, c.port) << c.what;
    EXPECT_EQ(k.label, c.label) << c.what;
    EXPECT_EQ(k.rttHintMs, c.rtt) << c.what;
    EXPECT_EQ(k.ruOpen, c.ruOpen) << c.what;
    EXPECT_EQ(k.probeUrl, c.probeUrl) << c.what;
    // What the start memory stores reads back as the same candidate.
    EXPECT_EQ(Candidate::fromJson(k.toJson()), k) << c.what;
    EXPECT_EQ(k.toJson().contains("probe_url"), c.probeUrl.has_value()) << c.what;
  }
  EXPECT_TRUE(Candidate::fromJson(cases[0].item).toJson()["rtt_hint_ms"].is_null()) << "none is written as null";
}

TEST(PickCandidateTest, RequiredMembersFailTheRecord) {
  struct Case {
    const char* what;
    Json item;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no cid", Json{{"host", "h"}}, "cid: non-empty string expected"},
      {"empty host", Json{{"cid", "c"}, {"host", ""}}, "host: non-empty string expected"},
      {"host not a text", Json{{"cid", "c"}, {"host", 5}}, "host: non-empty string expected"},
  };
  for (const Case& c : cases) {
    try {
      (void)Candidate::fromJson(c.item);
      ADD_FAILURE() << c.what << ": read";
    } catch (const NopayFormatException& e) {
      EXPECT_EQ(e.text(), c.message) << c.what;
    }
  }
  EXPECT_THROW(EntryCandidate::fromJson(Json{{"cid", "e"}, {"host", "h"}, {"exits", Json::array({Json{{"rank", 1}}})}}),
               NopayFormatException)
      << "an exit without xid fails the entry";
  EXPECT_THROW(EntryCandidate::fromJson(Json{{"cid", "e"}, {"host", "h"}, {"exits", Json::array({Json{{"xid", "x"}}})}}),
               NopayFormatException)
      << "an exit without rank fails the entry";
}

TEST(PickCandidateTest, ExitsAreHeldInRankOrder) {
  const Json item = {{"cid", "e1"},
                     {"host", "198.18.0.9"},
                     {"exits", Json::array({Json{{"xid", "x3"}, {"rank", 3}, {"country", "NL"}}, "not an object",
                                            Json{{"xid", "x1"}, {"rank", 1}, {"ping_ms", 30}},
                                            Json{{"xid", "x2"}, {"rank", 2.9}, {"ru_open", false}}})}};
  const EntryCandidate e = EntryCandidate::fromJson(item);
  ASSERT_EQ(e.exits.size(), 3u);
  EXPECT_EQ(e.exits[0].xid, "x1");
  EXPECT_EQ(e.exits[1].xid, "x2");
  EXPECT_EQ(e.exits[2].xid, "x3");
  ASSERT_NE(e.exitByRank(2), nullptr);
  EXPECT_EQ(e.exitByRank(2)->xid, "x2");
  EXPECT_EQ(e.exitByRank(4), nullptr);
  EXPECT_EQ(e.port, 22);
  EXPECT_EQ(EntryCandidate::fromJson(e.toJson()), e);
  EXPECT_EQ(e.toJson()["exits"][0]["xid"], "x1") << "written in rank order";
  EXPECT_TRUE(EntryCandidate::fromJson(Json{{"cid", "e"}, {"host", "h"}, {"exits", "x"}}).exits.empty());
}

TEST(PickBudgetsTest, DefaultsAndGivenValues) {
  const NopayPickBudgets d = NopayPickBudgets::fromJson(Json::object());
  EXPECT_EQ(d, NopayPickBudgets{});
  EXPECT_EQ(d.budget(), 45s);
  EXPECT_EQ(d.singleBudget(), 15s);
  EXPECT_EQ(d.pairBudget(), 25s);
  EXPECT_EQ(d.connectTimeout(NopayMode::single), 2000ms);
  EXPECT_EQ(d.connectTimeout(NopayMode::pair), 4000ms);
  EXPECT_EQ(d.tunnelTimeout(NopayMode::single), 6000ms);
  EXPECT_EQ(d.tunnelTimeout(NopayMode::pair), 8000ms);
  EXPECT_EQ(d.switchTimeout(), 2000ms);
  EXPECT_EQ(d.probe, (NopayProbeSpec{22, 2000, 2, 3, 650}));

  const NopayPickBudgets only = NopayPickBudgets::fromJson(Json{{"budget_s", 30}});
  NopayPickBudgets expected;
  expected.budgetS = 30;
  EXPECT_EQ(only, expected) << "one key given, every other default";

  struct Case {
    const char* what;
    Json pick;
    std::chrono::milliseconds single, pair;
  };
  const std::vector<Case> checks = {
      {"no pair limit: at least 5 s", Json{{"check_timeout_ms", 3000}}, 3000ms, 5000ms},
      {"no pair limit, a longer check limit", Json{{"check_timeout_ms", 7000}}, 7000ms, 7000ms},
      {"a pair limit of its own", Json{{"check_timeout_ms", 3000}, {"check_timeout_pair_ms", 4000}}, 3000ms, 4000ms},
  };
  for (const Case& c : checks) {
    const NopayPickBudgets b = NopayPickBudgets::fromJson(c.pick);
    EXPECT_EQ(b.checkTimeoutFor(NopayMode::single), c.single) << c.what;
    EXPECT_EQ(b.checkTimeoutFor(NopayMode::pair), c.pair) << c.what;
  }

  const NopayPickBudgets nested = NopayPickBudgets::fromJson(
      Json{{"connect_timeout_ms", Json{{"pair", 5000}}}, {"tunnel_timeout_ms", 9000},
           {"probe", Json{{"timeout_ms", 1500.9}, {"tries", "3"}, {"grace_ms", 0}}}});
  EXPECT_EQ(nested.connectTimeout(NopayMode::single), 2000ms);
  EXPECT_EQ(nested.connectTimeout(NopayMode::pair), 5000ms);
  EXPECT_EQ(nested.tunnelTimeout(NopayMode::pair), 8000ms) << "not an object: both defaults";
  EXPECT_EQ(nested.probe, (NopayProbeSpec{22, 1500, 2, 3, 0}));
  EXPECT_EQ(nested.probe.copyWith(3000).timeout(), 3000ms);
}

TEST(PickStartTest, TheStartAnswerReadsItsCandidatesAndBudgetsWithTheseReaders) {
  Json data = {{"trial_id", 7},
               {"trial_secret", "s"},
               {"pair_available", true},
               {"pick", Json{{"budget_s", 30}}},
               {"singles", Json::array({Json{{"cid", "c1"}, {"host", "h1"}}, "skipped"})},
               {"entries", Json::array({Json{{"cid", "e1"}, {"host", "h2"},
                                             {"exits", Json::array({Json{{"xid", "b"}, {"rank", 2}},
                                                                    Json{{"xid", "a"}, {"rank", 1}}})}}})}};
  const NopayStart start = NopayStart::fromJson(data);
  ASSERT_EQ(start.singles.size(), 1u);
  EXPECT_EQ(start.singles[0]->port, 22);
  ASSERT_EQ(start.entries.size(), 1u);
  EXPECT_EQ(start.entries[0]->exits[0].xid, "a");
  EXPECT_EQ(start.pick->budget(), 30s);
  EXPECT_EQ(NopayStart::fromJson(Json{{"trial_id", 7}, {"trial_secret", "s"}}).pick->budget(), 45s)
      << "no pick object: every default";

  data["singles"] = Json::array({Json{{"cid", "c1"}}});
  try {
    (void)NopayStart::fromJson(data);
    ADD_FAILURE() << "a candidate without host was read";
  } catch (const NopayFormatException& e) {
    EXPECT_EQ(e.text(), "host: non-empty string expected") << "the whole start answer fails";
  }
}

TEST(PickPlanTest, OrderPutsListedCandidatesFirst) {
  std::vector<std::shared_ptr<const Candidate>> given;
  for (const char* cid : {"c1", "c2", "c3", "c4"}) given.push_back(std::make_shared<const Candidate>(Candidate{{.cid = cid}}));
  const auto cids = [](const std::vector<std::shared_ptr<const Candidate>>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c->cid);
    return out;
  };
  struct Case {
    std::vector<std::string> order;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{"c3", "c1"}, {"c3", "c1", "c2", "c4"}},
      {{}, {"c1", "c2", "c3", "c4"}},
      {{"x9", "c4"}, {"c4", "c1", "c2", "c3"}},
  };
  for (const Case& c : cases) {
    NopayPickPlan plan;
    plan.cidOrder = c.order;
    EXPECT_EQ(cids(plan.order(given)), c.expected);
  }
}

TEST(PickFailureTest, TextFormNamesTheKindAndTheErrorBehindIt) {
  const NopayError busy(NopayErrorCode::busy);
  EXPECT_EQ((NopayPickFailure{NopayPickFailureKind::cancelled, std::nullopt}).toString(), "NopayPickFailure(cancelled )");
  EXPECT_EQ((NopayPickFailure{NopayPickFailureKind::error, busy}).toString(),
            "NopayPickFailure(error " + busy.toString() + ")");
}

}  // namespace
}  // namespace korvel::app
