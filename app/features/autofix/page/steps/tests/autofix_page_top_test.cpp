// The upper views of the trouble-shooter page: the check-list's texts and rules (local rows,
// listed steps and their states, reach chips, probe and protocol labels, the summary's
// folding), the header's badge and status line, and the views drawn: glyph keys, rows,
// chips, the hide button, the summary's tap, the progress bar's clamp and slide, and
// screenshots of the card while checking and of the summary after a check.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/autofix/page/steps/autofix_page_header.h"
#include "app/features/autofix/page/look/autofix_page_style.h"
#include "app/features/autofix/page/look/autofix_protocol_label.h"
#include "app/features/autofix/page/look/autofix_step_glyph.h"
#include "app/features/autofix/page/steps/autofix_step_texts.h"
#include "app/features/autofix/page/steps/autofix_steps_card.h"
#include "app/features/autofix/page/steps/autofix_steps_summary.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fractionally_sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace l10n = toolkit::l10n;
using namespace autofix_page;
using namespace std::chrono_literals;
using State = AutofixStepState;
using Key = AutofixStepKey;

// Every lookup answers its key, so the tests read which text a view chose.
const l10n::Localizations& keys() {
  // A function-local static is built on the first call and lives to the end of the run, so the
  // returned reference stays valid for whoever keeps it.
  static const l10n::Localizations texts = l10n::Localizations::empty(l10n::Locale("en"));
  return texts;
}

// The result defaults to passed, so a case spells out only the probes that failed.
AutofixProbe probe(std::string name, bool ok = true) { return {.name = std::move(name), .ok = ok}; }

// The lists go by position: cities, sites, protocols. A step with protocols alone must pass two
// empty lists first, as in step(Key::devices, State::ok, {}, {}, {probe("wg")}); with one list
// fewer the probes would land among the sites.
AutofixStep step(Key key, State state, std::vector<AutofixProbe> cities = {}, std::vector<AutofixProbe> sites = {},
                 std::vector<AutofixProbe> protocols = {}) {
  return {.key = key,
          .state = state,
          .cities = std::move(cities),
          .sites = std::move(sites),
          .protocols = std::move(protocols)};
}

// Settling is a flag of the whole state, not of a step. It softens a failed local tunnel row from
// fail to warn and leaves the backend's own step states as they are.
AutofixState stateWith(std::vector<AutofixStep> steps, bool settling = false) {
  return {.fixId = "fix-1", .serviceId = "svc-1", .steps = std::move(steps), .nodeSettling = settling};
}

// An empty tunnel means it was not measured, which differs from false: with wasConnected set, the
// first gives a skipped tunnel row and the second a failed one.
AutofixNetworkFacts facts(bool wasConnected, std::optional<bool> tunnel, bool direct, bool stuck = false) {
  return {.wasConnected = wasConnected, .tunnel = tunnel, .direct = direct, .stuck = stuck};
}

// Each row becomes "name:title:state " with a trailing space, so expected strings end in a space
// and an empty list gives an empty string. Comparing one string checks the rows' number, order and
// content at once.
std::string describe(const std::vector<LocalCheckRow>& rows) {
  std::string out;
  for (const LocalCheckRow& row : rows) out += row.name + ":" + row.title + ":" + std::string(row.state.name()) + " ";
  return out;
}

// The tunnel row exists only when the facts say the VPN was connected. A stuck tunnel overrides
// the measurements: its row fails even when tunnel is true, and the direct row is skipped whatever
// direct says. Settling turns the tunnel's fail into warn and does not touch the direct row.
// Without facts there is a running direct row while preparing and nothing afterwards; once facts
// exist they win over preparing, as in the "was not connected" case.
TEST(AutofixStepTextsTest, LocalRowsFollowTheFactsTheSettlingNodeAndAStuckTunnel) {
  struct Case {
    const char* what;
    std::optional<AutofixNetworkFacts> facts;
    bool preparing;
    bool settling;
    std::string rows;
  } cases[] = {
      {"no facts while preparing", std::nullopt, true, false, "direct:autofix_step_direct:running "},
      {"no facts after preparing", std::nullopt, false, false, ""},
      {"tunnel and internet work", facts(true, true, true), false, false,
       "tunnel:autofix_step_tunnel:ok direct:autofix_step_direct:ok "},
      {"tunnel not measured", facts(true, std::nullopt, true), false, false,
       "tunnel:autofix_step_tunnel:skipped direct:autofix_step_direct:ok "},
      {"tunnel carries nothing", facts(true, false, false), false, false,
       "tunnel:autofix_step_tunnel:fail direct:autofix_step_direct:fail "},
      {"tunnel carries nothing while the node settles", facts(true, false, true), false, true,
       "tunnel:autofix_step_tunnel:warn direct:autofix_step_direct:ok "},
      {"stuck", facts(true, true, true, /*stuck=*/true), false, false,
       "tunnel:autofix_step_tunnel:fail direct:autofix_step_direct:skipped "},
      {"stuck while the node settles", facts(true, std::nullopt, false, true), false, true,
       "tunnel:autofix_step_tunnel:warn direct:autofix_step_direct:skipped "},
      {"was not connected", facts(false, std::nullopt, false), true, false, "direct:autofix_step_direct:fail "},
      {"was not connected but stuck", facts(false, false, true, true), false, false,
       "direct:autofix_step_direct:skipped "},
  };
  // The titles come out as lookup keys because keys() holds no texts. EXPECT rather than ASSERT
  // lets the remaining cases run after one fails.
  for (const Case& c : cases) {
    EXPECT_EQ(describe(localSteps(c.facts, c.preparing, c.settling, keys())), c.rows) << c.what;
  }
}

