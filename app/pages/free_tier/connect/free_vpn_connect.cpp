#include "app/pages/free_tier/connect/free_vpn_connect.h"

#include <any>
#include <optional>
#include <utility>
#include <vector>

#include "app/pages/free_tier/connect/free_vpn_notifications.h"
#include "app/pages/free_tier/connect/free_vpn_upgrade.h"
#include "app/pages/free_tier/load/free_vpn_load.h"
#include "app/pages/free_tier/route/free_route.h"
#include "app/pages/sign_in/login_page.h"
#include "app/services/analytics/free_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/connection/free/free_pair_fallback.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/draxo/facts/draxo_attempt_facts.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/home/free/free_offer_dialogs.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kUnconfirmed = "free_connect_unconfirmed";

std::string tr(FreeVpnPageState& page, const std::string& key) {
  return page.mounted() ? ui::Localizations::of(page.context()).tr(key) : key;
}

json::Json placementOf(const FreeVpnPageState& page) { return {{"placement", page.placement()}}; }

// What the run hands back to the clean-up: a "free_config_changed" to follow once busy is
// cleared.
struct FollowUp {
  FreeVpnError error;
};

// The pre-connect offer: true when the user chose to go on with the free tier.
Task<bool> preConnectOffer(std::shared_ptr<FreeVpnPageState> page) {
  FreeAnalytics::track("free_pre_offer_shown", placementOf(*page));
  const FreeVpnCapabilities& capabilities = *page->capabilities;
  std::weak_ptr<FreeVpnPageState> weak = page;
  const std::optional<FreeVpnLimits> limits = capabilities.limits;
  const bool sharedFirst = capabilities.uiPolicy.preOfferPrimaryTier == "shared";
  Future<std::any> shown = ui::showDialog(
      page->context(), {.builder = [weak, limits, sharedFirst](ui::BuildContext& dialog) -> ui::WidgetPtr {
        auto closeThen = [weak, &dialog](std::function<void(FreeVpnPageState&)> then) {
          return [weak, &dialog, then = std::move(then)] {
            ui::Navigator::of(dialog).pop(std::any(false));
            if (auto alive = weak.lock()) then(*alive);
          };
        };
        return FreePreConnectOfferDialog::create(
            {.limits = limits,
             .onPersonal = closeThen([](FreeVpnPageState& p) { upgradePersonal(p, "pre_offer_personal"); }),
             .onShared = closeThen([](FreeVpnPageState& p) { upgrade(p, true, "pre_offer_shared"); }),
             .onContinueFree = [&dialog] { ui::Navigator::of(dialog).pop(std::any(true)); },
             .sharedFirst = sharedFirst});
      }});
  const std::any answer = co_await shown;
  const bool goOn = ui::routeResultAs<bool>(answer).value_or(false);
  if (!goOn || !page->current()) co_return false;
  page->preOfferShown = true;
  co_return true;
}

// Saved baseline and notice after a connect that came up.
void connected(FreeVpnPageState& page, const std::string& fingerprint) {
  page.update([&] {
    page.savedLoaded = true;
    page.savedFingerprint = fingerprint;
    page.notice = tr(page, "free_connected_title");
  });
}

// A connect that did not come up, with its error (step 16 of the connect).
std::optional<FollowUp> failed(FreeVpnPageState& page, const FreeVpnError& error, const std::string& fingerprint) {
  if (error.reason == "free_config_changed" && !page.followingServer) return FollowUp{error};
  page.update([&] {
    if (error.reason != kUnconfirmed && error.reason != "free_network") {
      // The backend has judged these settings: they count as saved.
      page.savedLoaded = true;
      page.savedFingerprint = fingerprint;
    }
    page._setProblem(error);
  });
  FreeAnalytics::track("free_connect_failed", {{"placement", page.placement()}, {"reason", error.reason}});
  return std::nullopt;
}

Task<FreeConnectOutcome> run(std::vector<std::int64_t> route, FreeDomesticPolicy policy, std::vector<json::Json> rules,
                             bool takeover, bool persist) {
  Future<FreeConnectOutcome> connecting = FreeVpnConnection::connectDetailed(
      std::move(route), std::move(policy), std::move(rules), {.persist = persist, .takeover = takeover});
  co_return co_await connecting;
}

