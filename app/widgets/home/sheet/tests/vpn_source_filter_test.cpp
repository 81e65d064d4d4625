// The source filter of the services list: which sources a list falls into and in what order,
// which source is really in force, what passes it, what each option counts and reads, and the
// control itself: hidden for a single source, the picker's options, and a pick reported and
// handed on.

#include "app/widgets/home/sheet/vpn_source_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/business/business_state.h"
#include "app/widgets/home/sheet/tests/sheet_test_services.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/log/capture.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using json::Json;
using sheet_testing::service;

// With neither an organisation, guest access nor a tier in the record, the service falls through
// every check of vpnGroupKindOf and ends as personal, as long as BusinessState holds no grant for
// its id.
ActiveServicePtr personal(const char* id) { return service({{"id", id}}); }
ActiveServicePtr sharedTier(const char* id) { return service({{"id", id}, {"vpn_tier", "shared"}}); }
// The sharing person matters to the list's own groups, which are keyed "friend:" plus the name.
// The filter puts all such services under the one key "friends", so the cases vary the name to
// show that it makes no difference.
ActiveServicePtr friendOf(const char* id, const char* by) {
  return service({{"id", id}, {"access", "guest"}, {"shared_by", by}});
}
// The organisation id sits in the record itself, so the service is a company one even with an
// empty BusinessState. Without a name the record has no corporate_company_name at all, which lets
// a test reach the fallback labels.
ActiveServicePtr company(const char* id, const char* org, const char* name = nullptr) {
  Json record{{"id", id}, {"access", "corporate"}, {"corporate_organization_id", org}};
  if (name != nullptr) record["corporate_company_name"] = name;
  return service(record);
}
ActiveServicePtr freeTier(const char* id) { return service({{"id", id}, {"vpn_tier", "free"}}); }

// Joins each key with the size of its group, such as "personal=2", so one comparison checks the
// order, the keys and the counts. A source that is offered but has no services still shows, as
// "free=0".
std::vector<std::string> keysOf(const VpnSourceGroups& groups) {
  std::vector<std::string> keys;
  for (const auto& [key, services] : groups) keys.push_back(key + "=" + std::to_string(services.size()));
  return keys;
}

// Keeps the order of the list, so comparing the result also checks that filtering does not reorder
// services.
std::vector<std::string> idsOf(const ActiveServiceList& services) {
  std::vector<std::string> ids;
  for (const ActiveServicePtr& s : services) ids.push_back(s->id());
  return ids;
}

// One input list and the keysOf strings expected from it. The name becomes part of the test's
// name, so it has to be unique within the suite and made of letters, digits and underscores.
struct GroupingCase {
  const char* name;
  ActiveServiceList services;
  bool includeFree;
  std::vector<std::string> groups;
};

// BusinessState is one instance shared by the whole process, and vpnOrganizationOf asks it about
// services without an organisation of their own. A grant left by another test could turn a
// personal service into a company one, so it is reset on both sides of each case.
class VpnSourceGroupsTest : public ::testing::TestWithParam<GroupingCase> {
 protected:
  VpnSourceGroupsTest() { BusinessState::instance().reset(); }
  ~VpnSourceGroupsTest() override { BusinessState::instance().reset(); }
};

TEST_P(VpnSourceGroupsTest, SourcesComeInDisplayOrderWithTheirServices) {
  EXPECT_EQ(keysOf(vpnSourceGroups(GetParam().services, GetParam().includeFree)), GetParam().groups);
}

// The flag only adds an empty "free" entry when the list has no free service: p1 alone gives
// "free=0", while f1 with p1 gives "free=1" and no second entry. Free services already in the list
// get their group without the flag, as every_kind shows.
INSTANTIATE_TEST_SUITE_P(
    Lists, VpnSourceGroupsTest,
    ::testing::Values(
        GroupingCase{"only_personal", {personal("p1"), personal("p2")}, false, {"personal=2"}},
        GroupingCase{"personal_with_free_offered", {personal("p1")}, true, {"personal=1", "free=0"}},
        GroupingCase{
            "free_present_adds_no_empty_entry", {freeTier("f1"), personal("p1")}, true, {"personal=1", "free=1"}},
        // Kinds in display order whatever the list's order; companies in the order of their first
        // service; everyone sharing with the user in one entry.
        GroupingCase{"every_kind",
                     {friendOf("g1", "zoe"), company("c1", "org-2"), freeTier("f1"), sharedTier("s1"),
                      company("c2", "org-1"), friendOf("g2", "ann"), personal("p1"), company("c3", "org-2")},
                     false,
                     {"personal=1", "shared=1", "company:org-2=2", "company:org-1=1", "friends=2", "free=1"}}),
    [](const ::testing::TestParamInfo<GroupingCase>& info) { return std::string(info.param.name); });

