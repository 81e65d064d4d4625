/*
 * Turns what the shared pair-entry watch holds for the selected service's exit into a home card,
 * and runs the choice page behind its button. The card is built afresh from the watch at each
 * call, and its callbacks carry the exit id, so they keep to that exit even if the selection
 * changes. Opening the choice page reads the options again and ties the visit to the account
 * session of that moment. That tie is tested once more after the page closes, before the watch is
 * asked to refresh.
 */
#include "app/pages/home/free/home_pair_entry_card.h"

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "app/features/pair_entry/pair_entry_home_card.h"
#include "app/pages/pair_entry/pair_entry_choice_page.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/renewal/pair_entry_watch.h"
#include "app/utils/navigation/my_navigator.h"
#include "lib/time/system_clock.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

// Only the notices listed here can be closed, so a new kind stays without a close button until it
// is added.
bool dismissible(PairEntryNotice notice) {
  return notice == PairEntryNotice::trial || notice == PairEntryNotice::trialRemind ||
         notice == PairEntryNotice::trialLastDay || notice == PairEntryNotice::freeEntry;
}

}  // namespace

ui::WidgetPtr homePairEntryCard(HomePageState& page) {
  if (!HomePageState::_signedIn()) return nullptr;
  PairEntryWatch& watch = PairEntryWatch::instance();
  const std::optional<std::string> exit = PairEntryWatch::exitIdFor(page._selectedService.get());
  const std::optional<PairEntryNotice> notice = watch.noticeFor(exit);
  // Options are asked for only when there is an exit id, and the card needs both a notice and
  // options. This test is also what makes reading *exit below valid.
  const std::optional<EntryOptions> options = exit ? watch.optionsFor(std::string_view(*exit)) : std::nullopt;
  if (!notice || !options) return nullptr;
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  const std::string exitId = *exit;
  std::function<void()> onClose;
  if (dismissible(*notice)) {
    // The notice is copied, so closing dismisses the one this card showed even if the watch has
    // since moved on to another.
    onClose = [exitId, shown = *notice] { PairEntryWatch::instance().dismiss(exitId, shown); };
  }
  return PairEntryHomeCard::create({.key = page._keys._pairEntryCardKey,
                                    .notice = *notice,
                                    .options = *options,
                                    .time = time::SystemClock::instance().wallNow(),
                                    .onAction =
                                        [weak, exitId] {
                                          if (auto shown = HomePageState::_mountedPage(weak)) {
                                            openPairEntryChoice(shown, exitId).future().ignore();
                                          }
                                        },
                                    .onClose = std::move(onClose),
                                    .compact = true});
}

async::Task<void> openPairEntryChoice(std::shared_ptr<HomePageState> page, std::string exitServiceId) {
  std::optional<EntryOptions> options = PairEntryWatch::instance().optionsFor(std::string_view(exitServiceId));
  if (!page->mounted() || !options || ui::Navigator::maybeOf(page->context()) == nullptr) co_return;
  // Captured before the page is pushed, so later tests compare against the account that opened it.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const std::weak_ptr<ui::StateBase> weak = page->weak_from_this();
  // Holds the home page weakly, so the choice page can keep this test without keeping the home
  // page alive.
  const CurrencyTest current = [weak, scope] {
    const std::shared_ptr<ui::StateBase> shown = weak.lock();
    return shown && shown->mounted() && scope.isCurrentNativeSession();
  };
  const async::Future<std::any> closed = MyNavigator::pushToRight(
      page->context(), PairEntryChoicePage::kRouteName,
      PairEntryChoicePage::create({.options = std::move(*options), .accountScope = scope, .isCurrent = current}));
  // Gives up this coroutine's strong reference before a wait that lasts as long as the choice page
  // is open. From here on page is null, and only current and the exit id may be used.
  page.reset();
  co_await closed;
  // Whatever the page's result: the exit's options are read again for the same account.
  if (current()) PairEntryWatch::instance().refresh(std::string_view(exitServiceId), true).ignore();
}

}  // namespace korvel::app
