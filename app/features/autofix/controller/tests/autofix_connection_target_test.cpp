// The service a reconnect after a solution connects: the service under check itself, or for
// a split solution the split entry in front of it, and none wherever the account's split or
// the services do not fit the solution.

#include "app/features/autofix/controller/autofix_connection_target.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

// `extra` is pasted right after the id, so it has to start with a comma: service("20", ...) builds
// {"id":"20","split_tunneling":true}.
ActiveServicePtr service(const std::string& id, const std::string& extra = "") {
  return ActiveService::fromJson(json::parse(R"({"id":")" + id + "\"" + extra + "}").value());
}

// An empty id leaves the place unset, which is not the same as a place with an empty service id:
// solution(splitBuy, "10") has an exit and no entry.
AutofixSolution solution(AutofixKind kind, const std::string& exitService = "", const std::string& entryService = "") {
  AutofixSolution s;
  s.kind = kind;
  if (!exitService.empty()) s.exit = AutofixPlace{.region = "de", .serviceId = exitService};
  if (!entryService.empty()) s.entry = AutofixPlace{.region = "msk", .serviceId = entryService};
  return s;
}

// `others` takes a service id or the word "direct", as the cases below use it.
LocationSplitConfig split(const std::string& entry, const std::string& others) {
  LocationSplitConfig config;
  config.entryServiceId = entry;
  config.others = others;
  return config;
}

TEST(AutofixConnectionTargetTest, TheServiceOrItsSplitEntry) {
  // Service 10 is the one under check in most cases and 20 is the entry the accepted splits use.
  // Service 21 lacks split tunnelling, while 31 and 32 have it but are marked corporate through
  // two different fields, so each mark is tried by itself.
  const ActiveServiceList services = {
      service("10"),
      service("20", R"(,"split_tunneling":true)"),
      service("21"),
      service("30", R"(,"access":"guest")"),
      service("31", R"(,"split_tunneling":true,"access":"corporate")"),
      service("32", R"(,"split_tunneling":true,"corporate_organization_id":"org-1")"),
  };
  struct Case {
    const char* name;
    std::string serviceId;
    std::optional<AutofixSolution> solution;
    std::optional<LocationSplitConfig> config;
    std::string expected;  // empty: none
  };
  // The refused splitBuy rows each change one thing in the accepted row (exit 10, entry 20, others
  // 10), so a failing row points to a single condition. For splitExisting the entry the solution
  // names must also agree with the configured one: 20 against 20 passes, 21 against 20 gives none.
  const Case cases[] = {
      {"no solution: the service", "10", std::nullopt, std::nullopt, "10"},
      {"a protocol solution: the service", "10", solution(AutofixKind::protocol), std::nullopt, "10"},
      {"a service not listed", "11", std::nullopt, std::nullopt, ""},
      {"a guest's service", "30", std::nullopt, std::nullopt, ""},
      {"a bought split: its entry", "10", solution(AutofixKind::splitBuy, "10"), split("20", "10"), "20"},
      {"a trial split: its entry", "10", solution(AutofixKind::splitTrial, "10"), split("20", "10"), "20"},
      {"an existing split naming its entry", "10", solution(AutofixKind::splitExisting, "10", "20"), split("20", "10"),
       "20"},
      {"an existing split naming another entry", "10", solution(AutofixKind::splitExisting, "10", "21"),
       split("20", "10"), ""},
      {"a split whose exit is another service", "10", solution(AutofixKind::splitBuy, "99"), split("20", "10"), ""},
      {"a split without a configuration", "10", solution(AutofixKind::splitBuy, "10"), std::nullopt, ""},
      {"other traffic goes direct", "10", solution(AutofixKind::splitBuy, "10"), split("20", "direct"), ""},
      {"no split entry", "10", solution(AutofixKind::splitBuy, "10"), split("", "10"), ""},
      {"the entry is the service itself", "10", solution(AutofixKind::splitBuy, "10"), split("10", "10"), ""},
      {"an entry without split tunnelling", "10", solution(AutofixKind::splitBuy, "10"), split("21", "10"), ""},
      {"a corporate entry", "10", solution(AutofixKind::splitBuy, "10"), split("31", "10"), ""},
      {"a company's entry", "10", solution(AutofixKind::splitBuy, "10"), split("32", "10"), ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const ActiveServicePtr target = autofixConnectionTarget(services, k.solution, k.serviceId, k.config);
    // A null target is read as an empty string, so one comparison covers both outcomes and a
    // failure prints the id that was wrongly chosen.
    EXPECT_EQ(target ? target->id() : std::string(), k.expected);
  }
}

}  // namespace
}  // namespace korvel::app