// Here chosen is the stored key, which may name a source that is no longer there, and effective is
// the key that applies after the fallback. The ids in shown follow from effective, not from
// chosen.
struct FilterCase {
  const char* name;
  ActiveServiceList services;
  std::string chosen;
  bool includeFree;
  std::string effective;
  std::vector<std::string> shown;
};

// Needs the same clean BusinessState as the grouping cases, since the source of a service can
// depend on grants.
class FilterVpnSourcesTest : public ::testing::TestWithParam<FilterCase> {
 protected:
  FilterVpnSourcesTest() { BusinessState::instance().reset(); }
  ~FilterVpnSourcesTest() override { BusinessState::instance().reset(); }
};

// Both functions get the same arguments, so a case fails if the filter and the reported source
// stop agreeing on the fallback.
TEST_P(FilterVpnSourcesTest, TheEffectiveSourceDecidesWhatPasses) {
  const FilterCase& c = GetParam();
  EXPECT_EQ(effectiveVpnSource(c.services, c.chosen, c.includeFree), c.effective);
  EXPECT_EQ(idsOf(filterVpnSources(c.services, c.chosen, c.includeFree)), c.shown);
}

// A key counts only if it names one of at least two sources. Two personal services make one
// source, so a stored "free" reads as "all" and both pass. One personal service plus the free
// offer makes two, so "free" stays in force and passes nothing, as the list has no free service.
// Personal and shared without the offer are two sources, but "free" is not among them, so the
// result is "all" again.
INSTANTIATE_TEST_SUITE_P(
    Choices, FilterVpnSourcesTest,
    ::testing::Values(
        FilterCase{"single_source_ignores_the_stored_key",
                   {personal("p1"), personal("p2")},
                   "free",
                   false,
                   "all",
                   {"p1", "p2"}},
        FilterCase{"company_in_list_order",
                   {company("c1", "org-1"), personal("p1"), company("c2", "org-1")},
                   "company:org-1",
                   false,
                   "company:org-1",
                   {"c1", "c2"}},
        FilterCase{"company_gone_falls_back_to_all",
                   {personal("p1"), friendOf("g1", "zoe")},
                   "company:org-1",
                   false,
                   "all",
                   {"p1", "g1"}},
        FilterCase{"friends_of_several_people",
                   {personal("p1"), friendOf("g1", "a"), friendOf("g2", "b")},
                   "friends",
                   false,
                   "friends",
                   {"g1", "g2"}},
        FilterCase{"offered_free_is_a_source_of_its_own", {personal("p1")}, "free", true, "free", {}},
        FilterCase{
            "free_not_offered_is_no_source", {personal("p1"), sharedTier("s1")}, "free", false, "all", {"p1", "s1"}}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// Mounts the real control in a test app. The picks it reports collect in picked, and the tester's
// executor is the current one for as long as the fixture lives.
class VpnSourceFilterTest : public ::testing::Test {
 protected:
  VpnSourceFilterTest() {
    ui::text_testing::ensureGuiApplication();
    BusinessState::instance().reset();
  }
  ~VpnSourceFilterTest() override {
    // Replacing the tree takes the filter down while picked still exists. Its onChanged callback
    // holds this fixture, and the members are destroyed only after this body has run.
    tester.pumpWidget(ui::SizedBox::create({}));
    BusinessState::instance().reset();
  }

  static ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }
  // The full and the compact form have separate texts for the "all" choice, "All VPNs" and "All",
  // so a test can tell which one was used. The company label is only a placeholder that the
  // company's name fills.
  static std::shared_ptr<const toolkit::l10n::Localizations> texts() {
    return widget_testing::texts({{"vpn_source_all", "All VPNs"},
                                  {"vpn_source_personal", "Personal"},
                                  {"vpn_source_shared", "Shared"},
                                  {"vpn_source_friends", "Shared with you"},
                                  {"vpn_source_free", "Free"},
                                  {"vpn_source_company", "{company}"},
                                  {"vpn_source_company_unnamed", "Company VPN"},
                                  {"vpn_sheet_filter_all", "All"},
                                  {"vpn_source_title", "Show VPNs"},
                                  {"vpn_source_hint", "Pick one source"},
                                  {"close", "Close"}});
  }

  // A fresh screen each time (the navigator keeps the page it was made with).
  void show(ActiveServiceList services, std::string selected, bool includeFree = false, bool compact = false) {
    // Pumping an empty box first drops the old navigator and its page. Without it a second show()
    // in the same test would keep displaying the first one's filter.
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.pumpWidget(widget_testing::app(
        ui::Column::create(
            {.children = {VpnSourceFilter::create({.services = std::move(services),
                                                   .selected = std::move(selected),
                                                   .freeOffered = includeFree,
                                                   .onChanged = [this](const std::string& k) { picked.push_back(k); },
                                                   .compact = compact})}}),
        texts()));
    tester.pump();
  }
  // Needs the button on screen, so show() must have run with at least two sources. Settling lets
  // the picker finish opening before its options are looked up or tapped.
  void open() {
    tester.tap(find::byKey(key(VpnSourceFilter::kKey)));
    tester.pumpAndSettle();
  }
  // Looks for the text inside that option alone, since the same label may also stand on the button
  // behind the picker. The result is a word so that a failed comparison prints something readable.
  std::string optionText(const std::string& source, const std::string& text) {
    return tester.elements(
                     find::descendant(find::byKey(key(VpnSourceFilter::kOptionKeyPrefix + source)), find::text(text)))
                   .empty()
               ? "missing"
               : "shown";
  }
  // True only if one of the option's icons is the check mark. An option with no icon, or with
  // other icons only, counts as unchecked, and so does an option that is not on screen.
  bool optionChecked(const std::string& source) {
    return !tester
                .elements(find::descendant(find::byKey(key(VpnSourceFilter::kOptionKeyPrefix + source)),
                                           find::byType<ui::Icon>()))
                .empty() &&
           [&] {
             for (const ui::Element* e : tester.elements(find::descendant(
                      find::byKey(key(VpnSourceFilter::kOptionKeyPrefix + source)), find::byType<ui::Icon>()))) {
               // The cast holds because the finder matched by type, so each element's widget is an
               // Icon.
               if (static_cast<const ui::Icon&>(*e->widget()).props.icon == ui::Icons::check) return true;
             }
             return false;
           }();
  }

  ui::WidgetTester tester;
  // Must stay below tester: members are built in order, and this one takes the tester's executor.
  // Destruction runs the other way, so the scope ends before the executor goes.
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::vector<std::string> picked;
};

TEST_F(VpnSourceFilterTest, CountsAndLabelsOfEachOption) {
  // The record of c3 carries no company name, so its label has to come from this grant, with the
  // outer blanks trimmed.
  BusinessState::instance().setGrants({Json{{"id", 1},
                                            {"organization_id", "org-3"},
                                            {"company_name", "  Granted Co "},
                                            {"vpn", {{"data", {{"service_id", "c3"}}}}}}});
  // Five services in four sources: p1 is personal, c1 to c3 are one company each, and g1 is shared
  // with the user. The padded " Acme " checks that a name from the record is trimmed as well.
  const ActiveServiceList services{personal("p1"), company("c1", "org-1", " Acme "), company("c2", "org-2"),
                                   company("c3", "org-3"), friendOf("g1", "zoe")};
  const VpnSourceGroups groups = vpnSourceGroups(services, /*includeFree=*/true);
  const std::shared_ptr<const toolkit::l10n::Localizations> t = texts();
  struct Row {
    std::string key;
    std::string label;
    int count;
  };
  // With the free offer "all" is 5 services plus 1 for the offer, 6 in total. "free" counts 1
  // although its group is empty, because the offer itself is counted. The company org-2 has no
  // name in its record or in a grant and gets the general text.
  for (const Row& row : {Row{"all", "All VPNs", 6}, Row{"personal", "Personal", 1}, Row{"company:org-1", "Acme", 1},
                         Row{"company:org-2", "Company VPN", 1}, Row{"company:org-3", "Granted Co", 1},
                         Row{"friends", "Shared with you", 1}, Row{"free", "Free", 1}}) {
    EXPECT_EQ(VpnSourceFilter::label(row.key, groups, *t), row.label) << row.key;
    EXPECT_EQ(VpnSourceFilter::count(row.key, groups, services, true), row.count) << row.key;
  }
  // Without the offer "all" counts the services alone.
  EXPECT_EQ(VpnSourceFilter::count("all", vpnSourceGroups(services, false), services, false), 5);
  // The organisation id is cut off, so the recorded setting tells the kind of source but not which
  // company it was.
  EXPECT_EQ(VpnSourceFilter::settingValue("company:org-1"), "company");
  EXPECT_EQ(VpnSourceFilter::settingValue("friends"), "friends");
}

// What hides the control is the number of sources, not of services: two personal services are
// still one source.
TEST_F(VpnSourceFilterTest, ASingleSourceShowsNothingAndTakesNoRoom) {
  show({personal("p1"), personal("p2")}, "personal");
  EXPECT_FALSE(find::byKey(key(VpnSourceFilter::kKey)).exists());
  // The offered free source makes two.
  show({personal("p1"), personal("p2")}, "all", /*includeFree=*/true);
  EXPECT_TRUE(find::byKey(key(VpnSourceFilter::kKey)).exists());
}

TEST_F(VpnSourceFilterTest, ThePickerListsAllThenEachSourceAndAPickIsRecordedAndHandedOn) {
  const ActiveServiceList services{personal("p1"), company("c1", "org-1", "Acme"), personal("p2")};
  // The selection stays at this company for the whole test. Picks only reach the callback, and
  // nothing feeds them back into the control.
  show(services, "company:org-1");
  EXPECT_TRUE(find::descendant(find::byKey(key(VpnSourceFilter::kKey)), find::text("Acme")).exists())
      << "the button reads the effective source";
  open();
  EXPECT_TRUE(find::text("Show VPNs").exists());
  EXPECT_TRUE(find::text("Pick one source").exists());
  EXPECT_EQ(optionText("all", "All VPNs"), "shown");
  // The number is a text of its own inside the option: 3 for p1, c1 and p2, and below it 2 for p1
  // and p2.
  EXPECT_EQ(optionText("all", "3"), "shown");
  EXPECT_EQ(optionText("personal", "2"), "shown");
  EXPECT_EQ(optionText("company:org-1", "Acme"), "shown");
  EXPECT_TRUE(optionChecked("company:org-1"));
  EXPECT_FALSE(optionChecked("all"));
  // A smaller top means higher on the screen, so these two checks together give the order all,
  // personal, company.
  EXPECT_LT(tester.getRect(find::byKey(key("vpn-source-option-all"))).top,
            tester.getRect(find::byKey(key("vpn-source-option-personal"))).top);
  EXPECT_LT(tester.getRect(find::byKey(key("vpn-source-option-personal"))).top,
            tester.getRect(find::byKey(key("vpn-source-option-company:org-1"))).top);

  // Closing without a pick changes nothing.
  tester.tap(find::byKey(key(VpnSourceFilter::kCloseKey)));
  tester.pumpAndSettle();
  EXPECT_FALSE(find::text("Show VPNs").exists());
  EXPECT_TRUE(picked.empty());

  // A pick, also of the source in force, is recorded as the setting change and handed on.
  log::ScopedLogCapture logs;
  open();
  // This source is already selected, so the tap shows that a repeated pick is not swallowed.
  tester.tap(find::byKey(key("vpn-source-option-company:org-1")));
  tester.pumpAndSettle();
  open();
  tester.tap(find::byKey(key("vpn-source-option-personal")));
  tester.pumpAndSettle();
  // Runs what is still queued on the executor, so that work started by the picks is done before
  // the results are read.
  tester.executor().runUntilIdle();
  EXPECT_EQ(picked, (std::vector<std::string>{"company:org-1", "personal"}));
  EXPECT_TRUE(logs.containsFragment("setting_changed setting=vpn_source_filter value=company"))
      << ::testing::PrintToString(logs.formatted());
  EXPECT_TRUE(logs.containsFragment("setting_changed setting=vpn_source_filter value=personal"));
}

TEST_F(VpnSourceFilterTest, TheCompactFormReadsTheShortAllAndSitsFlush) {
  // No source is called "gone", so the control falls back to "all", the one choice whose text
  // differs between the two forms.
  show({personal("p1"), sharedTier("s1")}, "gone", /*includeFree=*/false, /*compact=*/true);
  EXPECT_TRUE(find::descendant(find::byKey(key(VpnSourceFilter::kKey)), find::text("All")).exists());
  // Measured before the next show(), which replaces the tree.
  const ui::Rect compact = tester.getRect(find::byKey(key(VpnSourceFilter::kKey)));
  show({personal("p1"), sharedTier("s1")}, "gone");
  EXPECT_TRUE(find::descendant(find::byKey(key(VpnSourceFilter::kKey)), find::text("All VPNs")).exists());
  const ui::Rect inList = tester.getRect(find::byKey(key(VpnSourceFilter::kKey)));
  // The filter is the first child of the column, so a top of 0 means that it adds no space above
  // itself.
  EXPECT_EQ(compact.top, 0) << "no room above the compact form";
  EXPECT_LT(compact.height(), inList.height()) << "nor around its text";
}

}  // namespace
}  // namespace korvel::app