// An absent row gives no value rather than skipped: without facts there are no rows, and without a
// connection there is no tunnel row. A skipped result therefore stands for a row that exists.
TEST(AutofixStepTextsTest, SummaryLocalGivesTheNamedRowsStateOrNone) {
  EXPECT_EQ(summaryLocal(std::nullopt, "direct"), std::nullopt);
  EXPECT_EQ(summaryLocal(facts(false, std::nullopt, true), "tunnel"), std::nullopt);
  EXPECT_EQ(summaryLocal(facts(false, std::nullopt, true), "direct"), State::ok);
  EXPECT_EQ(summaryLocal(facts(true, false, true), "tunnel"), State::fail);
  // The same facts as in the check above, where settling was left at its default of false and the
  // row failed.
  EXPECT_EQ(summaryLocal(facts(true, false, true), "tunnel", /*settling=*/true), State::warn);
}

// Pending ranks no worse than ok, so a list with only a pending state still gives ok. Skipped has
// no weight beside other states: {skipped, ok} gives ok, and skipped comes out only when nothing
// else is in the list. The summary's node state relies on this when just one of its two sources
// has something to show.
TEST(AutofixStepTextsTest, WorstPutsFailBeforeWarnBeforeRunningAndSkippedOnlyWhenAllAre) {
  struct Case {
    std::vector<State> states;
    State worst;
  } cases[] = {
      {{State::ok, State::fail, State::warn}, State::fail},
      {{State::warn, State::running, State::ok}, State::warn},
      {{State::pending, State::running}, State::running},
      {{State::skipped, State::skipped}, State::skipped},
      {{State::skipped, State::ok}, State::ok},
      {{State::pending, State::ok}, State::ok},
      {{State::pending}, State::ok},
  };
  for (const Case& c : cases) EXPECT_EQ(worst(c.states), c.worst) << ::testing::PrintToString(c.states.size());
}

// Only the russia step's title depends on its probes; the other keys are asked without a step and
// have one fixed title. With no step, or with foreign cities alone, the russia key reads as the
// general reach step.
TEST(AutofixStepTextsTest, StepTitlesNameTheRussiaStepOnlyForRussianCities) {
  EXPECT_EQ(stepTitle(Key::node, std::nullopt, keys()), "autofix_step_node");
  EXPECT_EQ(stepTitle(Key::internet, std::nullopt, keys()), "autofix_step_internet");
  EXPECT_EQ(stepTitle(Key::devices, std::nullopt, keys()), "autofix_step_devices");
  EXPECT_EQ(stepTitle(Key::solution, std::nullopt, keys()), "autofix_step_solution");
  EXPECT_EQ(stepTitle(Key::russia, std::nullopt, keys()), "autofix_step_reach");
  for (const char* city : {"moscow", "spb", "kazan", "novosibirsk", "ekaterinburg", "yekaterinburg", "krasnodar"}) {
    // The Russian city stands second and its probe failed, so the check covers two rules: one such
    // city anywhere in the list is enough, and whether its probe passed plays no part.
    const AutofixStep russia = step(Key::russia, State::ok, {probe("frankfurt"), probe(city, false)});
    EXPECT_TRUE(russianCities(russia)) << city;
    EXPECT_EQ(stepTitle(Key::russia, russia, keys()), "autofix_step_russia") << city;
  }
  // Exact and lower case only.
  for (const char* city : {"Moscow", " moscow", "frankfurt", "riga"}) {
    // The city is alone in the list, so nothing else could decide the title. Note that " moscow"
    // does not match: names are compared without trimming.
    const AutofixStep foreign = step(Key::russia, State::ok, {probe(city)});
    EXPECT_FALSE(russianCities(foreign)) << city;
    EXPECT_EQ(stepTitle(Key::russia, foreign, keys()), "autofix_step_reach") << city;
  }
}

// Foreign cities are folded into one chip that carries the trimmed location label, or "VPN" when
// the label is blank, and passes only if all probes did. One Russian city switches the whole list
// to a chip per city in probe order, foreign ones included, each with its own result, and the
// location label is then unused. No cities give no chips.
TEST(AutofixStepTextsTest, ReachChipsAreOneForForeignCitiesAndOnePerCityFromRussia) {
  struct Case {
    const char* what;
    std::vector<AutofixProbe> cities;
    std::string location;
    std::vector<AutofixReachChip> chips;
  } cases[] = {
      {"no cities", {}, "Germany · Frankfurt", {}},
      {"foreign, all passed",
       {probe("riga"), probe("frankfurt")},
       "  Germany · Frankfurt ",
       {{"Germany · Frankfurt", true}}},
      {"foreign, one failed",
       {probe("riga"), probe("warsaw", false)},
       "Germany · Frankfurt",
       {{"Germany · Frankfurt", false}}},
      {"foreign, no location label", {probe("riga")}, " \t", {{"VPN", true}}},
      {"from Russia",
       {probe("moscow"), probe("krasnodar", false), probe("frankfurt"), probe("yekaterinburg", false)},
       "Germany · Frankfurt",
       {{"autofix_city_moscow", true},
        {"Krasnodar", false},
        {"autofix_city_frankfurt", true},
        {"Yekaterinburg", false}}},
  };
  for (const Case& c : cases) {
    // The step's own state is ok in all cases, yet the riga and warsaw pair expects a failed chip:
    // the chips follow the probes and not the step.
    EXPECT_EQ(autofixReachChips(step(Key::russia, State::ok, c.cities), c.location, keys()), c.chips) << c.what;
  }
}

