/*
 * Checks how services are sorted into the groups of a list, how those groups are keyed and how a
 * source filter narrows the list. The grouping rows turn JSON records into services, group them
 * and compare a short text form of the result, which shows group order, keys and members at once.
 * The other tests cover the two kinds of key, one per list group and one per source, and the
 * conditions under which the filter acts.
 */
#include "app/widgets/home/sheet/vpn_list_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/widgets/home/sheet/vpn_source_filter.h"
#include "app/widgets/home/sheet/tests/sheet_test_services.h"

namespace korvel::app {
namespace {

using sheet_testing::service;

// "key:id,id" per group.
std::vector<std::string> shape(const std::vector<VpnListGroup>& groups) {
  // Flattening the groups to strings makes a failure readable and compares the order of groups and
  // of their services in one step.
  std::vector<std::string> out;
  for (const VpnListGroup& g : groups) {
    std::string line = g.key + ":";
    // The comma goes before each id except the first. Keys and ids may hold colons themselves:
    // "free:free:saved" is the group "free" with the service "free:saved".
    for (std::size_t i = 0; i < g.services.size(); ++i) line += (i ? "," : "") + g.services[i]->id();
    out.push_back(line);
  }
  return out;
}

// The records are in the order the services arrive, which matters: it decides the order inside a
// group and among groups of the same kind.
struct GroupCase {
  const char* name;
  std::vector<json::Json> records;
  std::vector<std::string> groups;
};

class GroupServicesTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupServicesTest, GroupsInKindOrderThenFirstSeen) {
  ActiveServiceList services;
  for (const json::Json& r : GetParam().records) services.push_back(service(r));
  EXPECT_EQ(shape(groupServicesForList(services)), GetParam().groups);
}

// Kinds come in a fixed order: personal, shared, company, friend, free. Within a kind the first
// one seen leads, not the alphabet, so zoe stands before adam and org-2 before org-1. The last row
// feeds the kinds in nearly reversed order to show that arrival does not move them. Its first
// record has no tier and is placed among the free ones by its id alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupServicesTest,
    ::testing::Values(GroupCase{"own_and_free",
                                {{{"id", "f"}, {"vpn_tier", "free"}}, {{"id", "a"}}, {{"id", "b"}}},
                                {"personal:a,b", "free:f"}},
                      GroupCase{"guests_by_owner_in_first_seen_order",
                                {{{"id", "g1"}, {"access", "guest"}, {"shared_by", "zoe"}},
                                 {{"id", "g2"}, {"access", "guest"}, {"shared_by", "adam"}},
                                 {{"id", "g3"}, {"access", "guest"}, {"shared_by", "zoe"}}},
                                {"friend:zoe:g1,g3", "friend:adam:g2"}},
                      GroupCase{"guests_without_owner_share_one_group",
                                {{{"id", "g1"}, {"access", "guest"}}, {{"id", "g2"}, {"access", "guest"}}},
                                {"friend:unknown:g1,g2"}},
                      // A company service of no known organisation is a guest's service.
                      GroupCase{"company_without_organisation_is_guest",
                                {{{"id", "c"}, {"access", "corporate"}}},
                                {"friend:unknown:c"}},
                      GroupCase{"organisation_comes_before_shared_tier",
                                {{{"id", "s"}, {"vpn_tier", "shared"}},
                                 {{"id", "c"}, {"vpn_tier", "shared"}, {"corporate_organization_id", "org-1"}}},
                                {"shared:s", "company:org-1:c"}},
                      GroupCase{"every_kind_in_order",
                                {{{"id", "free:saved"}},
                                 {{"id", "g"}, {"access", "guest"}, {"shared_by", "kim"}},
                                 {{"id", "c2"}, {"corporate_organization_id", "org-2"}},
                                 {{"id", "c1"}, {"corporate_organization_id", "org-1"}},
                                 {{"id", "s"}, {"vpn_tier", "shared"}},
                                 {{"id", "p"}}},
                                {"personal:p", "shared:s", "company:org-2:c2", "company:org-1:c1", "friend:kim:g",
                                 "free:free:saved"}}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

// The widget key loses the "company:" prefix but keeps "friend:".
TEST(VpnListGroupTest, WidgetKeyDropsTheCompanyPrefixAndSourceKeysFoldFriends) {
  EXPECT_EQ((VpnListGroup{.kind = VpnGroupKind::corporate, .key = "company:org-1"}).widgetKey(),
            "vpn-subscription-org-1");
  EXPECT_EQ((VpnListGroup{.key = "friend:zoe"}).widgetKey(), "vpn-subscription-friend:zoe");
  // The source key puts guests of every owner under "friends", while the list key below keeps one
  // group per owner.
  EXPECT_EQ(vpnGroupSourceKey(*service({{"access", "guest"}, {"shared_by", "zoe"}})), "friends");
  EXPECT_EQ(vpnListGroupKey(*service({{"access", "guest"}, {"shared_by", "zoe"}})), "friend:zoe");
  EXPECT_EQ(vpnGroupSourceKey(*service({{"corporate_organization_id", "org-9"}})), "company:org-9");
}

// The first list has three services but two sources, as both guests count as "friends" whoever
// shared them.
TEST(FilterVpnSourcesTest, FiltersOnlyWhenTheSourceIsOneOfTwoOrMore) {
  const ActiveServiceList two = {service({{"id", "p"}}),
                                 service({{"id", "g1"}, {"access", "guest"}, {"shared_by", "a"}}),
                                 service({{"id", "g2"}, {"access", "guest"}, {"shared_by", "b"}})};
  EXPECT_EQ(filterVpnSources(two, "friends", false).size(), 2u);
  EXPECT_EQ(filterVpnSources(two, "personal", false).size(), 1u);
  EXPECT_EQ(filterVpnSources(two, "all", false).size(), 3u);
  // No service here is free, so the choice matches no source and the full list comes back instead
  // of an empty one.
  EXPECT_EQ(filterVpnSources(two, "free", false).size(), 3u);
  // Two services of a single source: there is nothing to choose between, and both stay.
  const ActiveServiceList one = {service({{"id", "p1"}}), service({{"id", "p2"}})};
  EXPECT_EQ(filterVpnSources(one, "personal", false).size(), 2u);
}

}  // namespace
}  // namespace korvel::app
