/*
 * Builds the home card for a split with missing exits and runs the flow behind its button. The
 * card and the flow both read SplitMissingExitsWatch, which holds the missing set and the service
 * the split belongs to. The flow opens the split editor, collects results from the settings pages
 * opened inside it, and hands the merged result to the page. After each long wait it tests again
 * that the page is mounted and the account session is the same, before it touches page state.
 */
#include "app/pages/home/free/home_split_missing.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/services/api/my_api_account_client.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/settings/service_settings_result.h"
#include "app/services/split_exits/split_missing_exits_watch.h"
#include "app/widgets/settings/location_split/location_split_section.h"
#include "app/widgets/split_exit/split_missing_exit_card.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

bool homeSplitMissing() { return HomePageState::_signedIn() && !SplitMissingExitsWatch::instance().missing().empty(); }

ui::WidgetPtr homeSplitMissingCard(HomePageState& page) {
  if (!homeSplitMissing()) return nullptr;
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return SplitMissingExitCard::create({
      .onOpen =
          [weak] {
            if (auto shown = HomePageState::_mountedPage(weak)) {
              openSplitMissing(shown).future().ignore();
            }
          },
      .onDismiss = [] { SplitMissingExitsWatch::instance().dismiss(); },
      .compact = page._ringFit._compactLayout,
      .serviceId = SplitMissingExitsWatch::instance().entry(),
  });
}

// The page comes by shared_ptr and stays in the coroutine's frame, so it lives across every
// co_await. Being alive is not being mounted, which is why that is tested separately.
async::Task<void> openSplitMissing(std::shared_ptr<HomePageState> page) {
  if (!page->mounted()) co_return;
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  // Read before the editor opens, so the fallback below looks for the service the card was about
  // even if the watch moves on meanwhile.
  const std::string serviceId = SplitMissingExitsWatch::instance().entry();
  AppActionEvents::splitRule("missing_exit_card_open",
                             {.serviceId = serviceId.empty() ? std::nullopt : std::optional<std::string>(serviceId)});
  const std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
  const CurrencyTest current = [weak, scope] {
    const std::shared_ptr<ui::StateBase> shown = weak.lock();
    return shown && shown->mounted() && scope.isCurrentNativeSession();
  };
  // The settings pages the editor opens for its exits answer here; the strongest result counts.
  auto merged = std::make_shared<ServiceSettingsResult>();
  std::optional<LocationSplitConfig> saved;
  bool failed = false;
  try {
    async::Task<std::optional<LocationSplitConfig>> opening = openLocationSplitRoutes(
        page->context(), current, [merged](ServiceSettingsResult r) { *merged = mergeServiceSettingsResult(*merged, r); },
        scope);
    saved = co_await opening;
  } catch (...) {
    // Only a flag is set here because C++ does not allow co_await inside a catch handler; the
    // fallback runs after it.
    failed = true;
  }
  if (!current()) co_return;
  if (failed) {
    // The editor could not open: the split's service settings instead, where it is listed.
    for (const ActiveServicePtr& listed : page->_servicesList._services) {
      if (listed && listed->id() == serviceId) {
        async::Task<void> opening = page->_openServerSettings(listed);
        co_await opening;
        // Leaves the loop right after the wait: the list may have changed while the settings were
        // open, and stepping the iterator could then be invalid.
        break;
      }
    }
    co_return;
  }
  if (*merged) {
    async::Task<void> handling = page->_handleServerSettingsResult(*merged);
    co_await handling;
  }
  // Tested again because handling the result above may have suspended. A closed editor without a
  // saved split leaves saved empty, and nothing is checked.
  if (current() && saved) SplitMissingExitsWatch::instance().check(page->_servicesList._services, true).ignore();
}

}  // namespace korvel::app