// The two flags choose the naming. As a city, a name with a translation gives its key; as a site,
// known brands get their own spelling. Both fall back to a capital first letter and spaces for
// underscores, so "new_york" becomes "New york", and "youtube" asked as a city is merely
// "Youtube". With neither flag the name is read as a protocol, and an unknown one such as
// "some_tool" stays untouched. The Cyrillic case needs capitalising by character, since its first
// letter takes two bytes in UTF-8.
TEST(AutofixStepTextsTest, ProbeLabelsNameCitiesSitesAndProtocols) {
  struct Case {
    std::string name;
    bool asCity;
    bool asSite;
    std::string label;
  } cases[] = {
      {"moscow", true, false, "autofix_city_moscow"},
      {"ekaterinburg", true, false, "autofix_city_ekaterinburg"},
      {"frankfurt", true, false, "autofix_city_frankfurt"},
      // Russian, but without a translated name.
      {"yekaterinburg", true, false, "Yekaterinburg"},
      {"new_york", true, false, "New york"},
      {"youtube", false, true, "YouTube"},
      {"x", false, true, "X"},
      {"linkedin", false, true, "LinkedIn"},
      {"whatsapp", false, true, "WhatsApp"},
      {"moscow", false, true, "Moscow"},
      {"some_site", false, true, "Some site"},
      {"youtube", true, false, "Youtube"},
      {"wireguard", false, false, "WireGuard"},
      {"korvel-draxo", false, false, "DRAXO"},
      {"some_tool", false, false, "some_tool"},
      {"", true, false, ""},
      {"ёлки_палки", false, true, "Ёлки палки"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(probeLabel(probe(c.name), c.asCity, c.asSite, keys()), c.label) << c.name << " " << c.asCity << c.asSite;
  }
}

// The exact backend names are matched before the catalogue's parser, and the order shows:
// "hysteria" gives "Hysteria", while " hysteria" misses the exact match, is trimmed by the parser
// and becomes "Hysteria 2". In the same way "korvel-draxo" is "DRAXO" but "Korvel-Draxo" is
// "KorvelVPN DRAXO". A name that neither knows comes back unchanged, outer spaces included.
TEST(AutofixProtocolLabelTest, BackendNamesReadAsTheCatalogueNamesThem) {
  struct Case {
    const char* name;
    const char* label;
  } cases[] = {
      {"korvel-draxo", "DRAXO"},
      {"hysteria", "Hysteria"},
      {"korvel", "KorvelVPN"},
      // Not exactly those: through the catalogue's parser (trimmed, any case, aliases).
      {" hysteria", "Hysteria 2"},
      {"hysteria2", "Hysteria 2"},
      {"HY2", "Hysteria 2"},
      {"Korvel-Draxo", "KorvelVPN DRAXO"},
      {"KORVEL", "KorvelVPN"},
      {"awg2", "KorvelVPN"},
      {"wg", "WireGuard"},
      {"socks", "SOCKS5"},
      {"vless-xhttp", "VLESS 2.0"},
      {"ss", "Shadowsocks"},
      {"outline", "Outline"},
      {"vless-reality", "VLESS"},
      {"v2ray", "V2Ray"},
      {"xray", "Xray"},
      {"open-vpn", "OpenVPN"},
      {"lightway", "Lightway"},
      {"strongswan", "IKEv2/IPsec (strongSwan server)"},
      {"ikev2-ipsec", "IKEv2/IPsec"},
      {"openconnect", "OpenConnect"},
      {"softether", "SoftEther VPN"},
      {"pptp", "PPTP"},
      {"trusttunnel", "TrustTunnel"},
      {"carrier-pigeon", "carrier-pigeon"},
      {" odd name ", " odd name "},
      {"", ""},
  };
  // The quotes in the message make leading and trailing spaces visible, which is all that sets "
  // hysteria" apart from "hysteria".
  for (const Case& c : cases) EXPECT_EQ(autofixProtocolLabel(c.name), c.label) << '"' << c.name << '"';
}

// The card and the summary must agree on which steps exist, so each case checks both lists. Russia
// drops out only when its step is present, skipped and without cities; a missing step keeps its
// place, because its result may still be to come.
TEST(AutofixStepsCardTest, ListedStepsLeaveOutOnlyASkippedRussiaStepWithoutCities) {
  struct Case {
    const char* what;
    std::optional<AutofixState> state;
    bool russiaListed;
  } cases[] = {
      {"no state", std::nullopt, true},
      {"no russia step", stateWith({step(Key::node, State::ok)}), true},
      {"skipped, no cities", stateWith({step(Key::russia, State::skipped)}), false},
      {"skipped with cities", stateWith({step(Key::russia, State::skipped, {probe("riga")})}), true},
      {"failed, no cities", stateWith({step(Key::russia, State::fail)}), true},
  };
  for (const Case& c : cases) {
    const std::vector<Key> listed = listedStepKeys(c.state);
    std::vector<Key> expected = {Key::node, Key::internet, Key::devices, Key::solution};
    // Inserting at the second position fixes the order as well: russia belongs straight after the
    // node.
    if (c.russiaListed) expected.insert(expected.begin() + 1, Key::russia);
    EXPECT_EQ(listed, expected) << c.what;
    // No facts are given, so the columns come from the steps alone and no network column joins
    // them.
    StepsSummaryProps summary{.state = c.state};
    bool inSummary = false;
    for (const StepsSummary::Column& column : StepsSummary::columns(summary)) {
      // The caption key is a plain C string; wrapping it in std::string compares the text, where
      // == on two pointers would compare addresses.
      inSummary = inSummary || std::string(column.captionKey) == "autofix_short_russia";
    }
    EXPECT_EQ(inSummary, c.russiaListed) << c.what;
  }
}

// Writes "key:state", then ":last" for the closing row, then ">" and the state the connector leads
// to, or ">none". The last mark and the next state are printed separately because they can differ:
// with the server steps hidden, the tunnel row reads ">none" although the direct row still follows
// it.
std::string describe(const std::vector<StepsCard::Row>& rows) {
  std::string out;
  for (const StepsCard::Row& r : rows) {
    out += r.keyName + ":" + std::string(r.row.state.name());
    if (r.row.isLast) out += ":last";
    out += r.row.nextState ? ">" + std::string(r.row.nextState->name()) : ">none";
    out += " ";
  }
  return out;
}

// A step the backend has not sent is pending here, whereas the summary shows it as skipped. The
// one exception is the node, which spins while checking, past preparing, as long as the state is
// missing or has no steps; as soon as another step arrives without it, it waits like the rest. The
// next state is taken from the row actually shown next: with russia left out, the node's connector
// leads to internet and reads "ok>fail".
TEST(AutofixStepsCardTest, RowsShowTheLocalRowsThenTheStepsWithTheirStatesAndConnectors) {
  struct Case {
    const char* what;
    StepsCardProps props;
    std::string rows;
  } cases[] = {
      {"preparing, before anything is known",
       {.checking = true, .preparing = true},
       "autofix-local-direct:running>pending autofix-step-node:pending>pending autofix-step-russia:pending>pending "
       "autofix-step-internet:pending>pending autofix-step-devices:pending>pending "
       "autofix-step-solution:pending:last>none "},
      {"checking, no state yet: the node spins",
       {.checking = true, .facts = facts(false, std::nullopt, true)},
       "autofix-local-direct:ok>running autofix-step-node:running>pending autofix-step-russia:pending>pending "
       "autofix-step-internet:pending>pending autofix-step-devices:pending>pending "
       "autofix-step-solution:pending:last>none "},
      {"checking, a state with no steps: the node spins",
       {.state = stateWith({}), .checking = true},
       "autofix-step-node:running>pending autofix-step-russia:pending>pending autofix-step-internet:pending>pending "
       "autofix-step-devices:pending>pending autofix-step-solution:pending:last>none "},
      {"checking, steps without the node: the node waits",
       {.state = stateWith({step(Key::internet, State::running)}), .checking = true},
       "autofix-step-node:pending>pending autofix-step-russia:pending>running autofix-step-internet:running>pending "
       "autofix-step-devices:pending>pending autofix-step-solution:pending:last>none "},
      {"not checking: no spinning node",
       {.checking = false},
       "autofix-step-node:pending>pending autofix-step-russia:pending>pending autofix-step-internet:pending>pending "
       "autofix-step-devices:pending>pending autofix-step-solution:pending:last>none "},
      {"the backend's states, russia skipped without cities",
       {.state =
            stateWith({step(Key::node, State::ok), step(Key::russia, State::skipped), step(Key::internet, State::fail),
                       step(Key::devices, State::ok), step(Key::solution, State::running)}),
        .checking = true,
        .facts = facts(true, false, true)},
       "autofix-local-tunnel:fail>ok autofix-local-direct:ok>ok autofix-step-node:ok>fail "
       "autofix-step-internet:fail>ok autofix-step-devices:ok>running autofix-step-solution:running:last>none "},
      {"server steps hidden",
       {.state = stateWith({step(Key::node, State::ok)}), .facts = facts(true, false, true), .showServerSteps = false},
       "autofix-local-tunnel:fail>none autofix-local-direct:ok:last>none "},
      {"server steps hidden, settling node",
       {.state = stateWith({step(Key::node, State::ok)}, /*settling=*/true),
        .facts = facts(true, false, true, /*stuck=*/true),
        .showServerSteps = false},
       "autofix-local-tunnel:warn>none autofix-local-direct:skipped:last>none "},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(StepsCard::rows(c.props, keys())), c.rows) << c.what;
}

TEST(AutofixStepsCardTest, ServerRowsCarryTheirStepTitleAndLocationAndLocalRowsNeither) {
  const StepsCardProps props{
      .state = stateWith({step(Key::russia, State::ok, {probe("riga")})}),
      .facts = facts(false, std::nullopt, true),
      .locationLabel = "Latvia · Riga",
  };
  const std::vector<StepsCard::Row> rows = StepsCard::rows(props, keys());
  // Six rows are one local row, since without a connection there is no tunnel row, and five server
  // rows. ASSERT stops the test here on another count, because the lines below index into the
  // vector.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].row.title, "autofix_step_direct");
  EXPECT_FALSE(rows[0].row.step);
  EXPECT_EQ(rows[0].row.locationLabel, "");
  EXPECT_EQ(rows[2].keyName, "autofix-step-russia");
  EXPECT_EQ(rows[2].row.title, "autofix_step_reach");
  // ASSERT again, since the next line dereferences the optional step.
  ASSERT_TRUE(rows[2].row.step);
  EXPECT_EQ(rows[2].row.step->cities.size(), 1u);
  EXPECT_EQ(rows[2].row.locationLabel, "Latvia · Riga");
  EXPECT_FALSE(rows[1].row.step);  // node: no step of the backend yet
}

// Two conditions must hold together: this row has finished, and the next one is not pending. A row
// without a next state counts as done once it has finished itself.
TEST(AutofixStepsCardTest, TheConnectorIsDoneOnlyBetweenAFinishedRowAndOneThatHasBegun) {
  // Finished covers warn, fail and skipped as well as ok; the connector shows progress through the
  // list, not success.
  for (State state : {State::ok, State::warn, State::fail, State::skipped}) {
    EXPECT_TRUE(StepRow::connectorDone(state, State::running)) << state.name();
    EXPECT_TRUE(StepRow::connectorDone(state, std::nullopt)) << state.name();
    EXPECT_FALSE(StepRow::connectorDone(state, State::pending)) << state.name();
  }
  // An unfinished row keeps its connector open even when the row after it is already ok, which can
  // happen when steps do not finish in list order.
  EXPECT_FALSE(StepRow::connectorDone(State::running, State::ok));
  EXPECT_FALSE(StepRow::connectorDone(State::pending, State::ok));
}

// The node column joins two sources: the backend's node step, skipped when absent, and the local
// tunnel row when there is one. Worst-of then decides: an ok node with a failed tunnel gives fail,
// or warn while settling, and no state with a working tunnel gives ok because skipped yields to
// ok. With a missing step and an unmeasured tunnel both are skipped, and so is the column.
TEST(AutofixStepsSummaryTest, TheNodeShowsTheWorseOfTheBackendsAndTheLocalTunnelsState) {
  struct Case {
    const char* what;
    std::optional<AutofixState> state;
    std::optional<AutofixNetworkFacts> facts;
    State node;
  } cases[] = {
      {"node ok, tunnel failed here", stateWith({step(Key::node, State::ok)}), facts(true, false, true), State::fail},
      {"node ok, tunnel failed while settling", stateWith({step(Key::node, State::ok)}, true), facts(true, false, true),
       State::warn},
      {"node ok, tunnel fine", stateWith({step(Key::node, State::ok)}), facts(true, true, true), State::ok},
      {"node ok, was not connected", stateWith({step(Key::node, State::ok)}), facts(false, std::nullopt, true),
       State::ok},
      {"node failed, tunnel fine", stateWith({step(Key::node, State::fail)}), facts(true, true, true), State::fail},
      {"no node step, no facts", stateWith({}), std::nullopt, State::skipped},
      {"no node step, tunnel not measured", stateWith({}), facts(true, std::nullopt, true), State::skipped},
      {"no state, tunnel fine", std::nullopt, facts(true, true, true), State::ok},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepsSummary::summaryState({.state = c.state, .facts = c.facts}, Key::node), c.node) << c.what;
  }
  // Other steps take the backend's state alone, skipped when it has none.
  const StepsSummaryProps props{.state = stateWith({step(Key::internet, State::warn)}),
                                .facts = facts(true, false, false)};
  // These facts hold a failed tunnel and a failed direct connection, yet internet keeps the
  // backend's warn: local results do not leak into steps other than the node.
  EXPECT_EQ(StepsSummary::summaryState(props, Key::internet), State::warn);
  EXPECT_EQ(StepsSummary::summaryState(props, Key::devices), State::skipped);
}

