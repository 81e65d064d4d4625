/*
 * Answers which mode the page is in and whether waiting work is still current, and carries field
 * changes to the screen. The modes are derived from the props at each call, and each test rules
 * out the modes that take precedence over it. Work is superseded by replacing a token: the
 * currentFor functions compare the caller's token with the page's, and the CurrencyTest makers
 * wrap those checks behind a weak handle. Functions that need the build context check mounted()
 * first.
 */
#include "app/pages/settings/change_location/state/change_location_state.h"

#include <utility>

#include "app/features/best_location/controller/best_location_controller.h"
#include "app/features/best_location/probes/https_location_probe.h"
#include "app/features/nopay/settings/location_source/nopay_location_source.h"
#include "app/services/api/my_api_account_client.h"
#include "app/utils/navigation/my_navigator.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ChangeLocationState::ChangeLocationState() : planScroll(std::make_shared<ui::ScrollController>()) {}

ChangeLocationState::~ChangeLocationState() = default;

std::shared_ptr<ChangeLocationState> ChangeLocationState::self() {
  return std::static_pointer_cast<ChangeLocationState>(shared_from_this());
}

std::shared_ptr<ChangeLocationState> ChangeLocationState::mountedPage(const std::weak_ptr<ui::StateBase>& weak) {
  std::shared_ptr<ui::StateBase> state = weak.lock();
  if (!state || !state->mounted()) return nullptr;
  // The cast is unchecked, so the weak handle must come from a ChangeLocationState, as those made
  // with weak_from_this here do.
  return std::static_pointer_cast<ChangeLocationState>(state);
}

bool ChangeLocationState::isNopayMode() const { return props().nopaySource != nullptr; }

bool ChangeLocationState::isChangeLocationMode() const { return !isNopayMode() && props().service != nullptr; }

bool ChangeLocationState::sharedSlotMode() const {
  if (isNopayMode() || isChangeLocationMode()) return false;
  return props().sharedSlotOnly || props().addSharedSlot;
}

bool ChangeLocationState::canFindBest() const {
  if (isNopayMode()) return props().nopaySource->canFindBest();
  if (isChangeLocationMode() || sharedSlotMode()) return false;
  for (const VpnCountry& country : countries) {
    for (const VpnPackage& package : country.packages) {
      if (package.ready > 0 && package.probeUrl && !text::isBlank(*package.probeUrl)) return true;
    }
  }
  return false;
}

bool ChangeLocationState::consumerCurrent() const {
  // The order matters: the account is dereferenced only once it is known to be set, and the
  // opener's test is asked last. An opener that gave no test counts as agreeing.
  if (!mounted() || !consumerAccount || !consumerAccount->isCurrentNativeSession()) return false;
  const CurrencyTest& callerTest = props().isCurrent;
  return !callerTest || callerTest();
}

bool ChangeLocationState::currentForLoad(const PageToken& token) const {
  // A null token is refused even while the page's own token is still null, so work that never took
  // a token cannot pass as current.
  return token != nullptr && consumerCurrent() && loadToken == token;
}

bool ChangeLocationState::currentForAction(const PageToken& token) const {
  return token != nullptr && consumerCurrent() && actionToken == token;
}

CurrencyTest ChangeLocationState::consumerTest() {
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // A strong handle here would keep the state alive for as long as a backend call holds the test.
  // With the weak one the test turns false after unmounting.
  return [weak] {
    std::shared_ptr<ChangeLocationState> page = mountedPage(weak);
    return page != nullptr && page->consumerCurrent();
  };
}

CurrencyTest ChangeLocationState::loadTest(const PageToken& token) {
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // The token is copied and compared anew at each call. If a load took token A and a reload then
  // makes B, the test built with A answers false from then on.
  return [weak, token] {
    std::shared_ptr<ChangeLocationState> page = mountedPage(weak);
    return page != nullptr && page->currentForLoad(token);
  };
}

CurrencyTest ChangeLocationState::actionTest(const PageToken& token) {
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return [weak, token] {
    std::shared_ptr<ChangeLocationState> page = mountedPage(weak);
    return page != nullptr && page->currentForAction(token);
  };
}

PageToken ChangeLocationState::newActionToken() {
  // Separate from `loadToken`, so a user action does not supersede a catalogue load that is
  // running.
  actionToken = makePageToken();
  return actionToken;
}

PageToken ChangeLocationState::newLoadToken() {
  loadToken = makePageToken();
  return loadToken;
}

// The unmounted path checks `change` because it may be the empty default, and calling an empty
// std::function throws std::bad_function_call.
void ChangeLocationState::rebuild(const std::function<void()>& change) {
  if (mounted()) {
    setState(change);
  } else if (change) {
    change();
  }
}

void ChangeLocationState::select(const std::optional<LocationPair>& location) {
  if (location) {
    selectedCountry = location->country;
    selectedCity = location->city;
  } else {
    selectedCountry.reset();
    selectedCity.reset();
  }
}

std::string ChangeLocationState::uiLanguage() const {
  if (!mounted()) return "en";
  std::string code = ui::Localizations::of(context()).languageCode();
  // The deprecated codes of the IANA language subtag registry and their current ones.
  static const std::pair<const char*, const char*> kReplaced[] = {
      {"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}};
  // The whole code is compared, case included, so "iw" becomes "he" while a code that is not in
  // the table is returned as it is.
  for (const auto& [old, current] : kReplaced) {
    if (code == old) return current;
  }
  return code;
}

std::string ChangeLocationState::text(const std::string& key) const {
  if (!mounted()) return key;
  return ui::Localizations::of(context()).tr(key);
}

void ChangeLocationState::closePage(std::optional<bool> value) {
  if (!mounted()) return;
  // The bool is unwrapped first, so the result holds a plain bool and not an optional. A value of
  // false is still a result, unlike the empty std::any sent for none.
  MyNavigator::pop(context(), value ? std::any(*value) : std::any());
}

}  // namespace korvel::app
