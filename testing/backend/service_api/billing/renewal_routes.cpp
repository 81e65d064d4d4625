/*
 * Answers renewal offers, renewals, subscribes and store quotes for the test backend's services.
 * answer matches the route, checks the token, then lets queued record the request and hand out a
 * scripted answer before a handler works one out. Services, the clock and the order book belong to
 * the shared state and need its lock; patches and the script are under _mutex, and the code here
 * never holds both locks together. A renewal, or a subscribe not paid through the store, makes an
 * order, writes the term's months into it and answers with its payment page unless the referral
 * balance pays at once.
 */
#include "testing/backend/service_api/billing/renewal_routes.h"

#include <chrono>
#include <regex>
#include <string>
#include <utility>

#include "lib/crypto/uuid.h"
#include "lib/time/iso8601.h"
#include "testing/backend/service_api/order_book.h"
#include "testing/backend/service_api/services_routes.h"

namespace korvel::testing::backend {

namespace {

// A shared seat's store quote: 4.99 USD, valid for ten minutes from the backend's now.
constexpr long long kStoreQuoteSeatMinor = 499;
constexpr std::chrono::minutes kStoreQuoteLifetime{10};

// The seats one unit of a store product is for: the tier of ".shared.sub.q<n>." /
// ".shared.p.q<n>." / ".subscription.qty<n>." ids, else 1.
long long tierSeats(const std::string& productId) {
  // The number must stand between "q" or "qty" and a dot: "a.shared.sub.q5.month" gives 5, while
  // "q100." has too many digits and gives 1. With at most two digits stoll cannot overflow. The
  // expression is static, so it is built once and not for each quote.
  static const std::regex tier(R"(\.(?:shared\.(?:sub|p)\.q|subscription\.qty)([0-9]{1,2})\.)");
  std::smatch match;
  if (!std::regex_search(productId, match, tier)) return 1;
  const long long seats = std::stoll(match[1].str());
  return seats >= 2 ? seats : 1;
}

// Cents as a decimal text with two fraction digits ("4.99").
std::string minorText(long long minor) {
  // 505 leaves "5" here and needs the zero to read "5.05"; without it the text would be "5.5". The
  // amount must not be negative.
  std::string cents = std::to_string(minor % 100);
  if (cents.size() < 2) cents.insert(cents.begin(), '0');
  return std::to_string(minor / 100) + "." + cents;
}

// The one place that names the script's keys: queueAnswer, queued and received all go through it
// and so agree. The switch has no default, which lets a compiler warn about a family left out; the
// last return is for a value outside the enum.
std::string actionOf(RenewalRoutes::Family family) {
  switch (family) {
    case RenewalRoutes::Family::renew:
      return "renew";
    case RenewalRoutes::Family::subscribe:
      return "subscribe";
    case RenewalRoutes::Family::storeQuote:
      return "store-quote";
    case RenewalRoutes::Family::renewalInfo:
      return "renewal-info";
  }
  return "renew";
}

BackendAnswer pendingOrderAnswer(const ReceivedRequest& request, const json::Json& order) {
  const std::string invoice = order["invoice_id"].get<std::string>();
  return success(json::Json{{"paid", false},
                            {"invoice_id", invoice},
                            {"service_id", order["service_id"]},
                            {"payment_url", OrderBook::paymentUrl(request.header("Host"), invoice)}});
}

const RenewalRoutes::Term* termOf(const std::vector<RenewalRoutes::Term>& terms, const std::string& pricingId) {
  for (const RenewalRoutes::Term& term : terms) {
    if (term.pricingId == pricingId) return &term;
  }
  return nullptr;
}

// Missing, null and other members give an empty text, and a number its JSON text, so 1002 and
// "1002" read the same. Callers take empty to mean not there.
std::string textMember(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return {};
}

json::Json optionJson(const RenewalRoutes::Term& term, const std::string& paidUntil, time::WallTime now) {
  return json::Json{{"pricing_id", term.pricingId},
                    {"term", term.term},
                    {"period", term.period},
                    {"price", term.price},
                    {"currency", "USD"},
                    {"paid_until", OrderBook::paidUntilAfter(paidUntil, term.months(), now)}};
}

// The term a renewal or subscribe body names: its "pricing_id" among `terms`, else (none
// named, or another catalogue's pricing) the first term.
const RenewalRoutes::Term& orderedTerm(const json::Json& body, const std::vector<RenewalRoutes::Term>& terms) {
  // terms must not be empty, because front is the fallback: "renew-12m" sent to subscribe is not
  // in that list and orders "sub-1m".
  const RenewalRoutes::Term* named = body.contains("pricing_id") ? termOf(terms, textMember(body, "pricing_id")) : nullptr;
  return named != nullptr ? *named : terms.front();
}

// The term's months written into the order made for it.
void recordTerm(ServiceApiState& state, const ServiceApiState::Lock& lock, const json::Json& order, int months) {
  // Found again by invoice because order is the caller's copy; writing to that would not reach the
  // book. The lock passed in must be held by the caller.
  OrderBook book(state, lock);
  if (json::Json* kept = book.find(order["invoice_id"].get<std::string>())) (*kept)["term_months"] = months;
}

}  // namespace

const std::vector<RenewalRoutes::Term>& RenewalRoutes::renewalTerms() {
  // The first term is the default for orderedTerm and the price renewalInfo shows, so the order
  // matters. renew reads the price with stod, so it must stay a plain number text.
  static const std::vector<Term> terms{{"renew-1m", 1, "month", "4.99"}, {"renew-12m", 1, "year", "49.99"}};
  return terms;
}

const std::vector<RenewalRoutes::Term>& RenewalRoutes::subscriptionTerms() {
  static const std::vector<Term> terms{{"sub-1m", 1, "month", "4.99"}, {"sub-12m", 1, "year", "49.99"}};
  return terms;
}

std::optional<BackendAnswer> RenewalRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (auto id = matchRoute("/services/{}/renewal-info", request.route); id && request.method == "GET") {
    json::Json service;
    time::WallTime now;
    {
      auto lock = lockState(state);
      now = state.clock().wallNow();
      const json::Json* found = state.service(lock, (*id)[0]);
      if (found != nullptr) service = *found;
    }
    if (service.is_null()) {
      // Only a service not in the state is looked up among the suspended ones, and with the state
      // lock released. An id found in neither returns nothing, before the token check and the
      // recording.
      std::optional<json::Json> paused = suspended((*id)[0]);
      if (!paused) return std::nullopt;
      service = std::move(*paused);
    }
    if (auto refused = refuseWithoutBearer(request)) return refused;
    if (auto answer = queued(Family::renewalInfo, request)) return answer;
    json::Json patch;
    {
      std::lock_guard lock(_mutex);
      if (auto it = _patches.find((*id)[0]); it != _patches.end()) patch = it->second;
    }
    return success(renewalInfo((*id)[0], service, patch, now));
  }
  if (request.route == "/orders/renew" && request.method == "POST") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    if (auto answer = queued(Family::renew, request)) return answer;
    return renew(request, state);
  }
  if (auto id = matchRoute("/services/{}/subscribe", request.route); id && request.method == "POST") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    if (auto answer = queued(Family::subscribe, request)) return answer;
    return subscribe(request, (*id)[0], state);
  }
  if (request.route == "/shared-vpn/store-quotes" && (request.method == "GET" || request.method == "POST")) {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    if (auto answer = queued(Family::storeQuote, request)) return answer;
    return storeQuote(request, state);
  }
  return std::nullopt;
}