TEST(AutofixStepsSummaryTest, ColumnsStartWithTheNetworkOnlyWhenItWasMeasured) {
  // The skipped russia step has no cities, so neither expected string below contains a russia
  // caption. The failed devices step shows that a column's state passes through unchanged.
  const AutofixState state =
      stateWith({step(Key::node, State::ok), step(Key::russia, State::skipped), step(Key::internet, State::ok),
                 step(Key::devices, State::fail), step(Key::solution, State::ok)});
  // Folds the columns into "caption:state " pairs, so one comparison covers their order and their
  // states.
  const auto captions = [](const std::vector<StepsSummary::Column>& columns) {
    std::string out;
    for (const StepsSummary::Column& c : columns)
      out += std::string(c.captionKey) + ":" + std::string(c.state.name()) + " ";
    return out;
  };
  EXPECT_EQ(captions(StepsSummary::columns({.state = state})),
            "autofix_short_node:ok autofix_short_internet:ok autofix_short_devices:fail autofix_short_solution:ok ");
  // Facts alone bring the network column in, even when what they report is a failure. There was no
  // connection, so direct being false is what makes it fail, and the node stays ok for want of a
  // tunnel row.
  EXPECT_EQ(captions(StepsSummary::columns({.state = state, .facts = facts(false, std::nullopt, false)})),
            "autofix_short_network:fail autofix_short_node:ok autofix_short_internet:ok autofix_short_devices:fail "
            "autofix_short_solution:ok ");
}

