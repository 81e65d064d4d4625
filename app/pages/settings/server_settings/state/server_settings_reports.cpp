// What the page does with the reports of its embedded sections, and its two background
// reads: the share load and the live IPv6 address.

#include <utility>

#include "app/pages/settings/server_settings/state/server_settings_state.h"
#include "app/services/active_services/get_active_services.h"
#include "app/services/sharing/service_share_load.h"

namespace korvel::app {

// The first report finds ipv6Enabled empty, so none to false is recorded without counting as a
// change; false to true counts. Nothing here resets ipFamilyChanged, so switching back to the
// first choice still leaves it set.
void ServerSettingsState::onIpv6PreferenceChanged(bool ipv6) {
  if (!mounted()) return;
  // Worked out before rebuild(), because the change overwrites the old choice it is compared with.
  const bool changed = ipv6Enabled.has_value() && *ipv6Enabled != ipv6;
  rebuild([this, ipv6, changed] {
    ipv6Enabled = ipv6;
    if (changed) ipFamilyChanged = true;
  });
  if (changed) refreshLiveIpv6Address().ignore();
}

toolkit::async::Task<void> ServerSettingsState::refreshLiveIpv6Address() {
  // A call made during a running fetch returns at once and is not queued.
  if (refreshingIpv6) co_return;
  std::shared_ptr<ServerSettingsState> page = self();
  page->refreshingIpv6 = true;
  // Cleared on every way out, a throw included (which then reaches the caller).
  struct ClearRunning {
    // The guard owns the page, so the flag it clears still exists even if the page closed during
    // the wait.
    std::shared_ptr<ServerSettingsState> page;
    ~ClearRunning() { page->refreshingIpv6 = false; }
  } clear{page};
  toolkit::async::Task<DataOrFailure<ActiveServiceList>> fetching =
      getActiveServices({.includeFree = true, .accountScope = page->redeployScope, .isCurrent = page->ownerTest()});
  const DataOrFailure<ActiveServiceList> services = co_await fetching;
  if (!page->mounted() || !services.isSuccess()) co_return;
  for (const ActiveServicePtr& listed : *services.data()) {
    // Null entries are skipped; when no entry matches, liveIpv6 keeps its former value.
    if (!listed || listed->id() != page->serviceId()) continue;
    const std::string address = listed->ipv6();
    page->rebuild([&page, address] { page->liveIpv6 = address; });
    break;
  }
}

void ServerSettingsState::onSplitSaved() {
  rebuild([this] { splitChanged = true; });
}

void ServerSettingsState::onNestedResult(const std::any& popped) {
  rebuild([this, popped] { pendingResult = mergeServiceSettingsResult(pendingResult, serviceSettingsResultOf(popped)); });
}

toolkit::async::Task<void> ServerSettingsState::loadShareLoad() {
  if (!shareLoadNow() || !hasId()) co_return;
  // Just a weak handle crosses the wait, so `this` may be gone after co_await; everything below
  // goes through `page`. A failed fetch leaves the carried load on show.
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  toolkit::async::Task<DataOrFailure<ShareLoad>> fetching = getServiceShareLoad(serviceId());
  const DataOrFailure<ShareLoad> load = co_await fetching;
  std::shared_ptr<ServerSettingsState> page = mountedPage(weak);
  if (!page || !load.isSuccess()) co_return;
  page->rebuild([&page, &load] { page->shareLoad = *load.data(); });
}

}  // namespace korvel::app
