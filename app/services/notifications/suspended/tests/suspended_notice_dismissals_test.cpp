#include "app/services/notifications/suspended/suspended_notice_dismissals.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/scripted_preferences_storage.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::async::Future;

// 2027-01-01T00:00:00Z.
const time::WallTime kT0 = time::fromUnixMillis(1798761600000);

SuspendedService service(const std::string& id, std::optional<std::string> restoreUntil = std::nullopt,
                         const std::string& renewalAction = "renew") {
  json::Json value{{"id", id}, {"renewal_action", renewalAction}};
  if (restoreUntil) value["restore_until"] = *restoreUntil;
  return SuspendedService::fromJson(value);
}

class SuspendedNoticeDismissalsTest : public testing::AppLoopTest {
 protected:
  SuspendedNoticeDismissalsTest() {
    Preferences::setStorage(storage);
    dismissals().reset();
  }
  ~SuspendedNoticeDismissalsTest() override { dismissals().reset(); }

  static SuspendedNoticeDismissals& dismissals() { return SuspendedNoticeDismissals::instance(); }

  void storeText(const std::string& text) {
    ASSERT_TRUE(await(await(Preferences::getInstance())->setString(SuspendedNoticeDismissals::kPreferenceKey, text)));
  }
  // What reached the storage.
  std::optional<json::Json> stored() {
    const json::Json all = await(storage->getAll());
    const auto it = all.find(std::string(Preferences::kKeyPrefix) + SuspendedNoticeDismissals::kPreferenceKey);
    if (it == all.end() || !it->is_string()) return std::nullopt;
    return json::parse(it->get<std::string>()).value();
  }

  std::shared_ptr<testing::ScriptedPreferencesStorage> storage = std::make_shared<testing::ScriptedPreferencesStorage>();
};