// Badge and status line are chosen independently. The notHelped phase has the warning colour and
// still says ready, while failed, noInternet and tunnelStuck share that colour and have no status
// line. The table must gain a row when a phase is added, since the loop visits only what is
// listed.
TEST(AutofixHeaderTest, TheBadgeAndStatusLineFollowThePhase) {
  struct Case {
    AutofixPhase phase;
    ui::Color color;
    std::optional<std::string> status;
  } cases[] = {
      {AutofixPhase::idle, kAccent, "autofix_status_checking"},
      {AutofixPhase::preparing, kAccent, "autofix_status_checking"},
      {AutofixPhase::starting, kAccent, "autofix_status_checking"},
      {AutofixPhase::checking, kAccent, "autofix_status_checking"},
      {AutofixPhase::forceStopping, kAccent, "autofix_status_checking"},
      {AutofixPhase::ready, kAccent, "autofix_status_ready"},
      {AutofixPhase::applying, kAccent, "autofix_status_ready"},
      {AutofixPhase::reconnecting, kAccent, "autofix_status_ready"},
      {AutofixPhase::checkout, kAccent, "autofix_status_ready"},
      {AutofixPhase::notHelped, kWarning, "autofix_status_ready"},
      {AutofixPhase::unconfirmed, kAccent, std::nullopt},
      {AutofixPhase::noSolution, kAccent, std::nullopt},
      {AutofixPhase::failed, kWarning, std::nullopt},
      {AutofixPhase::noInternet, kWarning, std::nullopt},
      {AutofixPhase::tunnelStuck, kWarning, std::nullopt},
      {AutofixPhase::done, kSuccess, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(name(c.phase)));
    EXPECT_EQ(Header::badgeOf(c.phase).color, c.color);
    // The key is an optional C string, so it is turned into an optional std::string before
    // comparing; this checks the text and keeps "no line" distinct from an empty one.
    const std::optional<const char*> status = Header::statusKey(c.phase, false);
    EXPECT_EQ(status ? std::optional<std::string>(*status) : std::nullopt, c.status);
    // A needed action silences the status line in each listed phase, including those that would
    // otherwise have one.
    EXPECT_EQ(Header::statusKey(c.phase, /*actionNeeded=*/true), std::nullopt);
  }
  // One icon is checked for each badge colour: success, warning and accent.
  EXPECT_EQ(Header::badgeOf(AutofixPhase::done).icon, ui::IconData{0xef76});
  EXPECT_EQ(Header::badgeOf(AutofixPhase::failed).icon, ui::IconData{0xe3f3});
  EXPECT_EQ(Header::badgeOf(AutofixPhase::checking).icon, ui::IconData{0xe663});
}