// The second try of a single route whose tunnel failed, as an entry at home and the same
// exit. None when the first failure stands (no pair, or the pair failed too); the follow-up
// of that failure otherwise is the caller's.
Task<bool> pairFallback(std::shared_ptr<FreeVpnPageState> page, FreeConnectOutcome first, std::vector<json::Json> rules,
                        bool takeover, std::string* fingerprint) {
  const std::vector<std::int64_t> route = page->routeCityIds;
  const FreeDomesticPolicy policy = *page->domesticPolicy;
  const std::optional<std::vector<std::int64_t>> pair =
      FreePairFallback::pairFor(*page->capabilities, route, policy.countryCode, page->locations);
  if (!pair) co_return false;
  Future<bool> asking = FreePairFallback::isExplicitSingle(page->owner(), route.front());
  const bool explicitSingle = co_await asking;
  if (!page->current()) co_return true;
  Task<FreeConnectOutcome> second = run(*pair, policy, rules, takeover, false);
  const FreeConnectOutcome outcome = co_await second;
  if (!page->current()) co_return true;
  bool persisted = false;
  if (outcome.connected && !explicitSingle) {
    Future<bool> saving = FreePairFallback::persist(
        {.exitCityId = route.front(), .cityIds = *pair, .policy = policy, .splitRules = rules});
    persisted = co_await saving;
    if (!page->current()) co_return true;
    if (persisted) {
      page->update([&] {
        page->routeCityIds = *pair;
        page->entryCityId = pair->front();
      });
      *fingerprint = page->_settingsFingerprint();
    }
  }
  FreePairFallback::track(page->placement(), outcome.connected, explicitSingle, persisted,
                          DraxoAttemptFacts::errorCode(first.detail.value_or("")));
  if (!outcome.connected) co_return false;
  connected(*page, *fingerprint);
  co_return true;
}

// Steps from the remembered choice to the outcome; none unless a changed configuration is to
// be followed.
Task<std::optional<FollowUp>> runConnect(std::shared_ptr<FreeVpnPageState> page, std::vector<json::Json> rules,
                                         bool takeover) {
  std::string fingerprint = page->_settingsFingerprint();
  const std::vector<std::int64_t> route = page->routeCityIds;
  if (!page->savedLoaded || page->savedFingerprint != fingerprint) {
    Future<void> remembering = FreePairFallback::rememberChoice(route, homeLocationOutsideRoute(*page), page->owner());
    co_await remembering;
    if (!page->current()) co_return std::nullopt;
  }
  FreeVpnConnection::setPendingBaseRevision(page->configRevision);
  Task<FreeConnectOutcome> connecting = run(route, *page->domesticPolicy, rules, takeover, true);
  const FreeConnectOutcome outcome = co_await connecting;
  FreeVpnConnection::setPendingBaseRevision(std::nullopt);
  if (!page->current()) co_return std::nullopt;

  if (outcome.connected) {
    FreeAnalytics::track("free_config_saved", placementOf(*page));
    connected(*page, fingerprint);
    co_return std::nullopt;
  }
  if (!outcome.error) co_return std::nullopt;
  if (outcome.error->reason == kUnconfirmed && route.size() == 1 && FreePairFallback::isTunnelFailure(outcome.detail)) {
    Task<bool> pairing = pairFallback(page, outcome, rules, takeover, &fingerprint);
    const bool handled = co_await pairing;
    if (handled || !page->current()) co_return std::nullopt;
  }
  co_return failed(*page, *outcome.error, fingerprint);
}

Task<void> followServer(std::shared_ptr<FreeVpnPageState> page, FreeVpnError error, bool takeover) {
  page->followingServer = true;
  try {
    Task<bool> adopting = adoptServerConfig(page, !page->_citiesAsLoaded());
    const bool adopted = co_await adopting;
    if (page->current() && !page->busy) {
      if (adopted) {
        Task<void> again = connectIssuedBody(page, takeover);
        co_await again;
      } else {
        page->update([&] { page->_setProblem(error); });
      }
    }
  } catch (...) {
    // Shown by the connect it ran, or nothing to show.
  }
  page->followingServer = false;
}

}  // namespace

