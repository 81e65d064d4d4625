/*
 * Fetches the last tested route of one account and turns the answer into a cart. fetch() hands
 * over to a coroutine that first settles what it can from remembered state, then sends the request
 * and stores the outcome by status code. The remembered state covers a single account and is wiped
 * when another key arrives. parse() keeps no state and builds the cart from the JSON body alone.
 */
#include "app/features/nopay/offer/nopay_last_test.h"

#include <exception>
#include <utility>

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/price/nopay_country_codes.h"
#include "app/services/api/my_api.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;

// A missing key becomes an empty string, which the callers then put through nopayIsoCountry; " de
// " becomes "DE".
std::string countryCode(const json::Json& body, std::string_view key) {
  return text::asciiUpper(text::trim(jString(body, key).value_or("")));
}

}  // namespace

NopayLastTest::NopayLastTest(Parts parts) : _parts(std::move(parts)) {
  if (!_parts.request) {
    _parts.request = [] { return nopayLastTest({}).future(); };
  }
  if (!_parts.signedIn) _parts.signedIn = [] { return MyAPI::hasAccessToken(); };
}

NopayLastTest& NopayLastTest::instance() {
  // Created on first use and never freed, like the other process-wide services.
  static const std::shared_ptr<NopayLastTest> process = std::make_shared<NopayLastTest>();
  return *process;
}

async::Future<std::optional<NopayTestCart>> NopayLastTest::fetch(std::string accountKey, std::int64_t nowMs) {
  // The task keeps a shared reference, so the object outlives the wait for the answer. It must
  // therefore be owned by a shared_ptr, as instance() does.
  return fetchTask(shared_from_this(), std::move(accountKey), nowMs);
}

async::Task<std::optional<NopayTestCart>> NopayLastTest::fetchTask(std::shared_ptr<NopayLastTest> self,
                                                                   std::string accountKey, std::int64_t nowMs) {
  if (!self->_enabled || !self->_parts.signedIn() || accountKey.empty()) co_return std::nullopt;
  if (self->_account != accountKey) {
    self->_account = accountKey;
    self->_cart.reset();
    self->_answered = false;
    self->_askedAt.reset();
  }
  if (self->_answered) co_return self->_cart;
  if (self->_askedAt && nowMs - *self->_askedAt < kRetryAfterMs) co_return std::nullopt;
  // Stamped before the request goes out, so a second call during the wait gets none instead of
  // sending another. Asked at 10000 ms, the next request is possible from 40000 ms.
  self->_askedAt = nowMs;

  std::optional<NopayLastTestAnswer> answer;
  try {
    async::Future<std::optional<NopayLastTestAnswer>> asked = self->_parts.request();
    answer = co_await asked;
  } catch (...) {
    answer.reset();
  }
  // Another account may have called fetch during the wait and reset the fields; storing this
  // answer now would file it under the wrong account.
  if (self->_account != accountKey || !answer) co_return std::nullopt;
  if (answer->status == 404) {
    self->_enabled = false;
  } else if (answer->status == 204) {
    self->_answered = true;
    self->_cart.reset();
  } else if (answer->status == 200 && answer->body) {
    self->_cart = parse(*answer->body, accountKey, nowMs);
    // Set even when parse() found no usable exit country, so such an answer is not asked for
    // again.
    self->_answered = true;
    co_return self->_cart;
  }
  co_return std::nullopt;
}

std::optional<NopayTestCart> NopayLastTest::parse(const json::Json& body, const std::string& accountKey,
                                                  std::int64_t atMs) {
  const std::string exitCountry = countryCode(body, "exit_country");
  if (!nopayIsoCountry(exitCountry)) return std::nullopt;
  std::optional<std::string> entryCountry;
  if (jString(body, "route_mode") == "pair") {
    std::string code = countryCode(body, "entry_country");
    // An entry country that is not a real code leaves entryCountry empty, and the cart then
    // becomes a single route instead of a pair.
    if (nopayIsoCountry(code)) entryCountry = std::move(code);
  }
  NopayTestCart cart;
  // The setting is tied to the entry country, so it is dropped for a single route even when the
  // body carries it.
  if (const std::optional<bool> ruDirect = jBool(body, "ru_direct"); ruDirect && entryCountry) {
    cart.direct = CarryoverDirect{.country = *entryCountry, .on = *ruDirect};
  }
  if (const json::Json* carried = jObject(body, "carryover")) cart.carryover = Carryover::fromJson(*carried);
  const std::optional<time::WallTime> endedAt = jTime(body, "ended_at");
  cart.savedAtMs = endedAt ? time::toUnixMillis(*endedAt) : atMs;
  cart.trialId = jInt(body, "trial_id").value_or(0);
  cart.exit = NopayPlace{.country = exitCountry};
  if (entryCountry) cart.entry = NopayPlace{.country = *entryCountry};
  cart.pair = entryCountry.has_value();
  cart.tab = std::string(NopayTestCart::kPersonalTab);
  cart.account = accountKey;
  return cart;
}

}  // namespace korvel::app