// ---- The views drawn ----

ui::KeyRef named(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Placed as a row places it, free to take its own size.
ui::WidgetPtr loose(ui::WidgetPtr child) {
  // The fixture's box is 360 wide and would impose that width on its child; the Align in between
  // lets a glyph keep the 26 by 26 that the size check reads.
  return ui::Align::create({.alignment = ui::AlignmentDirectional::centerStart, .child = std::move(child)});
}

// Holds a widget tester and texts that answer their keys, so the drawn views can be searched by
// key name. GoogleTest builds a new fixture for each test, and no widget state passes from one to
// the next.
class AutofixTopViewsTest : public ::testing::Test {
 protected:
  AutofixTopViewsTest() { ui::text_testing::ensureGuiApplication(); }

  // The wrappers are the same on each call, so a second show in one test updates the view in place
  // instead of starting afresh. The glyph's switch and the bar's slide depend on this: a view
  // built anew would stand at its value at once.
  void show(ui::WidgetPtr view) {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = texts,
         .child = ui::Align::create({.alignment = ui::Alignment::topCenter,
                                     .child = ui::SizedBox::create({.width = 360, .child = std::move(view)})})}));
  }

  // Must be declared before scope, which takes the tester's executor as it is constructed. Members
  // are destroyed in reverse order, so the scope ends while the tester still exists.
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::shared_ptr<const l10n::Localizations> texts =
      std::make_shared<const l10n::Localizations>(l10n::Localizations::empty(l10n::Locale("en")));
};

TEST_F(AutofixTopViewsTest, EachGlyphIsKeyedByItsStateAndAChangeSwitchesThem) {
  for (State state : {State::pending, State::running, State::ok, State::warn, State::fail, State::skipped}) {
    show(loose(StepGlyph::create({.state = state, .size = 26})));
    tester.pump(300ms);
    // A count of one also proves that the glyph from the previous turn of the loop is gone after
    // 300 ms.
    EXPECT_EQ(ui::find::byKey(named(std::string(state.name()))).count(), 1u) << state.name();
  }
  // No size is given from here on, so the 26 by 26 checked at the end is the default.
  show(loose(StepGlyph::create({.state = State::running})));
  tester.pump(300ms);
  show(loose(StepGlyph::create({.state = State::ok})));
  tester.pump(100ms);
  // Midway the old glyph scales out while the new one scales in.
  EXPECT_TRUE(ui::find::byKey(named("running")).exists());
  EXPECT_TRUE(ui::find::byKey(named("ok")).exists());
  // Brings the time since the change to 300 ms, the full length of the switch, after which only
  // the new glyph may remain.
  tester.pump(200ms);
  EXPECT_FALSE(ui::find::byKey(named("running")).exists());
  EXPECT_TRUE(ui::find::byKey(named("ok")).exists());
  EXPECT_EQ(tester.getSize(ui::find::byType<StepGlyph>()), ui::Size(26, 26));
}