void startConnect(FreeVpnPageState& page, bool takeover) {
  Task<void> connecting = connectIssuedBody(page.self(), takeover);
  (void)connecting;
}

Task<void> connectIssuedBody(std::shared_ptr<FreeVpnPageState> page, bool takeover) {
  if (!page->current() || page->busy || !page->capabilities || !page->capabilities->ready() || !page->domesticPolicy) {
    co_return;
  }
  if (!page->_validSettings()) {
    page->update([&] { page->_setProblem(FreeVpnError{.reason = page->_noSeats() ? "free_no_seats" : "free_validation"}); });
    co_return;
  }
  const std::optional<std::vector<json::Json>> rules = rulesOrNull(*page);
  if (!rules) {
    page->update([&] { page->_setProblem(FreeVpnError{.reason = "free_validation"}, tr(*page, "free_split_invalid")); });
    co_return;
  }
  Task<bool> checking = ensureFreeNotificationsOrPrompt(page, false);
  const bool notified = co_await checking;
  if (!notified || !page->current()) co_return;
  const FreeVpnCapabilities& capabilities = *page->capabilities;
  if (!takeover && !page->savedLoaded && !page->preOfferShown && capabilities.uiPolicy.preConnectOfferEnabled &&
      !capabilities.isUpsellSuppressedFor()) {
    Task<bool> offering = preConnectOffer(page);
    const bool goOn = co_await offering;
    if (!goOn) co_return;
  }
  if (page->busy) co_return;
  if (takeover) FreeAnalytics::track("free_takeover_click", placementOf(*page));
  FreeAnalytics::track("free_connect_attempt", {{"placement", page->placement()},
                                                {"route_points", page->routeCityIds.size()},
                                                {"takeover", takeover}});
  (void)FreeVpnConnection::takeLastSaved();
  page->update([&] {
    page->busy = true;
    page->_setProblem(std::nullopt);
    page->notice.reset();
  });

  std::optional<FollowUp> follow;
  bool threw = false;
  try {
    Task<std::optional<FollowUp>> running = runConnect(page, *rules, takeover);
    follow = co_await running;
  } catch (...) {
    threw = true;
  }
  FreeVpnConnection::setPendingBaseRevision(std::nullopt);
  adoptOwnSave(*page);
  if (page->mounted()) page->update([&] { page->busy = false; });
  if (threw && page->current()) {
    FreeAnalytics::track("free_connect_failed", {{"placement", page->placement()}, {"reason", kUnconfirmed}});
    page->update([&] { page->_setProblem(FreeVpnError{.reason = kUnconfirmed}); });
  }
  if (follow && page->current()) {
    Task<void> following = followServer(page, follow->error, takeover);
    (void)following;
  }
}

Task<void> enableNotificationsAndConnect(std::shared_ptr<FreeVpnPageState> page) {
  Task<bool> prompting = ensureFreeNotificationsOrPrompt(page, true);
  const bool enabled = co_await prompting;
  if (!enabled || !page->current()) co_return;
  Task<void> connecting = connectIssuedBody(page, false);
  co_await connecting;
}