TEST_F(SuspendedNoticeDismissalsTest, ADismissalHidesForADayUnlessTheDeadlinesLastDayBeginsMeanwhile) {
  struct Case {
    const char* name;
    std::optional<std::string> restoreUntil;
    time::Duration sinceDismissal;
    bool hidden;
  };
  const std::vector<Case> cases = {
      {"deadline a week away, 23 h 59 min later", "2027-01-08T00:00:00Z", 23h + 59min, true},
      {"deadline a week away, exactly 24 h later", "2027-01-08T00:00:00Z", 24h, false},
      {"no deadline, 1 h later", std::nullopt, 1h, true},
      {"no deadline, 24 h later", std::nullopt, 24h, false},
      // The deadline lay 30 h after the dismissal.
      {"deadline 28 h away", "2027-01-02T06:00:00Z", 2h, true},
      {"deadline exactly 24 h away", "2027-01-02T06:00:00Z", 6h, false},
      {"deadline 21 h away", "2027-01-02T06:00:00Z", 9h, false},
      // The deadline lay 20 h after the dismissal: already in its last day.
      {"in the last day at dismissal, 2 h later", "2027-01-01T20:00:00Z", 2h, true},
      {"in the last day at dismissal, past the deadline", "2027-01-01T20:00:00Z", 23h, true},
      {"in the last day at dismissal, 24 h later", "2027-01-01T20:00:00Z", 24h, false},
      // Exactly 24 h at the dismissal counts as already in the last day.
      {"deadline exactly 24 h after the dismissal", "2027-01-02T00:00:00Z", 12h, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dismissals().reset();
    const SuspendedService s = service("7", c.restoreUntil);
    EXPECT_FALSE(dismissals().isHidden(s, kT0)) << "not dismissed";
    settle(dismissals().dismiss({s}, kT0));
    EXPECT_EQ(dismissals().isHidden(s, kT0 + c.sinceDismissal), c.hidden);
    EXPECT_FALSE(dismissals().isHidden(service("8", c.restoreUntil), kT0 + c.sinceDismissal)) << "another service";
  }
}

TEST_F(SuspendedNoticeDismissalsTest, TheNoticeIsShownOrHiddenAsAWhole) {
  const SuspendedService a = service("1");
  const SuspendedService b = service("2");
  const SuspendedService restoring = service("3", std::nullopt, "restoring");
  auto ids = [](const std::vector<SuspendedService>& list) {
    std::vector<std::string> out;
    for (const SuspendedService& s : list) out.push_back(s.id());
    return out;
  };
  using Ids = std::vector<std::string>;

  EXPECT_EQ(ids(dismissals().visible({a, b, restoring}, kT0)), (Ids{"1", "2"})) << "the restoring one never shows";
  settle(dismissals().dismiss({a}, kT0));
  EXPECT_EQ(ids(dismissals().visible({a, b}, kT0 + 1h)), (Ids{"1", "2"})) << "one not hidden shows both";
  EXPECT_EQ(ids(dismissals().visible({a, restoring}, kT0 + 1h)), Ids{}) << "only the other decides";
  settle(dismissals().dismiss({b}, kT0 + 1h));
  EXPECT_EQ(ids(dismissals().visible({a, b}, kT0 + 2h)), Ids{});
  EXPECT_EQ(ids(dismissals().visible({a, b}, kT0 + 24h)), (Ids{"1", "2"})) << "a's day is over";
  EXPECT_EQ(ids(dismissals().visible({restoring}, kT0)), Ids{});
}

TEST_F(SuspendedNoticeDismissalsTest, ADismissalIsStoredAndOldEntriesArePrunedThen) {
  settle(dismissals().load());
  const int before = dismissals().revision().value();
  settle(dismissals().dismiss({service("1"), service("2")}, kT0));
  EXPECT_EQ(dismissals().revision().value(), before + 1);
  EXPECT_EQ(stored(), json::parse(R"({"1":1798761600000,"2":1798761600000})").value());

  // 24 h later "1" and "2" have expired: the next dismissal forgets them.
  settle(dismissals().dismiss({service("3")}, kT0 + 24h));
  EXPECT_EQ(stored(), json::parse(R"({"3":1798848000000})").value());
  EXPECT_EQ(dismissals().dismissed().size(), 1u);

  // A refused write keeps the dismissal in memory.
  storage->writes = testing::ScriptedPreferencesStorage::Writes::refuse;
  settle(dismissals().dismiss({service("4")}, kT0 + 25h));
  EXPECT_TRUE(dismissals().isHidden(service("4"), kT0 + 26h));
  EXPECT_EQ(stored(), json::parse(R"({"3":1798848000000})").value());
  EXPECT_TRUE(unhandled.empty()) << ::testing::PrintToString(unhandled);
}

TEST_F(SuspendedNoticeDismissalsTest, LoadReadsWhatIsStoredAndSkipsWhatIsNotANumber) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> hidden;
  };
  const std::string at = "1798761600000";
  const std::vector<Case> cases = {
      {"numbers and digits", R"({"1":)" + at + R"(,"2":")" + at + R"("})", {"1", "2"}},
      {"values that are no whole number", R"({"1":)" + at + R"(,"2":"soon","3":1.5,"4":true,"5":null,"6":[1]})",
       {"1"}},
      {"not an object", "[" + at + "]", {}},
      {"not JSON", "{\"1\":", {}},
      {"too long to read", R"({"1":)" + at + R"(,"pad":")" + std::string(70 * 1024, 'x') + "\"}", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dismissals().reset();
    storeText(c.text);
    const int before = dismissals().revision().value();
    EXPECT_FALSE(dismissals().loaded());
    settle(dismissals().load());
    EXPECT_TRUE(dismissals().loaded());
    EXPECT_EQ(dismissals().revision().value(), before + 1);
    std::vector<std::string> hidden;
    for (const char* id : {"1", "2", "3", "4", "5", "6"}) {
      if (dismissals().isHidden(service(id), kT0 + 1h)) hidden.push_back(id);
    }
    EXPECT_EQ(hidden, c.hidden);
  }
}

TEST_F(SuspendedNoticeDismissalsTest, ADismissalBeforeTheFirstLoadWinsAndTheMapIsReadOnce) {
  // Stored: "1" dismissed long ago, "2" just now.
  storeText(R"({"1":1798675200000,"2":1798761600000})");
  settle(dismissals().dismiss({service("1")}, kT0 + 1h));
  settle(dismissals().load());
  ASSERT_EQ(dismissals().dismissed().size(), 2u) << "the write kept the stored dismissal of 2";
  EXPECT_EQ(dismissals().dismissed().at("1"), kT0 + 1h) << "the dismissal in memory wins";
  EXPECT_EQ(dismissals().dismissed().at("2"), kT0);
  EXPECT_EQ(stored(), json::parse(R"({"1":1798765200000,"2":1798761600000})").value());

  storeText(R"({"9":1798761600000})");
  const int revision = dismissals().revision().value();
  settle(dismissals().load());
  EXPECT_EQ(dismissals().dismissed().count("9"), 0u) << "loaded once per process";
  EXPECT_EQ(dismissals().revision().value(), revision);
}

}  // namespace
}  // namespace korvel::app