std::optional<BackendAnswer> RenewalRoutes::queued(Family family, const ReceivedRequest& request) {
  std::lock_guard lock(_mutex);
  // Pairs in an array keep the order and repeated names, which an object would lose.
  json::Json query = json::Json::array();
  for (const auto& [name, value] : request.query) query.push_back(json::Json::array({name, value}));
  // Recorded whether or not an answer is queued. received gives back these wrappers with method,
  // body, query and header, not the bare body; "body" is null when requestObject gives none.
  _script.record(actionOf(family),
                 json::Json{{"method", request.method},
                            {"body", requestObject(request).value_or(json::Json())},
                            {"query", std::move(query)},
                            {"headers", {{"X-Apple-App-Transaction", request.header("X-Apple-App-Transaction")}}}});
  return _script.take(actionOf(family));
}

BackendAnswer RenewalRoutes::renew(const ReceivedRequest& request, ServiceApiState& state) {
  std::optional<json::Json> body = requestObject(request);
  // [] adds a missing member as null here, so a missing member is refused like one of the wrong
  // type.
  if (!body || !(*body)["service_id"].is_string() || !(*body)["payment_method"].is_string()) {
    return refusal(400, "invalid_order", "A renewal needs a service_id and a payment_method");
  }
  const std::string id = (*body)["service_id"].get<std::string>();
  const std::optional<json::Json> paused = suspended(id);
  auto lock = lockState(state);
  if (state.service(lock, id) == nullptr && !paused) return serviceNotFound(id);
  const Term* term = &orderedTerm(*body, renewalTerms());
  json::Json order;
  {
    OrderBook book(state, lock);
    order = book.create("", *body, "renewal").order;
  }
  // Paying the renewal of a suspended service brings it back as this record.
  if (paused && state.service(lock, id) == nullptr) {
    if (json::Json* stored = OrderBook(state, lock).find(order["invoice_id"].get<std::string>())) {
      json::Json back = *paused;
      for (const char* offerOnly : {"location_name", "restore_until", "date_suspended"}) back.erase(offerOnly);
      (*stored)["restores"] = std::move(back);
    }
  }
  // The months and the record to restore go in before markPaid below, so the order is complete
  // when it is paid.
  recordTerm(state, lock, order, term->months());
  // The balance pays only for a literal true and an amount that covers the price: for "renew-1m"
  // 4.99 pays and 4.98 leaves the order pending. The margin takes up binary rounding. The amount
  // is the one in the body; no balance is read or lowered here.
  const bool balancePays = body->value("use_referral_balance", json::Json(false)) == json::Json(true) &&
                           (*body)["expected_referral_amount"].is_number() &&
                           (*body)["expected_referral_amount"].get<double>() + 0.000001 >= std::stod(term->price);
  if (!balancePays) return pendingOrderAnswer(request, order);
  OrderBook book(state, lock);
  book.markPaid(order["invoice_id"].get<std::string>());
  return success(json::Json{{"paid", true}, {"invoice_id", order["invoice_id"]}, {"service_id", id}});
}