Task<void> release(std::shared_ptr<FreeVpnPageState> page) {
  if (!page->current() || page->busy) co_return;
  page->update([&] {
    page->busy = true;
    page->_setProblem(std::nullopt);
  });
  std::exception_ptr failure;
  try {
    Future<bool> ending = FreeVpnConnection::release();
    const bool ok = co_await ending;
    if (page->current()) {
      page->update([&] {
        if (ok) {
          page->notice = tr(*page, "free_disconnected_ok");
        } else {
          page->_setProblem(FreeVpnError{.reason = kUnconfirmed}, tr(*page, "free_disconnect_failed"));
        }
      });
      if (ok) FreeAnalytics::track("free_released", placementOf(*page));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (page->mounted()) page->update([&] { page->busy = false; });
  if (failure) std::rethrow_exception(failure);
}

Task<void> confirmDeleteVpn(std::shared_ptr<FreeVpnPageState> page) {
  if (!page->current() || page->busy) co_return;
  Future<std::optional<bool>> asking =
      showAppConfirmDialog(page->context(), {.title = tr(*page, "free_delete_title"),
                                             .message = tr(*page, "free_delete_body"),
                                             .confirmText = tr(*page, "free_delete_confirm"),
                                             .confirmKey = ui::ValueKey<std::string>::make("free-vpn-delete-confirm"),
                                             .cancelText = tr(*page, "free_delete_cancel"),
                                             .cancelKey = ui::ValueKey<std::string>::make("free-vpn-delete-cancel"),
                                             .danger = true});
  const std::optional<bool> confirmed = co_await asking;
  if (confirmed != true || !page->current() || page->busy) co_return;
  page->update([&] {
    page->busy = true;
    page->_setProblem(std::nullopt);
  });
  std::exception_ptr failure;
  try {
    const AccountRequestScope scope = *page->scope;
    std::weak_ptr<FreeVpnPageState> weak = page;
    Future<bool> deleting = FreeVpnConnection::deleteConfiguration(scope, [weak] {
      auto alive = weak.lock();
      return alive && alive->current();
    });
    const bool ok = co_await deleting;
    if (page->current()) {
      if (ok) {
        FreeAnalytics::track("free_deleted", placementOf(*page));
        page->update([&] { page->busy = false; });
        ui::NavigatorState& navigator = ui::Navigator::of(page->context());
        if (navigator.canPop()) navigator.pop(std::any(true));
      } else {
        page->update([&] {
          page->_setProblem(FreeVpnError{.reason = "free_unavailable"}, tr(*page, "free_delete_failed"));
        });
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (page->mounted()) page->update([&] { page->busy = false; });
  if (failure) std::rethrow_exception(failure);
}

Task<void> selectRuEntryCityMode(std::shared_ptr<FreeVpnPageState> page, std::string mode) {
  if (!isRuEntryCityMode(mode) || page->busy) co_return;
  const std::string chosen = normalizeRuEntryCityMode(mode);
  try {
    Future<std::shared_ptr<Preferences>> loading = Preferences::getInstance();
    std::shared_ptr<Preferences> prefs = co_await loading;
    Future<bool> writing = prefs->setString(FreeVpnPageState::kRuEntryModePreference, chosen);
    co_await writing;
  } catch (...) {
    // The mode still applies to this page.
  }
  if (!page->mounted()) co_return;
  const std::optional<std::int64_t> exit =
      page->routeCityIds.empty() ? std::nullopt : std::optional<std::int64_t>(page->routeCityIds.back());
  const std::optional<FreeVpnLocation> entry = FreeVpnPage::resolvePreferredFreeRuEntry(
      page->locations, chosen, page->capabilities ? page->capabilities->recommendedEntryCityId : std::nullopt, exit);
  bool moved = false;
  page->update([&] {
    page->ruEntryCityMode = chosen;
    if (!entry || entry->cityId == page->entryCityId) return;
    moveRulesToEntry(*page, page->entryCityId, entry->cityId);
    page->entryCityId = entry->cityId;
    if (exit) page->routeCityIds = {entry->cityId, *exit};
    moved = true;
  });
  if (moved && page->_freeActive() && !page->busy) {
    Task<void> connecting = connectIssuedBody(page, false);
    co_await connecting;
  }
}

Task<void> signIn(std::shared_ptr<FreeVpnPageState> page) {
  if (!page->mounted()) co_return;
  Future<std::optional<bool>> signing =
      MyNavigator::pushToRight<bool>(page->context(), LoginPage::kRouteName, LoginPage::create({}));
  const std::optional<bool> signedIn = co_await signing;
  if (signedIn != true || !page->mounted() || !MyAPI::hasAccessToken()) co_return;
  Future<std::any> replaced = ui::Navigator::of(page->context())
                                  .pushReplacement(MyNavigator::rightRoute(
                                      FreeVpnPage::kRouteName, FreeVpnPage::create({.placement = page->placement()})));
  replaced.ignore();
}

}  // namespace korvel::app
