#include "app/features/nopay/engine/engine/nopay_cart_upkeep.h"

#include "app/features/nopay/checkout/cart/nopay_test_cart_memory.h"
#include "app/features/nopay/price/nopay_country_codes.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

std::optional<NopayTestCart> nopayRememberedCart(const NopayCartFacts& facts) {
  const NopayHomeView* view = facts.view;
  if (facts.handedOver || !facts.trialId || view == nullptr || view->exit.country.empty() || !facts.memoriesRead) {
    return std::nullopt;
  }
  const NopayTestCart* prior = facts.kept != nullptr && facts.kept->trialId == *facts.trialId ? facts.kept : nullptr;

  std::optional<NopayPlace> entry = facts.pairEntry;
  if (view->entry) entry = view->entry;
  if (!entry && prior && prior->exit == view->exit) entry = prior->entry;

  std::string account = facts.accountKey;
  if (prior) {
    if (!prior->account.empty()) {
      account = prior->account;
    } else if (!prior->belongsTo(facts.accountKey)) {
      account.clear();
    }
  }
  const std::optional<bool> before =
      prior && prior->accountBeforeTest ? prior->accountBeforeTest : facts.deviceHadAccountBeforeTest;

  std::optional<CarryoverDirect> direct;
  const std::string code = text::asciiUpper(text::trim(view->homeCountryCode));
  if (!code.empty() && code != "UNKNOWN") direct = nopayValidDirect(CarryoverDirect{code, view->localDirect});
  if (!direct && prior) direct = prior->direct;

  std::optional<Carryover> carryover;
  if (facts.carryover) {
    carryover = *facts.carryover;
  } else if (prior) {
    carryover = prior->carryover;
  }

  NopayTestCart cart;
  cart.trialId = *facts.trialId;
  cart.savedAtMs = facts.nowMs;
  cart.exit = view->exit;
  cart.entry = entry;
  cart.pair = entry.has_value();
  cart.direct = direct;
  cart.carryover = carryover;
  cart.tab = std::string(NopayTestCart::kPersonalTab);
  cart.account = account;
  cart.accountBeforeTest = before;
  return cart;
}

bool nopayTestCartFresh(std::int64_t savedAtMs, std::int64_t nowMs) {
  return nowMs - savedAtMs <= NopayTestCartMemory::kMaxAgeMs;
}

}  // namespace korvel::app
