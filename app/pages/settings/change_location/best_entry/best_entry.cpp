/*
 * Opens the best-location search from the location page and applies the answer it returns.
 * openBest pushes the search page with futures for its setup and home country, and the page's
 * callbacks write one answer into a shared BestSearch and close the page. When the push ends,
 * openBest turns that answer into a selected new location, a confirmation for an owned one, or a
 * route whose locations are ordered one after another. The page token is compared again after
 * waits and before the selection changes, so a superseded action leaves it alone. The controller
 * and its probe are kept on the location page, so a finished search can be shown again.
 */
#include "app/pages/settings/change_location/best_entry/best_entry.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <regex>
#include <utility>

#include "app/features/best_location/controller/best_location_controller.h"
#include "app/features/best_location/page/best_location_page.h"
#include "app/features/best_location/probes/https_download_probe.h"
#include "app/features/best_location/probes/https_location_probe.h"
#include "app/features/nopay/settings/location_source/nopay_location_source.h"
#include "app/models/traffic_preset.h"
#include "app/pages/settings/change_location/orders/new_order_flow.h"
#include "app/pages/settings/change_location/orders/route_order.h"
#include "app/services/split_intent/location_split_request.h"
#include "app/services/split_intent/split_home.h"
#include "app/services/split_intent/split_intent.h"
#include "app/utils/navigation/my_navigator.h"
#include "lib/text/trimmed_lower.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// One opening of the best-location search: what its preparation found, the home reply in
// use, and the choice that came back.
struct BestSearch {
  // Weak, so that a running search does not keep the state of a closed page alive.
  std::weak_ptr<ui::StateBase> page;
  PageToken token;
  std::string language;
  // The pending split home reply the page reads; replaced by a reload.
  Future<std::optional<json::Json>> homeReply;
  // The owned-package map of the last preparation that answered.
  OwnedPackageMap owned;

  // none stays when the page is closed without a choice. pickNew and useOwned come with location,
  // pair with route; openBest dereferences those fields by the answer alone, so they must be
  // filled together with it.
  enum class Answer { none, pickNew, useOwned, pair };
  Answer answer = Answer::none;
  std::optional<LocationLatency> location;
  bool homeDirect = false;
  std::optional<BestLocationPairChoice> route;
};

// The page while it is mounted and the search's action is still its current one.
std::shared_ptr<ChangeLocationState> currentPage(const BestSearch& search) {
  // The result is a strong pointer that keeps the page state alive, so the loaders below reset
  // theirs before they wait.
  std::shared_ptr<ChangeLocationState> page = ChangeLocationState::mountedPage(search.page);
  if (!page || !page->currentForAction(search.token)) return nullptr;
  return page;
}

Task<std::optional<json::Json>> loadHome(std::shared_ptr<BestSearch> search) {
  std::shared_ptr<ChangeLocationState> page = currentPage(*search);
  if (!page) co_return std::nullopt;
  Task<std::optional<json::Json>> fetching =
      getSplitHome(search->language, *page->consumerAccount, page->actionTest(search->token));
  page.reset();
  try {
    // Only a timeout becomes an empty reply. Other errors of the request stay in the future and
    // reach whoever awaits homeReply.
    Future<std::optional<json::Json>> bounded = toolkit::async::timeout(fetching, kBestHomeTimeout);
    co_return co_await bounded;
  } catch (const toolkit::async::TimeoutException&) {
    co_return std::nullopt;
  }
}

Task<std::optional<DirectCountry>> readHome(std::shared_ptr<BestSearch> search, Future<std::optional<json::Json>> reply) {
  std::optional<json::Json> body = co_await reply;
  // A missing reply and a superseded search give the same empty result, so the caller cannot tell
  // them apart.
  if (!body || !currentPage(*search)) co_return std::nullopt;
  co_return DirectCountry::fromResponse(*body);
}