std::optional<json::Json> RenewalRoutes::suspended(const std::string& id) const {
  if (_services == nullptr) return std::nullopt;
  std::optional<json::Json> paused = _services->suspendedService(id);
  if (!paused) return std::nullopt;
  // The active record it comes back as names the place "<city>, <country>"; its renewal offer
  // names it as the suspended list does ("location_name") and carries the list's restore
  // deadline and suspension date.
  const std::string name = textMember(*paused, "location_name");
  const std::string country = textMember(*paused, "country");
  json::Json service{{"id", id},
                     {"label", textMember(*paused, "label")},
                     {"location", country.empty() ? name : name + ", " + country},
                     {"location_name", name},
                     {"ipv4", textMember(*paused, "ipv4")},
                     {"vpn_tier", paused->contains("vpn_tier") ? textMember(*paused, "vpn_tier") : "personal"},
                     {"status", "suspended"}};
  // The suspension date doubles as the end of the paid time. An empty date is left out, so
  // renewalInfo can tell by contains that there is none.
  if (const std::string since = textMember(*paused, "date_suspended"); !since.empty()) {
    service["paid_until"] = since;
    service["date_suspended"] = since;
  }
  if (const std::string until = textMember(*paused, "restore_until"); !until.empty()) service["restore_until"] = until;
  return service;
}

