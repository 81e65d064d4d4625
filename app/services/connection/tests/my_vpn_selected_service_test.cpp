// Which of the account's services the home screen selects.

#include <gtest/gtest.h>

#include <map>

#include "app/services/connection/my_vpn.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/protocols/vpn_protocol_factory.h"

namespace korvel::app {
namespace {

using T = VPNProtocolType;

// Checks resolveSelectedService as a table: each row names a list, an optional earlier selection,
// the options and the service expected. The strings here are JSON fragments that the fixture's
// constructor splices into service objects, so they have no braces and no trailing comma. The
// services live in a pool by id; lists share the pool's objects while the earlier selection is a
// separate copy, which lets the loop check which object was returned as well as which id. The last
// test pins what the fixtures mean, so a wrong row can be told from a wrong fixture.
const std::string kDraxo = R"("configuration_summary":true,"protocols":[{"id":"korvel-draxo","artefact_kinds":["config_json"]}])";
// Has a configuration, but not for the table's default kind: such a service counts as unable to
// connect there.
const std::string kWireGuard = R"("configuration_summary":true,"protocols":[{"id":"wireguard","artefact_kinds":["peer1_conf"]}])";
// Names a protocol but carries no configuration for it, so it cannot connect with any kind.
const std::string kNothing = R"("protocol_id":"openvpn")";

class SelectedServiceTest : public testing::ControllerTest {
 protected:
  SelectedServiceTest() {
    // A prefix must end in a comma because another fragment follows it. The four pair entries
    // differ only in how their fields are written: the exit id as text or as a number, and the
    // entry flag as true, false or the text "true". Only a real boolean true makes an entry.
    const std::pair<const char*, std::string> fields[] = {
        {"p1", kDraxo},
        {"p2", kDraxo},
        {"pw", kWireGuard},
        {"pn", kNothing},
        {"ps", R"("split_tunneling":true,)" + kDraxo},
        {"free:1", R"("service_tier":"free",)" + kDraxo},
        {"free:2", R"("vpn_tier":"free","split_tunneling":true,)" + kDraxo},
        {"sh", R"("vpn_tier":"shared",)" + kDraxo},
        {"shn", R"("vpn_tier":"shared",)" + kNothing},
        {"g", R"("access":"guest",)" + kDraxo},
        {"gn", R"("access":"guest",)" + kNothing},
        {"gs", R"("access":"guest","split_tunneling":true,)" + kDraxo},
        {"corp", R"("corporate_organization_id":"7","split_tunneling":true,)" + kDraxo},
        {"42", kDraxo},
        {"e", R"("is_ru_auto_pair_entry":true,"paired_exit_service_id":"42",)" + kDraxo},
        {"e2", R"("is_ru_auto_pair_entry":true,"paired_exit_service_id":42,)" + kDraxo},
        {"e3", R"("is_ru_auto_pair_entry":false,"paired_exit_service_id":"42",)" + kDraxo},
        {"e4", R"("is_ru_auto_pair_entry":"true","paired_exit_service_id":"42",)" + kDraxo},
        {"gone", kDraxo},
        {"gonesplit", R"("split_tunneling":true,)" + kDraxo},
    };
    // Puts the id in front of the fragment, giving for example
    // {"id":"pn","protocol_id":"openvpn"}.
    for (const auto& [id, text] : fields) pool[id] = service(std::string(R"({"id":")") + id + "\"," + text + "}");
  }

  // Keeps the order given, which matters because many rules take the first match. An id missing
  // from the pool makes at() throw, so a typo in a row cannot pass unnoticed.
  ActiveServiceList listOf(const std::vector<std::string>& ids) {
    ActiveServiceList out;
    for (const std::string& id : ids) out.push_back(pool.at(id));
    return out;
  }
  // Another copy of the service, as the home screen holds it from an older list.
  ActiveServicePtr copyOf(const std::string& id) { return ActiveService::fromJson(pool.at(id)->toJson()); }