Task<std::optional<DirectCountry>> reloadHome(std::shared_ptr<BestSearch> search) {
  Task<std::optional<json::Json>> loading = loadHome(search);
  // Replaces the shared reply, so a setup prepared after this reads the reloaded home. A setup
  // already running keeps the future it copied at its start.
  search->homeReply = loading.future();
  Task<std::optional<DirectCountry>> reading = readHome(search, search->homeReply);
  co_return co_await reading;
}

Task<std::vector<RuleCountry>> boundedRuleCountries(std::shared_ptr<BestSearch> search) {
  std::shared_ptr<ChangeLocationState> page = currentPage(*search);
  if (!page) co_return std::vector<RuleCountry>{};
  Task<std::vector<RuleCountry>> loading = loadRuleCountries(*page, search->language);
  page.reset();
  try {
    // The rule countries are an extra to the setup: a slow answer yields an empty list and the
    // setup goes on without them.
    Future<std::vector<RuleCountry>> bounded = toolkit::async::timeout(loading, kBestRuleCountriesTimeout);
    co_return co_await bounded;
  } catch (const toolkit::async::TimeoutException&) {
    co_return std::vector<RuleCountry>{};
  }
}

Task<BestLocationSetup> prepareSetup(std::shared_ptr<BestSearch> search) {
  std::shared_ptr<ChangeLocationState> page = currentPage(*search);
  // An empty setup would read as a valid one with nothing owned, so a superseded setup fails
  // instead.
  if (!page) throw toolkit::async::StateError(kBestSetupSuperseded);
  // The home reply that is current now is the one this setup reads.
  Future<std::optional<json::Json>> homeReply = search->homeReply;
  Task<std::vector<RuleCountry>> ruleCountries = boundedRuleCountries(search);
  Task<OwnedPackageMap> owning = page->ownedPackages(page->actionTest(search->token));
  page.reset();
  // Unlike the limits on the home reply and the rule countries, this timeout is not caught:
  // without the owned packages the whole setup fails.
  Future<OwnedPackageMap> boundedOwned = toolkit::async::timeout(owning, kBestOwnedTimeout);
  OwnedPackageMap owned = co_await boundedOwned;
  // Stored before the remaining waits, so the map is there for the answer even if the home reply
  // then fails. A failed preparation leaves the previous map in place.
  search->owned = owned;
  std::optional<json::Json> home = co_await homeReply;
  std::vector<RuleCountry> rules = co_await ruleCountries;
  if (!currentPage(*search)) throw toolkit::async::StateError(kBestSetupSuperseded);
  BestLocationSetup setup{.homeCountry = home ? DirectCountry::fromResponse(*home) : std::nullopt,
                          .ruleCountries = std::move(rules)};
  // The setup gets the package ids alone; the service ids stay in search->owned, where the answer
  // handling looks them up.
  for (const auto& [packageId, serviceId] : owned) setup.ownedPackageIds.insert(packageId);
  co_return setup;
}

// Closes the best-location page the search pushed, whether it is on top or not.
void closeBestPage(const BestSearch& search) {
  // Asks only for a mounted page, not for a current token, as closing the pushed page does not
  // depend on the action.
  std::shared_ptr<ChangeLocationState> page = ChangeLocationState::mountedPage(search.page);
  if (!page) return;
  ui::NavigatorState* navigator = ui::Navigator::maybeOf(page->context());
  if (!navigator) return;
  const std::vector<ui::RoutePtr>& history = navigator->history();
  // Searches from the newest route down and stops at the first match, so at most one page is
  // closed. A match under another route, such as a dialog, is removed in place, since pop() would
  // close the route on top.
  for (auto it = history.rbegin(); it != history.rend(); ++it) {
    if ((*it)->settings().name != BestLocationPage::kRouteName) continue;
    if (*it == navigator->currentRoute()) {
      navigator->pop();
    } else {
      navigator->removeRoute(*it);
    }
    return;
  }
}

std::optional<std::string> ownedService(const OwnedPackageMap& owned, const std::string& packageId) {
  const auto it = owned.find(packageId);
  if (it == owned.end()) return std::nullopt;
  return it->second;
}