json::Json RenewalRoutes::renewalInfo(const std::string& id, const json::Json& service, const json::Json& patch,
                                      time::WallTime now) const {
  const std::string paidUntil = OrderBook::paidUntilOf(service);
  const Term& current = renewalTerms().front();
  json::Json options = json::Json::array();
  for (const Term& term : renewalTerms()) options.push_back(optionJson(term, paidUntil, now));
  json::Json subOptions = json::Json::array();
  for (const Term& term : subscriptionTerms()) subOptions.push_back(optionJson(term, paidUntil, now));
  // Only a literal true counts. It switches three things together: the renewal action and the
  // billing mode become "gateway", and the subscribe offer is no longer available.
  const bool subscribed = service.value("auto_renew", json::Json(false)) == json::Json(true);
  const std::string label = textMember(service, "label");
  const std::string status = textMember(service, "status");
  // Fallbacks fill what a record lacks: service 1002 without a label becomes "VPN #1002", and a
  // record without "location_name" shows its "location". An absent suspension date is null, but an
  // absent restore deadline is an empty text.
  json::Json info{{"service_id", id},
                  {"label", label.empty() ? "VPN #" + id : label},
                  {"vpn_tier", service.contains("vpn_tier") ? textMember(service, "vpn_tier") : "personal"},
                  {"location_name", textMember(service, service.contains("location_name") ? "location_name" : "location")},
                  {"ipv4", textMember(service, "ipv4")},
                  {"status", status.empty() ? "active" : status},
                  {"paid_until", paidUntil},
                  {"restore_until", textMember(service, "restore_until")},
                  {"date_suspended", service.contains("date_suspended") ? service["date_suspended"] : json::Json()},
                  {"renewal_action", subscribed ? "gateway" : "pay"},
                  {"billing_mode", subscribed ? "gateway" : "manual"},
                  {"term", std::to_string(current.term)},
                  {"period", current.period},
                  {"price", current.price},
                  {"currency", "USD"},
                  {"total_price", current.price},
                  {"renewal_choices",
                   {{"can_pay", true},
                    {"current_pricing_id", current.pricingId},
                    {"options", options},
                    {"subscribe_offer",
                     {{"available", !subscribed},
                      {"options", subOptions},
                      // A subscription of a service whose time ran out charges at once.
                      {"first_charge_at", OrderBook::paidUntilAfter(paidUntil, 0, now)},
                      {"methods", json::Json::array()},
                      {"store", false}}}}}};
  // Applied last, so a patch wins over computed members. Nested objects are merged, arrays
  // replaced, and a null member removes its key. The null test is needed because merging a null
  // patch would turn the whole answer into null.
  if (!patch.is_null()) info.merge_patch(patch);
  return info;
}

BackendAnswer RenewalRoutes::subscribe(const ReceivedRequest& request, const std::string& id, ServiceApiState& state) {
  std::optional<json::Json> body = requestObject(request);
  if (!body || !(*body)["payment_method"].is_string()) return refusal(400, "invalid_order", "A subscribe needs a payment_method");
  auto lock = lockState(state);
  // The suspended services are not searched here, so an id known only there gets the 404 too.
  if (state.service(lock, id) == nullptr) return serviceNotFound(id);
  // No order is made on this path; the token is new each time and not kept.
  if ((*body)["payment_method"] == "applepay") {
    if (!(*body)["store_product_id"].is_string()) return refusal(400, "invalid_order", "A store subscribe needs a product");
    return success(json::Json{{"store_account_token", crypto::uuidV4()}});
  }
  const Term* term = &orderedTerm(*body, subscriptionTerms());
  json::Json order = *body;
  order["service_id"] = id;
  order["subscribe"] = true;
  json::Json made;
  {
    OrderBook book(state, lock);
    made = book.create("", order, "subscribe").order;
  }
  recordTerm(state, lock, made, term->months());
  return pendingOrderAnswer(request, made);
}