// The state has no solution step and the card is not checking, so that row is the single pending
// glyph. Each of the other glyph counts likewise follows from one given step or fact.
TEST_F(AutofixTopViewsTest, TheCardDrawsItsRowsGlyphsChipsAndHideButton) {
  int hidden = 0;
  show(StepsCard::create(
      {.state = stateWith({step(Key::node, State::ok),
                           step(Key::russia, State::fail, {probe("moscow"), probe("kazan", false)}),
                           step(Key::internet, State::warn, {}, {probe("youtube", false), probe("telegram")}),
                           step(Key::devices, State::ok, {}, {}, {probe("korvel-draxo", false), probe("wg")})}),
       .facts = facts(true, true, true),
       .locationLabel = "Germany · Frankfurt",
       .onHide = [&hidden] { ++hidden; }}));
  tester.pump(1s);
  EXPECT_TRUE(ui::find::byKey(named("autofix-local-direct")).exists());
  EXPECT_TRUE(ui::find::byKey(named("autofix-local-tunnel")).exists());
  EXPECT_TRUE(ui::find::byKey(named("autofix-step-russia")).exists());
  EXPECT_TRUE(ui::find::text("autofix_step_russia").exists());
  // Two local rows ok, node ok, devices ok.
  EXPECT_EQ(ui::find::byKey(named("ok")).count(), 4u);
  EXPECT_EQ(ui::find::byKey(named("fail")).count(), 1u);
  EXPECT_EQ(ui::find::byKey(named("warn")).count(), 1u);
  EXPECT_EQ(ui::find::byKey(named("pending")).count(), 1u);
  struct ChipAt {
    const char* row;
    const char* label;
  } chips[] = {{"autofix-step-russia", "autofix_city_moscow"},
               {"autofix-step-russia", "autofix_city_kazan"},
               {"autofix-step-internet", "YouTube"},
               {"autofix-step-internet", "Telegram"},
               {"autofix-step-devices", "DRAXO"},
               {"autofix-step-devices", "WireGuard"}};
  // Each chip is sought inside its own row, so a label drawn under the wrong step fails even
  // though it is on the card.
  for (const ChipAt& chip : chips) {
    EXPECT_EQ(ui::find::descendant(ui::find::byKey(named(chip.row)), ui::find::text(chip.label)).count(), 1u)
        << chip.label;
  }
  // Six is the total of the labels above; a stray chip in another row would raise it.
  EXPECT_EQ(ui::find::byType<Chip>().count(), 6u);
  tester.tap(ui::find::byKey(named("autofix-steps-hide")));
  EXPECT_EQ(hidden, 1);
}

TEST_F(AutofixTopViewsTest, ACardWithoutServerStepsOrHideListsOnlyTheLocalRows) {
  // Being connected gives two local rows, tunnel and direct. No onHide is passed, and without that
  // callback the card draws no hide button.
  show(StepsCard::create({.facts = facts(true, false, true), .showServerSteps = false}));
  tester.pump(1s);
  EXPECT_EQ(ui::find::byType<StepRow>().count(), 2u);
  EXPECT_FALSE(ui::find::byKey(named("autofix-steps-hide")).exists());
  EXPECT_FALSE(ui::find::text("autofix_step_node").exists());
}

TEST_F(AutofixTopViewsTest, TheSummaryIsOneTappableCard) {
  int taps = 0;
  show(StepsSummary::create({.state = stateWith({step(Key::node, State::ok), step(Key::internet, State::fail)}),
                             .facts = facts(true, true, true),
                             .onTap = [&taps] { ++taps; }}));
  tester.pump(1s);
  EXPECT_TRUE(ui::find::text("autofix_steps_done").exists());
  EXPECT_TRUE(ui::find::text("autofix_short_network").exists());
  // The network, then five steps (russia has no step and stays).
  EXPECT_EQ(ui::find::byType<StepGlyph>().count(), 6u);
  // The devices step is not in the state, yet its column is drawn as skipped and can be tapped. A
  // tap on a caption and one on the card as a whole must both reach onTap, hence two taps in the
  // end.
  tester.tap(ui::find::text("autofix_short_devices"));
  tester.tap(ui::find::byKey(named(StepsSummary::kKey)));
  EXPECT_EQ(taps, 2);
}