Task<void> confirmAndClose(std::shared_ptr<ChangeLocationState> page, PageToken token, std::string bodyKey) {
  if (!page->currentForAction(token)) co_return;
  Future<std::optional<bool>> confirming =
      confirmDialog(*page, page->text(bodyKey), page->text("ok"), page->text("best_location_owned_done_title"),
                    /*showCancel=*/false);
  co_await confirming;
  // The dialog's answer is not read: however it is closed, the page closes too, provided the
  // action is still current and the page mounted.
  if (page->currentForAction(token) && page->mounted()) page->closePage(true);
}

}  // namespace

// The last country marked as the client's wins: with A and B both marked the result is B. The flag
// is consulted only when none is marked, and there the first match wins.
std::optional<std::string> bestClientCountryId(const std::vector<VpnCountry>& countries) {
  std::optional<std::string> marked;
  for (const VpnCountry& country : countries) {
    if (country.clientCountry) marked = country.id;
  }
  if (marked) return marked;
  for (const VpnCountry& country : countries) {
    // Case and surrounding spaces do not matter: " RU " is compared as "ru".
    if (text::trimmedAsciiLower(country.flag) == "ru") return country.id;
  }
  return std::nullopt;
}

void dropBest(ChangeLocationState& page) {
  // The controller is disposed before the probe it was built with is closed. Either may be null,
  // so calling this twice is harmless.
  if (page.bestController) page.bestController->dispose();
  if (page.bestProbe) page.bestProbe->close();
  page.bestController.reset();
  page.bestProbe.reset();
  // openBest reuses a controller only together with its token, so the two are dropped together.
  page.bestToken.reset();
}

std::optional<LocationLatency> keptBest(const ChangeLocationState& page) {
  if (!page.bestController || page.bestController->phase() != BestLocationPhase::done) return std::nullopt;
  for (const LocationLatency& location : page.bestController->outcome().entries) {
    // Takes the first entry that has a measured time, in the order of the outcome, and does not
    // look for the lowest: times of none, 40 and 30 give the entry with 40.
    if (location.rtt) return location;
  }
  return std::nullopt;
}

std::vector<RuleCountry> ruleCountriesFromPresets(const json::Json& data, const std::string& languageCode) {
  // A reply of the wrong shape throws and yields no list at all, while a preset with another kind
  // of id is merely skipped below.
  if (!data.is_array()) throw toolkit::async::StateError("The split presets are not a list");
  static const std::regex kCountryPreset("^country:[A-Z]{2}$");
  static constexpr std::size_t kPrefixLength = 8;  // "country:"
  std::vector<RuleCountry> countries;
  for (const json::Json& element : data) {
    if (!element.is_object()) throw toolkit::async::StateError("A split preset is not an object");
    const TrafficPreset preset = TrafficPreset::fromJson(element);
    // The whole id must match: "country:DE" passes and gives the code "DE" from position 8, while
    // "country:de" and "country:DEU" are skipped.
    if (!std::regex_match(preset.id, kCountryPreset)) continue;
    countries.push_back(RuleCountry{.code = preset.id.substr(kPrefixLength), .name = preset.nameFor(languageCode)});
  }
  // By character codes: upper case before lower case, no locale rules.
  std::stable_sort(countries.begin(), countries.end(),
                   [](const RuleCountry& a, const RuleCountry& b) { return a.name < b.name; });
  return countries;
}

