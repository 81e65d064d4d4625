/*
 * Decides whether a free order should first show a dialog with paid alternatives, and runs that
 * dialog. freeOrderWantsPreOffer is the check to make beforehand; freeOrderPreConnectOffer then
 * waits for the answer and returns true only if the free order may go on. An accepted offer is
 * remembered on the page, so the check answers false from then on.
 */
#include "app/pages/subscription/free_order/free_pre_offer.h"

#include <any>
#include <functional>
#include <optional>
#include <utility>

#include "app/pages/subscription/free_order/tariff_switch.h"
#include "app/pages/subscription/slots/shared_seats.h"
#include "app/services/analytics/free_analytics.h"
#include "app/widgets/home/free/free_offer_dialogs.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

bool freeOrderWantsPreOffer(const SubscriptionPageState& page, bool takeover) {
  if (takeover || page._freePreOfferAccepted || !page._freeCapabilities) return false;
  return !page._freeCapabilities->hasFreeConfig && page._freeCapabilities->uiPolicy.preConnectOfferEnabled;
}

// Takes the page as a shared pointer so that it outlives the wait for the dialog, while the
// dialog's own callbacks hold it weakly.
Task<bool> freeOrderPreConnectOffer(std::shared_ptr<SubscriptionPageState> page) {
  FreeAnalytics::track("free_pre_offer_shown", {{"placement", "checkout"}});
  const bool shareable = sharedSelectable(*page);
  const std::optional<FreeVpnLimits> limits = page->_freeCapabilities ? page->_freeCapabilities->limits : std::nullopt;
  const bool sharedFirst =
      shareable && page->_freeCapabilities && page->_freeCapabilities->uiPolicy.preOfferPrimaryTier == "shared";
  std::weak_ptr<SubscriptionPageState> weak = page;
  Future<std::any> shown = ui::showDialog(
      page->context(), {.builder = [weak, limits, sharedFirst, shareable](ui::BuildContext& dialog) -> ui::WidgetPtr {
        // A paid choice closes the offer (no free connect) and then leaves the free tariff.
        auto closeThen = [weak, &dialog](bool shared, const char* target) {
          return [weak, &dialog, shared, target] {
            ui::Navigator::of(dialog).pop(std::any(false));
            if (std::shared_ptr<SubscriptionPageState> p = weak.lock(); p && p->mounted()) freeUpsell(*p, shared, target);
          };
        };
        return FreePreConnectOfferDialog::create(
            {.limits = limits,
             .onPersonal = closeThen(false, "pre_offer_personal"),
             .onShared = shareable ? closeThen(true, "pre_offer_shared") : closeThen(false, "pre_offer_personal"),
             .onContinueFree = [&dialog] { ui::Navigator::of(dialog).pop(std::any(true)); },
             .sharedFirst = sharedFirst});
      }});
  const std::any answer = co_await shown;
  // Closing the dialog without a choice yields no bool and counts as a refusal. The consumer is
  // checked after the wait because it may have changed while the dialog was open. A refusal leaves
  // _freePreOfferAccepted unset, so the next attempt asks again.
  if (!ui::routeResultAs<bool>(answer).value_or(false) || !page->_consumerCurrent()) co_return false;
  page->_freePreOfferAccepted = true;
  co_return true;
}

}  // namespace korvel::app
