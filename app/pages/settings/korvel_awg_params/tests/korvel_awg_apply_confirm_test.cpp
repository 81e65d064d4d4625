// Waiting for the server to apply sent obfuscation parameters, on virtual time: which answers
// end the wait, which keep it going, how long it lasts and when it stops reading.

#include "app/pages/settings/korvel_awg_params/korvel_awg_apply_confirm.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/utils/testing/app_loop_test.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using Result = DataOrFailure<KorvelAWGParams>;

const KorvelAWGParams kSent = KorvelAWGParams{}.copyWith({.jc = 7, .h1 = 100});

// One answer of the backend: the numbers sent or the old ones, and the two flags.
struct Answer {
  bool sentNumbers = true;
  bool applying = false;
  std::optional<bool> active;
  bool fails = false;
};

Result resultOf(const Answer& a) {
  if (a.fails) return Result::failure("no_connection_to_korvelvpn");
  KorvelAWGParams p = a.sentNumbers ? kSent : KorvelAWGParams{};
  p.korvelAwgApplying = a.applying;
  p.korvelAwgActive = a.active;
  return Result::data(p);
}

// Answers from a script (the last one again once it runs out) and records when it was asked.
struct ScriptedReads {
  std::deque<Answer> script;
  std::vector<time::MonoTime> askedAt;
  std::vector<std::string> ids;
  const time::Clock* clock = nullptr;
};

toolkit::async::Task<Result> scriptedRead(std::shared_ptr<ScriptedReads> reads, std::string serviceId) {
  reads->askedAt.push_back(reads->clock->now());
  reads->ids.push_back(std::move(serviceId));
  const Answer next = reads->script.front();
  if (reads->script.size() > 1) reads->script.pop_front();
  co_return resultOf(next);
}

class AWGApplyConfirmTest : public testing::AppLoopTest {
 protected:
  toolkit::async::Future<std::optional<KorvelAWGParams>> start(std::deque<Answer> script,
                                                               std::function<bool()> stillWanted = {}) {
    reads->script = std::move(script);
    reads->clock = &clock;
    std::shared_ptr<ScriptedReads> r = reads;
    return confirmAWGApplied({.load = [r](std::string id) { return scriptedRead(r, std::move(id)); },
                              .serviceId = "svc-7",
                              .sent = kSent,
                              .polls = 60,
                              .pause = 3s,
                              .stillWanted = std::move(stillWanted)})
        .future();
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<ScriptedReads> reads = std::make_shared<ScriptedReads>();
};

TEST_F(AWGApplyConfirmTest, WhichAnswersEndTheWait) {
  struct Case {
    const char* name;
    std::deque<Answer> script;
    bool confirmed;
    std::size_t reads;
  };
  const Case cases[] = {
      {"applied and active", {{.active = true}}, true, 1},
      {"applied, active absent", {{}}, true, 1},
      {"still applying, then applied", {{.applying = true}, {.applying = true}, {.active = true}}, true, 3},
      {"the old numbers first", {{.sentNumbers = false, .active = true}, {.active = true}}, true, 2},
      {"failed reads are skipped", {{.fails = true}, {.fails = true}, {.active = true}}, true, 3},
      // Not active before the server was ever seen applying: not the end.
      {"inactive before any applying", {{.active = false}, {.applying = true}, {.active = true}}, true, 3},
      {"inactive after applying", {{.applying = true, .active = true}, {.active = false}}, false, 2},
      {"old numbers inactive after applying do not end it",
       {{.applying = true}, {.sentNumbers = false, .active = false}, {.active = true}}, true, 3},
      {"never applied", {{.applying = true}}, false, 60},
      {"never the sent numbers", {{.sentNumbers = false, .active = true}}, false, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reads = std::make_shared<ScriptedReads>();
    const time::MonoTime began = clock.now();
    const std::optional<KorvelAWGParams> result = await(start(c.script));
    EXPECT_EQ(result.has_value(), c.confirmed);
    if (result) {
      EXPECT_TRUE(result->jc == 7 && result->h1 == 100);
    }
    ASSERT_EQ(reads->askedAt.size(), c.reads);
    EXPECT_EQ(reads->ids.front(), "svc-7");
    // A read at once, then one every 3 s; nothing after the last read.
    for (std::size_t i = 0; i < reads->askedAt.size(); ++i) {
      EXPECT_EQ(reads->askedAt[i] - began, static_cast<int>(i) * 3s) << i;
    }
    if (!c.confirmed && c.reads == 60) {
      EXPECT_EQ(clock.now() - began, 59 * 3s) << "no pause after the 60th read";
    }
  }
}

TEST_F(AWGApplyConfirmTest, AWaitWhoseCallerWentStopsReading) {
  bool wanted = true;
  auto result = start({{.applying = true}}, [&wanted] { return wanted; });
  executor.advance(7s);
  EXPECT_EQ(reads->askedAt.size(), 3u);
  wanted = false;
  EXPECT_EQ(await(result), std::nullopt);
  executor.advance(60s);
  EXPECT_EQ(reads->askedAt.size(), 3u) << "the pause ended, the caller had gone, nothing more was read";
}

}  // namespace
}  // namespace korvel::app