  std::map<std::string, ActiveServicePtr> pool;
};

struct SelectCase {
  const char* name;
  std::vector<std::string> list;
  std::optional<std::string> current;  // an older copy of that service
  SelectedServiceOptions options;
  // No value means that the resolver must answer null.
  std::optional<std::string> selected;
  // The kind decides who can connect, so the same list may give another answer for another kind.
  T kind = T::korvelDraxo;
};

// An empty list ends the matter first. A listed purchased service beats the selection, and a
// listed active service wins only while nothing is selected, but then even over avoidFree. A row
// gets to the later rules by leaving the earlier options out or by naming an id that is not
// listed, such as "zz".
TEST_F(SelectedServiceTest, TheRulesInTheirOrder) {
  // Two groups need care when changed. For pairs, e names 42 as its exit, so a last connected or
  // selected 42 resolves to e, unless 42 is the active service and its own tunnel would be left.
  // For a selection that is gone from the list, [p1, g] gives g, but [p1, p2] keeps "gone" because
  // there is no shared or guest service to move to, and avoidFree keeps it too.
  const std::vector<SelectCase> cases = {
      {"an empty list answers none whatever else is given", {}, "p1",
       {.activeServiceId = "p1", .purchasedServiceId = "p1"}, std::nullopt},
      {"nothing selected: the active service, even a free one with avoidFree", {"p1", "free:1"}, std::nullopt,
       {.activeServiceId = "free:1", .avoidFree = true}, "free:1"},
      {"the active id only counts while nothing is selected", {"p1", "p2"}, "p2", {.activeServiceId = "p1"}, "p2"},
      {"an active id that is not listed falls through", {"pn", "p2"}, std::nullopt, {.activeServiceId = "zz"}, "p2"},
      {"the purchased service beats the selection", {"p1", "p2"}, "p1", {.purchasedServiceId = "p2"}, "p2"},
      {"a purchased service not yet listed changes nothing", {"p1", "p2"}, "p1", {.purchasedServiceId = "zz"}, "p1"},
      // avoidFree
      {"avoidFree: the last connected paid service", {"free:1", "p1", "p2"}, "free:1",
       {.avoidFree = true, .lastConnectedServiceId = "p2"}, "p2"},
      {"avoidFree: only free services answer none", {"free:1", "free:2"}, "free:1", {.avoidFree = true}, std::nullopt},
      {"avoidFree: a paid selection stays", {"p1", "p2"}, "p2", {.avoidFree = true}, "p2"},
      {"avoidFree: a paid selection stays even when it left the list", {"p1"}, "gone", {.avoidFree = true}, "gone"},
      {"avoidFree: else the first paid one that can connect", {"free:1", "pn", "p1"}, std::nullopt,
       {.avoidFree = true}, "p1"},
      {"avoidFree: else the first paid one", {"free:1", "pn", "pw"}, std::nullopt, {.avoidFree = true}, "pn"},
      {"avoidFree: a last connected free service does not count", {"free:1", "pn", "p1"}, std::nullopt,
       {.avoidFree = true, .lastConnectedServiceId = "free:1"}, "p1"},
      // Nothing selected.
      {"an own split service first, even when a free one was connected last", {"free:1", "ps"}, std::nullopt,
       {.lastConnectedServiceId = "free:1"}, "ps"},
      {"free, guest and company split services are not taken as own split", {"free:2", "gs", "corp", "ps"},
       std::nullopt, {}, "ps"},
      {"a shared seat when the account has no own paid service", {"free:1", "sh"}, std::nullopt, {}, "sh"},
      {"with an own paid service, the first non-free that can connect", {"free:1", "p1", "sh"}, std::nullopt, {}, "p1"},
      {"own paid services that cannot connect: the first non-free that can", {"pn", "free:1", "sh"}, std::nullopt, {},
       "sh"},
      {"only free services: the first that can connect", {"free:2", "free:1"}, std::nullopt, {}, "free:2"},
      {"nothing can connect: the first non-free", {"free:1", "pn", "pw"}, std::nullopt, {}, "pn"},
      {"the guest that can connect with the kind", {"gn", "g", "sh"}, std::nullopt, {}, "g"},
      {"else the guest with any configured protocol", {"gn", "g"}, std::nullopt, {}, "g", T::wireguard},
      {"else the first shared or guest service", {"gn", "shn"}, std::nullopt, {}, "gn"},
      {"the last connected service", {"p1", "p2"}, std::nullopt, {.lastConnectedServiceId = "p2"}, "p2"},
      {"a last connected exit is reached through its pair entry", {"p1", "42", "e"}, std::nullopt,
       {.lastConnectedServiceId = "42"}, "e"},
      {"a numeric paired exit id matches too", {"42", "e2"}, std::nullopt, {.lastConnectedServiceId = "42"}, "e2"},
      {"a service that is no automatic entry is no route entry", {"42", "e3", "e4"}, std::nullopt,
       {.lastConnectedServiceId = "42"}, "42"},
      {"the active exit answers itself", {"p1", "42", "e"}, std::nullopt,
       {.activeServiceId = "42", .lastConnectedServiceId = "p1"}, "42"},
      {"a last connected service that left: the preferred guest", {"p1", "g"}, std::nullopt,
       {.lastConnectedServiceId = "zz"}, "g"},
      {"a last connected service that left, no shared or guest: none", {"p1", "p2"}, std::nullopt,
       {.lastConnectedServiceId = "zz"}, std::nullopt},
      // A selection.
      {"the selection as listed", {"p1", "p2"}, "p2", {}, "p2"},
      {"a selected exit moves to its pair entry", {"42", "e"}, "42", {}, "e"},
      {"unless its own tunnel is up", {"42", "e"}, "42", {.activeServiceId = "42"}, "42"},
      {"a selection that left the list gives way to a guest service", {"p1", "g"}, "gone", {}, "g"},
      {"unless it has split tunnelling on", {"p1", "g"}, "gonesplit", {}, "gonesplit"},
      {"or there is no shared or guest service", {"p1", "p2"}, "gone", {}, "gone"},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ActiveServiceList list = listOf(c.list);
    // An older copy, not the pool's object, so that returning the stale selection for a listed
    // service fails the pointer check below.
    const ActiveServicePtr current = c.current ? copyOf(*c.current) : nullptr;
    const ActiveServicePtr selected = MyVPN::resolveSelectedService(c.kind, current, list, c.options);
    // Being fatal, the first wrong row ends the whole test; the trace above gives its name.
    ASSERT_EQ(selected ? std::optional<std::string>(selected->id()) : std::nullopt, c.selected);
    if (!selected) continue;
    // Decides which object is the right one. An unlisted answer is possible only where the old
    // selection was kept, as with "gone" and "gonesplit".
    const bool listed = std::find(c.list.begin(), c.list.end(), selected->id()) != c.list.end();
    if (listed) {
      EXPECT_EQ(selected, pool.at(selected->id())) << "the list's own object, with its fresh fields";
    } else {
      EXPECT_EQ(selected, current) << "the selection itself";
    }
  }
}

// The fixtures' services mean what the table says of them.
TEST_F(SelectedServiceTest, TheServicesOfTheTable) {
  EXPECT_TRUE(MyVPN::canConnect(*pool.at("sh"), T::korvelDraxo));
  EXPECT_TRUE(MyVPN::canConnect(*pool.at("g"), T::korvelDraxo));
  // This and the next line are what the wireguard row rests on: the guest cannot connect with that
  // kind, yet has some configured protocol, so it is still preferred to one that has none.
  EXPECT_FALSE(MyVPN::canConnect(*pool.at("g"), T::wireguard));
  EXPECT_TRUE(VPNProtocolFactory::hasAnyConfiguredProtocol(*pool.at("g")));
  EXPECT_FALSE(VPNProtocolFactory::hasAnyConfiguredProtocol(*pool.at("gn")));
  EXPECT_FALSE(MyVPN::canConnect(*pool.at("pw"), T::korvelDraxo));
  EXPECT_FALSE(MyVPN::canConnect(*pool.at("pn"), T::korvelDraxo));
  // This one is marked through vpn_tier while "free:1" uses service_tier, so both spellings are in
  // play in the table.
  EXPECT_TRUE(pool.at("free:2")->isFree());
  // A company service counts as a guest one, which is why its split setting does not make it an
  // own split service.
  EXPECT_TRUE(pool.at("corp")->isGuest());
}

}  // namespace
}  // namespace korvel::app