Task<std::vector<RuleCountry>> loadRuleCountries(ChangeLocationState& page, std::string languageCode) {
  // The page comes in as a reference, so the coroutine holds its own strong pointer to keep the
  // state alive across the wait.
  std::shared_ptr<ChangeLocationState> self = page.self();
  const PageToken token = self->actionToken;
  if (!self->currentForAction(token)) co_return std::vector<RuleCountry>{};
  if (self->ruleCountries) co_return *self->ruleCountries;
  std::vector<RuleCountry> countries;
  try {
    Task<json::Json> requesting = locationSplitRequest("/presets", *self->consumerAccount, self->actionTest(token));
    const json::Json reply = co_await requesting;
    const auto data = reply.find("data");
    if (data == reply.end()) throw toolkit::async::StateError("The split presets are missing");
    countries = ruleCountriesFromPresets(*data, languageCode);
  } catch (const std::exception&) {
    // A failure is not kept in the page, so the next call asks again. An empty list that loaded
    // properly is kept, since the optional then has a value.
    co_return std::vector<RuleCountry>{};
  }
  // The action may have changed during the request; a late result is then neither stored nor
  // handed out.
  if (!self->currentForAction(token)) co_return std::vector<RuleCountry>{};
  self->ruleCountries = countries;
  co_return countries;
}

Task<void> useOwnedBest(ChangeLocationState& page, PageToken token, LocationLatency location, bool homeDirect,
                        OwnedPackageMap owned) {
  std::shared_ptr<ChangeLocationState> self = page.self();
  const std::optional<std::string> service = ownedService(owned, location.package.id);
  // Without homeDirect no split intent is written: the owned location is just confirmed and the
  // page closed.
  if (service && homeDirect && self->consumerAccount) {
    Task<bool> saving = setSplitIntent(*self->consumerAccount, true, self->actionTest(token), {.entryServiceId = service});
    co_await saving;
  }
  Task<void> confirming =
      confirmAndClose(self, token, homeDirect ? "best_location_owned_done_split" : "best_location_owned_done");
  co_await confirming;
}

void pickNewBest(ChangeLocationState& page, const LocationLatency& location, bool homeDirect) {
  const std::optional<LocationPair> found = locate(page, location.package.id);
  // A package that the page cannot locate leaves the selection and the error as they were.
  if (!found) return;
  page.rebuild([&] {
    page.select(found);
    page.error.reset();
    if (homeDirect) {
      page.pendingPairDirect = PendingPairDirect{.homeDirect = true, .entryPackageId = location.package.id};
    } else {
      // Clears what an earlier choice with direct home traffic may have left, so it does not carry
      // over to this location.
      page.pendingPairDirect.reset();
    }
  });
}

Task<void> takeBestRoute(ChangeLocationState& page, PageToken token, BestLocationPairChoice route,
                         OwnedPackageMap owned) {
  std::shared_ptr<ChangeLocationState> self = page.self();
  // Only the first exit goes into the intent; without exits both exit fields stay unset.
  const std::optional<LocationLatency> exit =
      route.exits.empty() ? std::nullopt : std::optional<LocationLatency>(route.exits.front());
  // An owned location is named by its service, any other by its package.
  SplitIntentOptions intent;
  intent.entryServiceId = ownedService(owned, route.entry.package.id);
  if (!intent.entryServiceId) intent.entryPackageId = route.entry.package.id;
  if (exit) {
    intent.exitServiceId = ownedService(owned, exit->package.id);
    if (!intent.exitServiceId) intent.exitPackageId = exit->package.id;
  }
  // Each custom exit becomes one rule for its country, named by service or package in the same way
  // as the entry and exit above.
  for (const CustomExit& custom : route.customExits) {
    SplitIntentRule rule{.country = custom.countryCode};
    rule.exitServiceId = ownedService(owned, custom.exit.package.id);
    if (!rule.exitServiceId) rule.exitPackageId = custom.exit.package.id;
    intent.rules.push_back(std::move(rule));
  }
  // The route is stored before anything is ordered, which is why locations still to be bought are
  // named by package: they have no service id yet.
  if (self->consumerAccount) {
    Task<bool> saving = setSplitIntent(*self->consumerAccount, route.homeDirect, self->actionTest(token), std::move(intent));
    co_await saving;
  }

  std::vector<LocationPair> picks;
  for (const LocationLatency& location : route.toBuy) {
    // Packages that cannot be located are dropped: three to buy with one unknown leave two picks,
    // in the same order.
    if (std::optional<LocationPair> found = locate(*self, location.package.id)) picks.push_back(std::move(*found));
  }
  if (picks.empty()) {
    // Nothing of the route is left to order here: it counts as owned.
    Task<void> confirming = confirmAndClose(self, token, "best_location_owned_done_split");
    co_await confirming;
    co_return;
  }
  if (!self->currentForAction(token)) co_return;
  const bool entryOwned = owned.contains(route.entry.package.id);
  self->rebuild([&] {
    self->picks = picks;
    // The index must agree with the selection made below: pick 0 is the one that picks.front()
    // selects.
    self->pickIndex = 0;
    self->addingPick = false;
    self->plan = RoutePlan{.homeDirect = route.homeDirect,
                           .ownedEntryPackageId = entryOwned ? std::optional<std::string>(route.entry.package.id)
                                                             : std::nullopt,
                           .exits = route.customExits};
    self->select(picks.front());
    self->error.reset();
    // The plan carries homeDirect for the whole route, so the marker of an earlier single choice
    // must not remain beside it.
    self->pendingPairDirect.reset();
  });
}