// The fixture's width of 360 turns a value into pixels: 1 fills 360, 0.5 fills 180 and 0 fills
// nothing.
TEST_F(AutofixTopViewsTest, TheProgressBarClampsItsValueAndSlidesToANewOne) {
  // Measures the coloured part itself, the first container inside the fractional box, and looks it
  // up anew on each call because the size changes between pumps.
  const auto fillWidth = [this] {
    return tester
        .getSize(ui::find::descendant(ui::find::byType<ui::FractionallySizedBox>(), ui::find::byType<ui::Container>())
                     .first())
        .width;
  };
  EXPECT_EQ(ProgressBar::filled(-0.5), 0);
  EXPECT_EQ(ProgressBar::filled(0.4), 0.4);
  EXPECT_EQ(ProgressBar::filled(1.7), 1);

  // The value 2 is out of range on purpose: clamped to 1 it must fill exactly the 360 available
  // and not run past them.
  show(ProgressBar::create({.value = 2}));
  tester.pump();
  // The first show stands at its value.
  EXPECT_DOUBLE_EQ(fillWidth(), 360);
  // Clamped to 0, this also empties the bar, so the next slide starts from a known width.
  show(ProgressBar::create({.value = -1}));
  tester.pump(600ms);
  EXPECT_DOUBLE_EQ(fillWidth(), 0);
  // The slide runs from 0 to 180 over 600 ms. After 300 ms a linear one would stand at 90, so a
  // width between 90 and 180 proves both that it is still moving and that it eases out.
  show(ProgressBar::create({.value = 0.5}));
  tester.pump(300ms);
  const double midway = fillWidth();
  // Ease-out: past the linear half-way point, short of the end.
  EXPECT_GT(midway, 90);
  EXPECT_LT(midway, 180);
  tester.pump(300ms);
  EXPECT_DOUBLE_EQ(fillWidth(), 180);
}

TEST_F(AutofixTopViewsTest, TheHeaderShowsTheLocationAndStatusLines) {
  show(Header::create({.phase = AutofixPhase::checking, .locationLabel = "Germany · Frankfurt"}));
  tester.pump(500ms);
  EXPECT_TRUE(ui::find::text("autofix_title").exists());
  EXPECT_TRUE(ui::find::text("VPN · Germany · Frankfurt").exists());
  EXPECT_TRUE(ui::find::text("autofix_status_checking").exists());
  // Leaves out the location label and sets actionNeeded, so both lines below the title must go,
  // although the ready phase alone would have a status.
  show(Header::create({.phase = AutofixPhase::ready, .actionNeeded = true}));
  tester.pump(500ms);
  EXPECT_FALSE(ui::find::text("autofix_status_ready").exists());
  EXPECT_FALSE(ui::find::byWidgetPredicate(
                   [](const ui::Widget& w) {
                     // The cast gives null for widgets that are not texts, and the && below keeps
                     // those from being read.
                     const auto* text = dynamic_cast<const ui::Text*>(&w);
                     // Searching backwards from position 0 can match only at the start, so this is
                     // a prefix test. It catches a location line with any label, or with an empty
                     // one.
                     return text && text->props.data.rfind("VPN · ", 0) == 0;
                   },
                   "location line")
                   .exists());
}

// ---- Screenshots ----

enum class Shot { checking, summary };

// Each call builds its own screen, so no animation or widget state carries over between shots or
// looks.
void take(const screen_testing::ScreenLook& look, Shot shot) {
  // A width of 400 less the padding of 20 on either side leaves 360, the width the view tests
  // above use.
  screen_testing::AppScreen screen(look, {400, 640});
  ui::WidgetList children;
  if (shot == Shot::checking) {
    // Russia is still running but already has one passed and one failed city, so the picture shows
    // chips beside a spinner.
    const AutofixState state = stateWith(
        {step(Key::node, State::ok), step(Key::russia, State::running, {probe("moscow"), probe("spb", false)})});
    children = {Header::create({.phase = AutofixPhase::checking, .locationLabel = "Deutschland · Frankfurt"}),
                ui::SizedBox::create({.height = 14}), ProgressBar::create({.value = 0.3}),
                ui::SizedBox::create({.height = 16}),
                StepsCard::create({.state = state,
                                   .checking = true,
                                   .facts = facts(true, false, true),
                                   .locationLabel = "Deutschland · Frankfurt"})};
  } else {
    // Russia is skipped without cities and has no column, which leaves the network and four steps.
    // The node step is ok, but the facts report a tunnel that carries nothing, so its glyph shows
    // fail.
    const AutofixState state = stateWith({step(Key::node, State::ok), step(Key::russia, State::skipped),
                                          step(Key::internet, State::fail, {}, {probe("youtube", false)}),
                                          step(Key::devices, State::ok), step(Key::solution, State::ok)});
    children = {Header::create({.phase = AutofixPhase::ready, .locationLabel = "Deutschland · Frankfurt"}),
                ui::SizedBox::create({.height = 14}), ProgressBar::create({.value = 1}),
                ui::SizedBox::create({.height = 16}),
                StepsSummary::create({.state = state, .facts = facts(true, false, true), .onTap = [] {}})};
  }
  // Stretching makes the children take the full 360, so the cards are not drawn at widths of their
  // own.
  screen.show(ui::Padding::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(20)),
                                   .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                .children = std::move(children)})}));
  // The spinners never settle: let the switches and slides end.
  screen.tester().pump(1s);
  // Waits before the capture, since a picture taken with images still loading could differ from
  // run to run.
  screen.waitForImages();
  screen.screenshot(shot == Shot::checking ? "autofix_steps_checking" : "autofix_steps_summary");
  screen.expectCleanAssets();
}

TEST(AutofixTopScreensTest, TheCardWhileCheckingAndTheSummaryAfterACheck) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    // Names the look in any failure below; take itself adds no such context.
    SCOPED_TRACE(look.name());
    take(look, Shot::checking);
    take(look, Shot::summary);
  }
}

}  // namespace
}  // namespace korvel::app