BackendAnswer RenewalRoutes::storeQuote(const ReceivedRequest& request, ServiceApiState& state) {
  const std::string provider = request.queryValue("provider");
  if (provider != "apple" && provider != "google_play") return refusal(400, "invalid_provider", "Unknown store");
  if (provider == "apple" && request.header("X-Apple-App-Transaction").empty()) {
    return refusal(400, "store_environment_unavailable", "An Apple quote needs the app transaction");
  }
  long long quantity = 1;
  if (request.hasQuery("quantity")) {
    quantity = 0;
    for (char c : request.queryValue("quantity")) {
      // The size is tested before each further digit, so the value cannot pass 10009 and the
      // products below cannot overflow: "1000" is read, "10010" is refused at its last digit. A
      // sign or a space is refused as well.
      if (c < '0' || c > '9' || quantity > 1000) return refusal(400, "invalid_quantity", "The quantity is not a number");
      quantity = quantity * 10 + (c - '0');
    }
  }
  std::string promo;
  if (request.method == "POST") {
    // The code is only echoed; it does not change the price.
    if (std::optional<json::Json> body = requestObject(request); body && (*body)["promo_code"].is_string()) {
      promo = (*body)["promo_code"].get<std::string>();
    }
  }
  const std::string productId = request.queryValue("product_id");
  const std::string offerId = request.queryValue("offer_id");
  // Every seat costs kStoreQuoteSeatMinor cents in USD; a product of a seat tier is that many
  // seats per unit bought.
  const long long seats = quantity * tierSeats(productId);
  // Two units of a ".shared.sub.q5." product are 10 seats: 4990 cents, shown as "49.90".
  const long long minor = kStoreQuoteSeatMinor * seats;
  const std::string price = minorText(minor);
  time::WallTime now;
  {
    auto lock = lockState(state);
    now = state.clock().wallNow();
  }
  // The "quantity" answered counts seats, not the units asked for. Only an id with ".shared.sub."
  // is a "subscription", and only the offer "trial-7-days" is a trial. The price policy is a label
  // here: both stores get the same price. The quote id is new each time and not kept.
  return success(json::Json{{"provider", provider},
                            {"territory", request.queryValue("territory")},
                            {"pricing_id", request.queryValue("pricing_id")},
                            {"product_id", productId},
                            {"price", price},
                            {"currency", "USD"},
                            {"quote_id", "sq-" + crypto::uuidV4()},
                            {"available", true},
                            {"purchase_kind", productId.find(".shared.sub.") != std::string::npos ? "subscription" : "one_time"},
                            {"quantity", seats},
                            {"trial", offerId == "trial-7-days"},
                            {"offer_id", offerId},
                            {"promo_code", promo},
                            {"price_policy", provider == "apple" ? "store_floor" : "exact_third"},
                            {"basis_price", price},
                            {"basis_currency", "USD"},
                            {"expires_at", time::formatIso8601(now + kStoreQuoteLifetime)},
                            {"amount_minor", minor},
                            {"currency_minor_digits", 2}});
}

void RenewalRoutes::queueAnswer(Family family, BackendAnswer answer) {
  std::lock_guard lock(_mutex);
  _script.queue(actionOf(family), std::move(answer));
}

// Replaces an earlier patch for the service instead of adding to it; a null patch brings back the
// computed answer.
void RenewalRoutes::setRenewalInfo(const std::string& serviceId, json::Json patch) {
  std::lock_guard lock(_mutex);
  _patches[serviceId] = std::move(patch);
}

json::Json RenewalRoutes::received(Family family) {
  std::lock_guard lock(_mutex);
  return _script.bodies(actionOf(family));
}

}  // namespace korvel::testing::backend