Task<void> openBest(ChangeLocationState& page) {
  std::shared_ptr<ChangeLocationState> self = page.self();
  // bestOpen stays set until the search page has closed, so a second press meanwhile opens
  // nothing.
  if (!self->consumerCurrent() || self->bestOpen) co_return;

  // This mode has its own search behind nopaySource, and neither token nor controller is touched.
  // An exception counts as nothing applied, and the page then stays open.
  if (self->isNopayMode()) {
    self->bestOpen = true;
    bool applied = false;
    try {
      Task<bool> opening = self->props().nopaySource->openBestLocation(self->context());
      applied = co_await opening;
    } catch (const std::exception&) {
      applied = false;
    }
    self->bestOpen = false;
    if (applied) {
      self->closePage(true);
    } else if (self->mounted()) {
      self->rebuild();
    }
    co_return;
  }

  // A finished controller built under the action that is still the page's is shown again.
  const bool reuse = self->bestController && self->bestController->phase() == BestLocationPhase::done &&
                     self->bestToken != nullptr && self->bestToken == self->actionToken;
  // A reused controller was given an isCurrent test bound to its old token, so that token is made
  // current again; a new one would make the controller look superseded. Otherwise the new token
  // ends whatever action ran before.
  const PageToken token = reuse ? self->bestToken : makePageToken();
  self->actionToken = token;
  if (!self->currentForAction(token)) co_return;

  self->bestOpen = true;
  auto search = std::make_shared<BestSearch>();
  search->page = self->weak_from_this();
  search->token = token;
  search->language = self->uiLanguage();
  Task<std::optional<json::Json>> homeLoading = loadHome(search);
  // Must be set before prepareSetup is called, because that copies homeReply at its start.
  search->homeReply = homeLoading.future();
  Task<BestLocationSetup> preparing = prepareSetup(search);

  const std::optional<std::string> clientCountryId = bestClientCountryId(self->countries);
  // dropBest also clears bestToken, so it has to run before the token is assigned on the next
  // line.
  if (!reuse) dropBest(*self);
  self->bestToken = token;
  if (!self->bestProbe) self->bestProbe = std::make_shared<HttpsLocationProbe>();
  if (!self->bestController) {
    auto download = std::make_shared<HttpsDownloadProbe>(
        HttpsDownloadProbeArgs{.accountScope = self->consumerAccount, .isCurrent = self->actionTest(token)});
    self->bestController = std::make_shared<BestLocationController>(
        self->countries, std::move(download), self->bestProbe,
        BestLocationControllerArgs{.accountScope = self->consumerAccount,
                                        .clientCountryId = clientCountryId,
                                        .isCurrent = self->actionTest(token)});
  }

  // The page's callbacks hold the search weakly, so they do not prolong its life; a call that
  // comes after its end finds nothing and changes nothing.
  std::weak_ptr<BestSearch> weakSearch = search;
  auto answering = [weakSearch](BestSearch::Answer answer) -> std::shared_ptr<BestSearch> {
    std::shared_ptr<BestSearch> s = weakSearch.lock();
    if (!s || !currentPage(*s)) return nullptr;
    s->answer = answer;
    return s;
  };
  // Reads the same pending reply as the setup, so one home request serves both.
  Task<std::optional<DirectCountry>> homeReading = readHome(search, search->homeReply);
  ui::WidgetPtr bestPage = BestLocationPage::create({
      .controller = self->bestController,
      .setup = preparing.future(),
      .home = homeReading.future(),
      .reloadHome =
          [weakSearch]() -> Future<std::optional<DirectCountry>> {
        std::shared_ptr<BestSearch> s = weakSearch.lock();
        if (!s) throw toolkit::async::StateError(kBestSetupSuperseded);
        return reloadHome(s).future();
      },
      .prepareSetup = [weakSearch]() -> Future<BestLocationSetup> {
        std::shared_ptr<BestSearch> s = weakSearch.lock();
        if (!s) throw toolkit::async::StateError(kBestSetupSuperseded);
        return prepareSetup(s).future();
      },
      .onPickNew =
          [answering](const LocationLatency& location, bool homeDirect) {
            if (std::shared_ptr<BestSearch> s = answering(BestSearch::Answer::pickNew)) {
              s->location = location;
              s->homeDirect = homeDirect;
              // Closing comes last: it ends the push that openBest awaits, and the answer must be
              // complete when openBest reads it.
              closeBestPage(*s);
            }
          },
      .onUseOwned =
          [answering](const LocationLatency& location, bool homeDirect) {
            if (std::shared_ptr<BestSearch> s = answering(BestSearch::Answer::useOwned)) {
              s->location = location;
              s->homeDirect = homeDirect;
              closeBestPage(*s);
            }
          },
      .onPair =
          [answering](const BestLocationPairChoice& route) {
            if (std::shared_ptr<BestSearch> s = answering(BestSearch::Answer::pair)) {
              s->route = route;
              s->homeDirect = route.homeDirect;
              closeBestPage(*s);
            }
          },
  });
  Future<std::any> closing = MyNavigator::pushToRight(self->context(), BestLocationPage::kRouteName, std::move(bestPage));
  // An exception from the push is treated like a closed page, and an answer already given still
  // counts.
  try {
    co_await closing;
  } catch (const std::exception&) {
  }
  // Reset before the token check below; if a superseded search returned with the flag set, the
  // search could not be opened again.
  self->bestOpen = false;

  const BestSearch::Answer answer = search->answer;
  const bool single = answer == BestSearch::Answer::pickNew || answer == BestSearch::Answer::useOwned;
  // The controller survives only a route or no answer.
  if (single) dropBest(*self);
  if (!self->currentForAction(token)) co_return;
  if (answer != BestSearch::Answer::none) self->userChose = true;
  self->rebuild();
  if (single) {
    // A single location replaces a route planned earlier, so the old picks and plan go before the
    // answer is applied. A pair sets its own in takeBestRoute.
    self->rebuild([&] {
      self->picks.clear();
      self->plan.reset();
      self->pickIndex = 0;
      self->addingPick = false;
    });
  }

  switch (answer) {
    case BestSearch::Answer::useOwned: {
      Task<void> using_ = useOwnedBest(*self, token, *search->location, search->homeDirect, search->owned);
      co_await using_;
      break;
    }
    case BestSearch::Answer::pickNew:
      pickNewBest(*self, *search->location, search->homeDirect);
      break;
    case BestSearch::Answer::pair: {
      Task<void> taking = takeBestRoute(*self, token, *search->route, search->owned);
      co_await taking;
      break;
    }
    case BestSearch::Answer::none:
      break;
  }
}

}  // namespace korvel::app
