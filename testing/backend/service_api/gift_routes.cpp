/*
 * Answers the gift routes of a test backend from one JSON record kept in ServiceApiState. Requests
 * enter at GiftRoutes::answer, which serves the public routes first, then demands a bearer token
 * and picks a handler; nullopt means nothing here handles the request. A gift starts as
 * pending_payment in create or storeIntent, turns paid through paymentPage or markPaid and
 * activated through redeem, and its status decides what other routes allow. Gifts from send carry
 * a plan_id and follow a shorter path. Tests prepare the same record through the setters at the
 * end. The record is used under the state's lock, which helpers expect their caller to hold.
 */
#include "testing/backend/service_api/gift_routes.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
#include <variant>

#include "lib/crypto/base64.h"
#include "lib/crypto/bytes.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"
#include "lib/time/iso8601.h"
#include "lib/time/rfc3339.h"

namespace korvel::testing::backend {

namespace {

using Lock = ServiceApiState::Lock;

// About a month, for the ends of activated periods and code validity.
constexpr auto kMonth = std::chrono::hours(24 * 30);

// Adds whichever members are still missing, so handlers can index them without checks, and leaves
// members set earlier alone. The result refers into the state, so use it only while the lock is
// held.
json::Json& record(ServiceApiState& state, const Lock& lock) {
  json::Json& r = state.module(lock, GiftRoutes::kModule);
  if (!r.contains("gifts")) r["gifts"] = json::Json::array();
  if (!r.contains("rejected_token")) r["rejected_token"] = "";
  if (!r.contains("catalog")) r["catalog"] = GiftRoutes::catalog();
  if (!r.contains("settling")) r["settling"] = 0;
  if (!r.contains("closed_groups")) r["closed_groups"] = json::Json::array();
  if (!r.contains("promos")) r["promos"] = json::Json::object();
  if (!r.contains("redeem_calls")) r["redeem_calls"] = 0;
  if (!r.contains("store_tokens")) r["store_tokens"] = json::Json::object();
  if (!r.contains("intent_requests")) r["intent_requests"] = json::Json::array();
  return r;
}

// The plans that send accepts. Prices are text here, while the catalogue's terms hold them as
// numbers; catalogAnswer hands out both in one answer.
const json::Json& plans() {
  static const json::Json kPlans = json::Json::array({
      {{"id", "gift-1m"}, {"months", 1}, {"price", "4.99"}, {"currency", "USD"}},
      {{"id", "gift-12m"}, {"months", 12}, {"price", "39.99"}, {"currency", "USD"}},
  });
  return kPlans;
}

bool knownPlan(const std::string& id) {
  for (const json::Json& plan : plans()) {
    if (plan["id"] == id) return true;
  }
  return false;
}

// A missing body, a missing key and a value that is not a string all give empty text, so callers
// cannot tell them apart: a message of 5 is stored as an empty message.
std::string textOf(const std::optional<json::Json>& body, const char* key) {
  if (!body || !body->contains(key) || !(*body)[key].is_string()) return {};
  return (*body)[key];
}

// The text form of a scalar member ("12" for 12); empty for anything else.
std::string scalarOf(const std::optional<json::Json>& body, const char* key) {
  if (!body || !body->contains(key)) return {};
  const json::Json& v = (*body)[key];
  if (v.is_string()) return v;
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  return {};
}

// The account behind the bearer token: its "client_id" claim, else the token itself.
std::string ownerOf(const ReceivedRequest& request) {
  const std::string authorization = request.header("Authorization");
  constexpr std::string_view kBearer = "Bearer ";
  // The prefix is compared exactly, so "bearer x" in lower case yields an empty owner.
  if (!authorization.starts_with(kBearer)) return {};
  const std::string token = authorization.substr(kBearer.size());
  const std::size_t first = token.find('.');
  const std::size_t second = first == std::string::npos ? std::string::npos : token.find('.', first + 1);
  // Claims are read only from a token with two dots, out of the base64url text between them. When
  // any step fails the whole token becomes the owner, so a test can use a plain word as an
  // account.
  if (second != std::string::npos) {
    if (auto bytes = crypto::base64Decode(token.substr(first + 1, second - first - 1), crypto::Base64Alphabet::Url,
                                          crypto::MissingPadding::Accept)) {
      const std::string text(bytes->begin(), bytes->end());
      if (std::optional<json::Json> claims = json::readBounded(text, 4096);
          claims && claims->is_object() && claims->contains("client_id")) {
        const json::Json& id = (*claims)["client_id"];
        if (id.is_string()) return id;
        // Made text, so that a client_id of 7 and one of "7" name the same owner.
        if (id.is_number_integer()) return std::to_string(id.get<long long>());
      }
    }
  }
  return token;
}

// Id 42 gives KGFT000000000042. The remainder keeps the number within twelve digits, which fits
// the buffer with its terminator; ids that differ by a multiple of 10^12 would share a code.
std::string codeFor(long long id) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%012lld", id % 1000000000000LL);
  return std::string("KGFT") + digits;
}

std::string now(ServiceApiState& state) { return time::formatRfc3339(state.clock().wallNow()); }
// Counts months of 30 days, not calendar months: 12 months end 360 days from the backend clock's
// present.
std::string inMonths(ServiceApiState& state, long long months) {
  return time::formatRfc3339(state.clock().wallNow() + months * kMonth);
}

// Returns the first match, or null. The pointer leads into the stored array, so changes made
// through it are kept, but appending to or replacing the array can leave it dangling.
json::Json* giftByCode(json::Json& r, const std::string& code) {
  for (json::Json& gift : r["gifts"]) {
    if (gift["code"] == code) return &gift;
  }
  return nullptr;
}

// Compares ids as text, so "007" does not find gift 7 and a segment that is no number simply
// matches nothing. A gift of another owner looks the same as a missing one.
json::Json* giftById(json::Json& r, const std::string& idText, const std::string& owner) {
  for (json::Json& gift : r["gifts"]) {
    if (std::to_string(gift["id"].get<long long>()) == idText && gift.value("owner", std::string()) == owner) {
      return &gift;
    }
  }
  return nullptr;
}

// The plan_id member alone marks a gift made by send; gifts from create and storeIntent have
// term_months instead.
bool legacy(const json::Json& gift) { return gift.contains("plan_id"); }

// The gift as its buyer sees it.
json::Json view(const json::Json& gift) {
  // A copy, so the members erased below stay in the stored gift, where giftById and snapshot still
  // need them.
  json::Json out = gift;
  out.erase("owner");
  out.erase("redeemed_by");
  out.erase("shared_channels");
  return out;
}

// The card state of a stored status; none for a gift no code holder may see.
std::optional<std::string> cardState(const json::Json& gift) {
  // Only the stored status counts here: expires_at is not compared with the clock, so a test that
  // wants an expired card stores the status "expired".
  const std::string status = gift.value("status", std::string());
  if (status == "paid") return "available";
  if (status == "activated") return "activated";
  if (status == "expired") return "expired";
  if (status == "refunded" || status == "refund_requested") return "refunded";
  if (status == "pending_payment") return "unpaid";
  // "canceled", the "sent" and "redeemed" of plan gifts, and unknown statuses end here. The
  // callers then answer 404, as for a code that does not exist.
  return std::nullopt;
}

// Copies a fixed set of members, so whatever else the gift holds, such as its owner or id, does
// not reach a code holder. A member the gift lacks is sent as null, not left out.
json::Json card(const json::Json& gift, const std::string& state) {
  json::Json out = json::Json::object();
  out["term_months"] = gift.value("term_months", 1);
  out["state"] = state;
  for (const char* key : {"recipient_name", "message", "sender_name", "lang", "design", "expires_at"}) {
    out[key] = gift.contains(key) ? gift[key] : json::Json();
  }
  return out;
}

// The refusal of redeeming a card in that state; none for an available one.
std::optional<BackendAnswer> stateRefusal(const std::string& state) {
  // redeem returns this refusal and preview reports its error_code as the reason, so a new state
  // added here changes both alike.
  if (state == "activated") return refusal(409, "gift_already_activated", "This gift was activated already");
  if (state == "expired") return refusal(410, "gift_expired", "This gift has expired");
  if (state == "refunded") return refusal(409, "gift_refunded", "This gift was refunded");
  if (state == "unpaid") return refusal(409, "gift_unpaid", "This gift is not paid yet");
  return std::nullopt;
}

// Built on the host the client called, so the link leads back to the same server, where the answer
// method routes it to paymentPage.
std::string paymentUrl(const ReceivedRequest& request, long long id) {
  std::string host = request.header("Host");
  if (host.empty()) host = "127.0.0.1";
  return "https://" + host + "/pay/gift/" + std::to_string(id);
}

// A 422 refusal that also names the offending request field under data, so the client can mark the
// input.
BackendAnswer invalid(const std::string& code, const std::string& message, const std::string& field) {
  BackendAnswer answer = refusal(422, code, message);
  answer.body["data"] = {{"field", field}};
  return answer;
}

// Returns a pointer into the given catalogue, or null when it has no such term. It must not
// outlive a change to that catalogue.
const json::Json* termOf(const json::Json& catalogue, long long months) {
  if (!catalogue.contains("terms")) return nullptr;
  for (const json::Json& term : catalogue["terms"]) {
    if (term.value("term_months", 0) == months) return &term;
  }
  return nullptr;
}

// Compares with text items, so a number 12 in the list does not match "12". A list that is not an
// array counts as empty.
bool listed(const json::Json& list, const std::string& value) {
  if (!list.is_array()) return false;
  for (const json::Json& item : list) {
    if (item == value) return true;
  }
  return false;
}

BackendAnswer catalogAnswer(const ReceivedRequest& request, ServiceApiState& state) {
  const std::string authorization = request.header("Authorization");
  auto lock = lockState(state);
  json::Json& r = record(state, lock);
  const std::string rejected = r["rejected_token"];
  // This test token is turned away here alone; the other routes do not look at rejected_token.
  if (!rejected.empty() && authorization == "Bearer " + rejected) return refusal(401, "unauthorized", "Token rejected");
  // Plans and the personal flag go into a copy, so the stored catalogue stays as the test set it.
  json::Json data = r["catalog"];
  data["plans"] = plans();
  // The mere presence of an Authorization header makes the catalogue personal; the account is not
  // worked out.
  data["personal"] = !authorization.empty();
  return success(std::move(data));
}

BackendAnswer send(const ReceivedRequest& request, ServiceApiState& state) {
  const std::optional<json::Json> body = requestObject(request);
  const std::string plan = textOf(body, "plan_id");
  const std::string recipient = textOf(body, "recipient_email");
  if (!knownPlan(plan)) return invalid("plan_required", "Choose a gift plan", "plan_id");
  if (recipient.find('@') == std::string::npos) return invalid("recipient_required", "Enter the recipient's e-mail", "recipient_email");
  auto lock = lockState(state);
  // The id is drawn after both checks, so a refused request uses up no id and stores nothing.
  const long long id = state.nextId(lock);
  json::Json gift = {{"id", id},
                     {"code", "GIFT-" + std::to_string(id)},
                     {"plan_id", plan},
                     {"recipient_email", recipient},
                     {"message", textOf(body, "message")},
                     {"status", "sent"},
                     {"created_at", now(state)},
                     {"owner", ownerOf(request)}};
  record(state, lock)["gifts"].push_back(gift);
  return success({{"gift", view(gift)}});
}

// The delivery record of an "email", "send_at" and "copy_to_me" object, or its refusal. A
// moment keeps it "scheduled"; without one it is "sent" now when `sendNow`, else (a gift not
// paid yet) "scheduled" until the payment.
std::variant<json::Json, BackendAnswer> deliveryRecord(const std::optional<json::Json>& asked, bool sendNow,
                                                       ServiceApiState& state) {
  const std::string email = textOf(asked, "email");
  const std::size_t at = email.find('@');
  if (at == std::string::npos || at == 0 || email.find('.', at) == std::string::npos) {
    return invalid("gift_email_invalid", "Enter a valid e-mail address", "email");
  }
  json::Json sendAt;
  // A null send_at means the same as none. A given moment is checked for its form only and stored
  // as the client wrote it, so a past one is scheduled too.
  if (asked && asked->contains("send_at") && !(*asked)["send_at"].is_null()) {
    const json::Json& when = (*asked)["send_at"];
    if (!when.is_string() || !time::parseIso8601(when.get<std::string>())) {
      return invalid("gift_send_at_invalid", "Choose a valid moment", "send_at");
    }
    sendAt = when;
  }
  // Only a literal true counts; the text "true" or the number 1 leaves the copy off.
  const bool copyToMe = asked && asked->contains("copy_to_me") && (*asked)["copy_to_me"] == true;
  const bool sent = sendNow && sendAt.is_null();
  return json::Json{{"email", email},
                    {"copy_to_me", copyToMe},
                    {"send_at", sendAt},
                    {"sent_at", sent ? json::Json(now(state)) : json::Json()},
                    {"status", sent ? "sent" : "scheduled"}};
}

BackendAnswer create(const ReceivedRequest& request, ServiceApiState& state) {
  const std::optional<json::Json> body = requestObject(request);
  auto lock = lockState(state);
  json::Json& r = record(state, lock);
  const json::Json& catalogue = r["catalog"];
  // A term that is absent or not an integer, such as the text "12", becomes 0, which the built-in
  // catalogue does not list, so the next check refuses it.
  const long long months = body && (*body).contains("term_months") && (*body)["term_months"].is_number_integer()
                               ? (*body)["term_months"].get<long long>()
                               : 0;
  if (termOf(catalogue, months) == nullptr) return invalid("gift_term_unsupported", "This term cannot be given", "term_months");
  const std::string method = textOf(body, "payment_method");
  // The methods come from the catalogue, so a test can change them with setCatalog. The built-in
  // list does not hold the store methods that storeIntent writes.
  if (!listed(catalogue.value("methods", json::Json::array()), method)) {
    return invalid("gift_method_unsupported", "This payment method cannot pay for a gift", "payment_method");
  }
  const long long maxName = catalogue.value("max_name", 40);
  const long long maxMessage = catalogue.value("max_message", 300);
  for (const char* key : {"recipient_name", "sender_name"}) {
    // Sizes are in bytes and a UTF-8 character takes up to four, so the limit is four times the
    // character count. With 40, a name of 40 characters of any script passes, and plain ASCII
    // passes up to 160.
    if (static_cast<long long>(textOf(body, key).size()) > 4 * maxName) return invalid("gift_text_too_long", "Too long", key);
  }
  if (static_cast<long long>(textOf(body, "message").size()) > 4 * maxMessage) {
    return invalid("gift_text_too_long", "Too long", "message");
  }
  // The card's e-mail, asked for with the gift, waits for the payment.
  std::optional<json::Json> asked;
  // A delivery that is not an object is ignored, as if none had been asked for.
  if (body && body->contains("delivery") && (*body)["delivery"].is_object()) asked = (*body)["delivery"];
  std::optional<json::Json> delivery;
  if (asked) {
    std::variant<json::Json, BackendAnswer> checked = deliveryRecord(asked, false, state);
    // Checked before an id is drawn and the gift stored, so a bad e-mail leaves no half-made gift
    // behind.
    if (auto* refused = std::get_if<BackendAnswer>(&checked)) return std::move(*refused);
    delivery = std::move(std::get<json::Json>(checked));
  }
  const long long id = state.nextId(lock);
  json::Json gift = {{"id", id},
                     {"billing", textOf(body, "billing") == "subscription" ? "subscription" : "once"},
                     {"status", "pending_payment"},
                     {"term_months", months},
                     {"payment_method", method},
                     {"recipient_name", textOf(body, "recipient_name")},
                     {"message", textOf(body, "message")},
                     {"sender_name", textOf(body, "sender_name")},
                     {"lang", textOf(body, "lang").empty() ? "en" : textOf(body, "lang")},
                     {"design", textOf(body, "design").empty() ? "jelly" : textOf(body, "design")},
                     {"code", codeFor(id)},
                     {"created_at", now(state)},
                     {"refundable", false},
                     {"owner", ownerOf(request)}};
  if (delivery) gift["delivery"] = std::move(*delivery);
  r["gifts"].push_back(gift);
  // Answers with the id and the payment page only; the full gift is read through GET /gifts or
  // /gifts/{id}.
  return success({{"gift_id", id}, {"payment_url", paymentUrl(request, id)}});
}

// The store product of a gift term (the same ids on both stores): the one-off gift, or the
// gift subscription.
std::string appleGiftProduct(long long months, bool subscription) {
  // The singular is used for one month alone: 1 gives "1month" and 3 gives "3months". The ".q1"
  // ending belongs to the one-off products, not to the subscriptions.
  const std::string term = months == 1 ? "1month" : std::to_string(months) + "months";
  return subscription ? "app.korvelvpn.gift.sub." + term : "app.korvelvpn.gift." + term + ".q1";
}

bool uuidShaped(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = text[i];
    // Refuses both a dash in a wrong place and another character where a dash belongs. Hex digits
    // of either case pass, and the version and variant digits are not checked.
    if (dash != (c == '-')) return false;
    if (!dash && !std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The account's store token: one per buyer, made on its first intent.
std::string storeAccountToken(json::Json& r, const std::string& owner, ServiceApiState& state, const Lock& lock) {
  json::Json& tokens = r["store_tokens"];
  // Keyed by owner alone, so purchases through both stores share one token, and it stays the same
  // for later intents.
  if (!tokens.contains(owner)) {
    char text[40];
    // The fixed part has 24 characters and the number 12, which makes the 36 of a UUID and fits
    // the buffer with its terminator. The drawn id keeps the tokens of different owners apart.
    std::snprintf(text, sizeof text, "5f0c2a9e-4b1d-4c3a-9e7f-%012lld", state.nextId(lock) % 1000000000000LL);
    tokens[owner] = text;
  }
  return tokens[owner];
}

// The app stores a gift intent is made for: their payment method on the gift.
enum class GiftStore { apple, google };

// The Google Play base plan of a gift subscription term.
std::string googleBasePlan(long long months) { return "gift-" + std::to_string(months) + "m"; }

// The backend's observation of the Play listing price of a one-off gift: the term's catalogue
// price in the region the app named, valid for 15 minutes.
json::Json googleQuote(const json::Json& gift, const json::Json& term, const std::string& region,
                       ServiceApiState& state) {
  // Read once and used for both times, so the quote lasts exactly 15 minutes. A repeated intent
  // builds a new quote and so gets a new period.
  const time::WallTime observed = state.clock().wallNow();
  const std::string product = gift["product_id"];
  // The amount is in millionths of the currency unit: a price of 4.99 becomes 4990000. Rounding is
  // needed because a decimal price has no exact binary form. The hash covers the product id and
  // region joined by a bar.
  return {{"version", 2},
          {"quantity", 1},
          {"price_basis", "PLAY_OFFER_LISTING"},
          {"product_id", product},
          {"term_months", gift["term_months"]},
          {"amount_micros", std::llround(term.value("price", 0.0) * 1000000)},
          {"currency", term.value("currency", std::string("USD"))},
          {"region", region},
          {"observed_at", time::formatRfc3339(observed)},
          {"expires_at", time::formatRfc3339(observed + std::chrono::minutes(15))},
          {"source_sha256", crypto::sha256Hex(crypto::asBytes(product + "|" + region))}};
}

// The invoice id is stored as a number but sent as text. The status is the gift's present one, so
// repeating an intent after payment shows that the gift is paid.
json::Json intentOf(const json::Json& gift, const std::string& token) {
  json::Json intent = {{"purpose", "gift"},
                       {"gift_id", gift["id"]},
                       {"invoice_id", std::to_string(gift["invoice_id"].get<long long>())},
                       {"product_id", gift["product_id"]},
                       {"service_id", 0},
                       {"status", gift["status"]},
                       {"store_account_token", token}};
  if (gift.contains("base_plan_id")) intent["base_plan_id"] = gift["base_plan_id"];
  return intent;
}

bool regionShaped(const std::string& region) {
  // The length is tested first, which makes the two index reads valid. "US" passes; "us" and "USA"
  // do not.
  return region.size() == 2 && std::isupper(static_cast<unsigned char>(region[0])) &&
         std::isupper(static_cast<unsigned char>(region[1]));
}

// POST /gifts/apple/intent and /gifts/googleplay/intent: the gift a store purchase will pay,
// found again by the buyer's idempotency key.
BackendAnswer storeIntent(const ReceivedRequest& request, ServiceApiState& state, GiftStore store) {
  const std::optional<json::Json> body = requestObject(request);
  auto lock = lockState(state);
  json::Json& r = record(state, lock);
  // Recorded before any check, so a test also finds refused requests in the snapshot. A request
  // without a JSON object is kept as null.
  r["intent_requests"].push_back(body ? *body : json::Json());
  const long long months = body && body->contains("term_months") && (*body)["term_months"].is_number_integer()
                               ? (*body)["term_months"].get<long long>()
                               : 0;
  const json::Json* listedTerm = termOf(r["catalog"], months);
  if (listedTerm == nullptr) return invalid("gift_term_unsupported", "This term cannot be given", "term_months");
  // A copy: the record grows below.
  const json::Json term = *listedTerm;
  const bool subscription = textOf(body, "billing") == "subscription";
  const std::string region = textOf(body, "store_region");
  const bool google = store == GiftStore::google;
  // The region matters only for the quote of a one-off Google gift, so the Apple route and
  // subscriptions go without it.
  if (google && !subscription && !regionShaped(region)) {
    return invalid("store_region_invalid", "The store's region is required", "store_region");
  }
  const std::string key = textOf(body, "idempotency_key");
  if (!uuidShaped(key)) return invalid("idempotency_key_invalid", "A purchase key is required", "idempotency_key");
  const std::string owner = ownerOf(request);
  // The token is made before the search for an earlier gift, since the repeated intent has to
  // carry it too.
  const std::string token = storeAccountToken(r, owner, state, lock);
  const std::string method = google ? "google_iap" : "apple_iap";
  // Owner, key and store must all match. Repeating the request after a lost answer thus returns
  // the first gift instead of making a second, while the same key used in the other store, or by
  // another buyer, makes a gift of its own.
  for (const json::Json& gift : r["gifts"]) {
    if (gift.value("owner", std::string()) == owner && gift.value("idempotency_key", std::string()) == key &&
        gift.value("payment_method", std::string()) == method) {
      json::Json intent = intentOf(gift, token);
      if (google && !subscription) intent["quote"] = googleQuote(gift, term, region, state);
      return success(std::move(intent));
    }
  }
  std::optional<json::Json> delivery;
  if (body && body->contains("delivery") && (*body)["delivery"].is_object()) {
    // A refused delivery returns before the gift is stored, so the same idempotency key can be
    // tried again with a corrected address.
    std::variant<json::Json, BackendAnswer> checked = deliveryRecord((*body)["delivery"], false, state);
    if (auto* refused = std::get_if<BackendAnswer>(&checked)) return std::move(*refused);
    delivery = std::move(std::get<json::Json>(checked));
  }
  const long long id = state.nextId(lock);
  // Two ids are drawn, first for the gift and later in this list for its invoice, so gift_id and
  // invoice_id differ and tests must not treat them as one number.
  json::Json gift = {{"id", id},
                     {"billing", subscription ? "subscription" : "once"},
                     {"status", "pending_payment"},
                     {"term_months", months},
                     {"payment_method", method},
                     {"recipient_name", textOf(body, "recipient_name")},
                     {"message", textOf(body, "message")},
                     {"sender_name", textOf(body, "sender_name")},
                     {"lang", textOf(body, "lang").empty() ? "en" : textOf(body, "lang")},
                     {"design", textOf(body, "design").empty() ? "jelly" : textOf(body, "design")},
                     {"code", codeFor(id)},
                     {"created_at", now(state)},
                     {"refundable", false},
                     {"idempotency_key", key},
                     {"invoice_id", state.nextId(lock)},
                     {"product_id", appleGiftProduct(months, subscription)},
                     {"owner", owner}};
  if (google && subscription) gift["base_plan_id"] = googleBasePlan(months);
  // The promo code and offer id are kept as sent, whatever their type; they are not compared with
  // the promos and do not change the quote.
  if (body && body->contains("promo_code")) gift["promo_code"] = (*body)["promo_code"];
  if (body && body->contains("store_offer_id")) gift["store_offer_id"] = (*body)["store_offer_id"];
  if (delivery) gift["delivery"] = std::move(*delivery);
  r["gifts"].push_back(gift);
  json::Json intent = intentOf(gift, token);
  if (google && !subscription) intent["quote"] = googleQuote(gift, term, region, state);
  return success(std::move(intent));
}

// Looks without changing anything: neither redeem_calls nor settling moves, so previews do not
// disturb a test that counts activations.
BackendAnswer preview(const ReceivedRequest& request, ServiceApiState& state, const std::string& code) {
  auto lock = lockState(state);
  json::Json* gift = giftByCode(record(state, lock), code);
  if (gift == nullptr || legacy(*gift)) return refusal(404, "gift_not_found", "No gift has this code");
  const std::optional<std::string> shown = cardState(*gift);
  if (!shown) return refusal(404, "gift_not_found", "No gift has this code");
  json::Json data = card(*gift, *shown);
  const std::optional<BackendAnswer> refused = stateRefusal(*shown);
  data["can_activate"] = !refused.has_value();
  // Carries the error code that redeem would give for this state, such as gift_expired, and null
  // for an available gift. Closed locations and settling are not considered.
  data["reason"] = refused ? refused->body["error_code"] : json::Json();
  data["own_gift"] = gift->value("owner", std::string()) == ownerOf(request);
  return success(std::move(data));
}

BackendAnswer redeem(const ReceivedRequest& request, ServiceApiState& state) {
  const std::optional<json::Json> body = requestObject(request);
  const std::string code = textOf(body, "code");
  auto lock = lockState(state);
  json::Json& r = record(state, lock);
  // Counted before every check, so refused attempts are included.
  r["redeem_calls"] = r["redeem_calls"].get<int>() + 1;
  json::Json* gift = giftByCode(r, code);
  // Plan gifts are settled first: they need no location, ignore the settling counter and know a
  // single change, from their status to "redeemed".
  if (gift != nullptr && legacy(*gift)) {
    if ((*gift)["status"] == "redeemed") return refusal(409, "gift_already_redeemed", "This gift was redeemed already");
    (*gift)["status"] = "redeemed";
    return success({{"gift", view(*gift)}});
  }
  // With settling at 2, the first two calls get gift_activation_pending and the third goes on.
  // This comes before the check for an unknown code, so a wrong code uses up a call as well.
  if (const int settling = r["settling"].get<int>(); settling > 0) {
    r["settling"] = settling - 1;
    return refusal(409, "gift_activation_pending", "The gift is still being confirmed");
  }
  if (gift == nullptr) return refusal(404, "gift_not_found", "No gift has this code");
  const std::optional<std::string> shown = cardState(*gift);
  if (!shown) return refusal(404, "gift_not_found", "No gift has this code");
  // The state is judged before the location, so a gift activated already says so even when
  // group_id is missing.
  if (std::optional<BackendAnswer> refused = stateRefusal(*shown)) return *refused;
  const std::string group = scalarOf(body, "group_id");
  if (group.empty()) return refusal(400, "group_id_required", "Choose a location");
  // The group was made text above, so 12 and "12" in the request both match a group closed as
  // "12".
  if (listed(r["closed_groups"], group)) {
    return refusal(409, "gift_location_unavailable", "This location cannot take the gift now");
  }
  // Nothing has been changed up to this point, so each refusal above leaves the gift as it was.
  const long long months = gift->value("term_months", 1);
  (*gift)["status"] = "activated";
  (*gift)["activated_at"] = now(state);
  (*gift)["redeemed_by"] = ownerOf(request);
  (*gift)["group_id"] = group;
  (*gift)["city_id"] = scalarOf(body, "city_id");
  // The end of the period is worked out for the answer and not stored with the gift.
  return success({{"term_months", months}, {"paid_until", inMonths(state, months)}});
}

BackendAnswer delivery(const ReceivedRequest& request, json::Json& gift, ServiceApiState& state) {
  const std::optional<json::Json> body = requestObject(request);
  std::variant<json::Json, BackendAnswer> record = deliveryRecord(body, true, state);
  if (auto* refused = std::get_if<BackendAnswer>(&record)) return std::move(*refused);
  // Replaces the whole earlier delivery; members the new request leaves out fall back to their
  // defaults instead of keeping old values. A refused request has returned before this.
  gift["delivery"] = std::move(std::get<json::Json>(record));
  if (body && body->contains("lang") && (*body)["lang"].is_string()) gift["lang"] = (*body)["lang"];
  return success(view(gift));
}

BackendAnswer quote(const ReceivedRequest& request, ServiceApiState& state) {
  const std::optional<json::Json> body = requestObject(request);
  auto lock = lockState(state);
  json::Json& r = record(state, lock);
  const long long months = body && body->contains("term_months") && (*body)["term_months"].is_number_integer()
                               ? (*body)["term_months"].get<long long>()
                               : 0;
  const json::Json* term = termOf(r["catalog"], months);
  if (term == nullptr) return refusal(422, "gift_term_unsupported", "This term cannot be given");
  const std::string code = textOf(body, "promo_code");
  if (!r["promos"].contains(code)) return refusal(404, "promo_not_found", "No such promo code");
  const int percent = r["promos"][code];
  // Works in whole cents from here on. Rounding keeps an inexact binary price from losing a cent:
  // 12.99 becomes 1299.
  const long long original = std::llround(term->value("price", 0.0) * 100);
  // Integer division drops the fraction, so the discount rounds down: 10 percent of 1299 is 129,
  // which leaves a total of 1170.
  const long long discount = original * percent / 100;
  // The id serves only to make quote_id unique; the quote itself is not stored.
  const long long id = state.nextId(lock);
  return success({{"code", code},
                  {"term_months", months},
                  {"gift", true},
                  {"quote_id", "gq-" + std::to_string(id)},
                  {"original_minor", original},
                  {"discount_minor", discount},
                  {"total_minor", original - discount},
                  {"currency", term->value("currency", std::string("USD"))},
                  {"expires_at", time::formatRfc3339(state.clock().wallNow() + std::chrono::minutes(15))}});
}

// The routes of one of the account's gifts: /gifts/{id} and below.
std::optional<BackendAnswer> ownGift(const ReceivedRequest& request, ServiceApiState& state) {
  std::optional<std::vector<std::string>> parts;
  std::string rest;
  if ((parts = matchRoute("/gifts/{}", request.route))) {
    rest = "";
  } else if ((parts = matchRoute("/gifts/{}/pay", request.route))) {
    rest = "pay";
  } else if ((parts = matchRoute("/gifts/{}/delivery", request.route))) {
    rest = "delivery";
  } else if ((parts = matchRoute("/gifts/{}/refund-request", request.route))) {
    rest = "refund";
  } else if ((parts = matchRoute("/gifts/{}/recurring/cancel", request.route))) {
    rest = "recurring";
  } else if ((parts = matchRoute("/gifts/{}/shared", request.route))) {
    rest = "shared";
  } else {
    // Reached before the lock is taken, so other routes below /gifts cost nothing and are left to
    // the caller.
    return std::nullopt;
  }
  const std::string& method = request.method;
  auto lock = lockState(state);
  json::Json& r = record(state, lock);
  // Looked up before the method is considered, so an unknown gift gives 404 even for a method that
  // these routes do not handle.
  json::Json* gift = giftById(r, (*parts)[0], ownerOf(request));
  if (gift == nullptr) return refusal(404, "gift_not_found", "No such gift");
  // A copy, so the checks below still see the status from before the request.
  const std::string status = gift->value("status", std::string());
  if (rest.empty() && method == "GET") return success(view(*gift));
  if (rest.empty() && method == "DELETE") {
    // Gifts that are paid, activated or in a refund stay; only one still waiting for payment can
    // be deleted.
    if (status != "pending_payment") return refusal(409, "gift_not_cancelable", "This gift cannot be deleted");
    (*gift)["status"] = "canceled";
    // Taken before the array is replaced, because the gift pointer is dead afterwards. The client
    // sees the gift as "canceled" although it is no longer stored.
    json::Json gone = view(*gift);
    json::Json kept = json::Json::array();
    for (json::Json& g : r["gifts"]) {
      // Compares addresses, not ids, so exactly the found element is left out even when a test
      // added two gifts with one id.
      if (&g != gift) kept.push_back(g);
    }
    r["gifts"] = std::move(kept);
    return success(std::move(gone));
  }
  if (rest == "pay" && method == "POST") {
    // Only hands out the link again. The gift stays pending_payment until paymentPage or markPaid
    // changes it.
    if (status != "pending_payment") return refusal(409, "gift_not_payable", "This gift cannot be paid");
    const long long id = (*gift)["id"];
    return success({{"gift_id", id}, {"payment_url", paymentUrl(request, id)}});
  }
  if (rest == "delivery" && method == "PUT") return delivery(request, *gift, state);
  if (rest == "delivery" && method == "DELETE") {
    gift->erase("delivery");
    return success(view(*gift));
  }
  if (rest == "refund" && method == "POST") {
    // An activated gift gets a code of its own; every other gift that is not paid and refundable
    // shares gift_refund_not_yet. After a request the status is refund_requested, so a second one
    // is refused and cardState shows the card as refunded.
    if (status == "activated") return refusal(409, "gift_refund_activated", "An activated gift cannot be refunded");
    if (status != "paid" || !gift->value("refundable", false)) {
      return refusal(409, "gift_refund_not_yet", "This gift cannot be refunded yet");
    }
    (*gift)["status"] = "refund_requested";
    (*gift)["refundable"] = false;
    return success(view(*gift));
  }
  if (rest == "recurring" && method == "POST") {
    // create and storeIntent set no "recurring" member, so a test that needs a renewing gift
    // supplies it through addGift. Cancelling twice succeeds both times.
    if (!gift->contains("recurring") || !(*gift)["recurring"].is_object()) {
      return refusal(409, "gift_not_recurring", "This gift does not renew");
    }
    (*gift)["recurring"]["status"] = "canceled";
    (*gift)["recurring"]["cancelable"] = false;
    return success(view(*gift));
  }
  if (rest == "shared" && method == "POST") {
    const std::string channel = textOf(requestObject(request), "channel");
    // The list is made on the first share and grows with each call, repeats included. view hides
    // it from the buyer, so tests read it from the snapshot.
    if (!gift->contains("shared_channels")) (*gift)["shared_channels"] = json::Json::array();
    (*gift)["shared_channels"].push_back(channel);
    return success({{"gift_id", (*gift)["id"]}, {"channel", channel}});
  }
  return std::nullopt;
}

// The backend's own payment page of a gift, as a browser loads it: the gateway settles the
// gift ("paid" unless the query's outcome says "canceled", or "hang": nothing happens).
BackendAnswer paymentPage(const ReceivedRequest& request, ServiceApiState& state, const std::string& idText) {
  const std::string outcome = request.hasQuery("outcome") ? request.queryValue("outcome") : "paid";
  auto lock = lockState(state);
  json::Json& r = record(state, lock);
  // Counted before the gift is looked for, so loads that end in 404 count too. record does not
  // create this member, hence the default of 0.
  r["payment_page_loads"] = r.value("payment_page_loads", 0) + 1;
  for (json::Json& gift : r["gifts"]) {
    // Found by id alone, without an owner, since a browser sends no bearer token. The gift must
    // still be unpaid, so loading the page again after payment gives 404.
    if (std::to_string(gift["id"].get<long long>()) != idText || gift.value("status", std::string()) != "pending_payment") {
      continue;
    }
    // The gift stays pending_payment, so a later load of the page can still settle it.
    if (outcome == "hang") return BackendAnswer{202, json::Json{{"status", "waiting"}}};
    if (outcome == "canceled") {
      // Unlike a DELETE, this keeps the gift in the buyer's list, but its code no longer shows a
      // card.
      gift["status"] = "canceled";
    } else {
      gift["status"] = "paid";
      gift["paid_at"] = now(state);
      // The 12 is fixed here and in markPaid, not read from code_valid_months, so a catalogue with
      // another validity does not move this date.
      gift["expires_at"] = inMonths(state, 12);
      gift["refundable"] = true;
      gift["link"] = "https://www.korvelvpn.test/gift/" + gift.value("code", std::string());
    }
    return success({{"gift_id", gift["id"]}, {"status", gift["status"]}});
  }
  return refusal(404, "gift_not_found", "No unpaid gift has this id");
}

}  // namespace

// The catalogue a fresh record starts with. The handlers read its terms, methods and text limits;
// members such as per_month and refund_after_days are only passed on to the client. per_month is
// the price divided by the term, 39.99 / 12 giving 3.33.
json::Json GiftRoutes::catalog() {
  return {{"enabled", true},
          {"terms", json::Json::array({{{"term_months", 1}, {"price", 4.99}, {"currency", "USD"}, {"per_month", 4.99}, {"pricing_id", 501}},
                                       {{"term_months", 3}, {"price", 12.99}, {"currency", "USD"}, {"per_month", 4.33}, {"pricing_id", 503}},
                                       {{"term_months", 12}, {"price", 39.99}, {"currency", "USD"}, {"per_month", 3.33}, {"pricing_id", 512}}})},
          {"methods", json::Json::array({"stripe_card", "paypal"})},
          {"max_name", 40},
          {"max_message", 300},
          {"code_valid_months", 12},
          {"refund_after_days", 15},
          {"subscription", {{"enabled", false}}}};
}

std::optional<BackendAnswer> GiftRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  const std::string& route = request.route;
  // Stands before the bearer check, because the page is opened by a browser and not by the app.
  if (auto id = matchRoute("/pay/gift/{}", route); id && request.method == "GET") return paymentPage(request, state, (*id)[0]);
  // Tests for the slash as well, so a route such as "/giftshop" is left to others.
  if (route != "/gifts" && !route.starts_with("/gifts/")) return std::nullopt;
  if (route == "/gifts/catalog" && request.method == "GET") return catalogAnswer(request, state);
  if (auto code = matchRoute("/gifts/card/{}", route); code && request.method == "GET") {
    auto lock = lockState(state);
    const json::Json* gift = giftByCode(record(state, lock), (*code)[0]);
    if (gift == nullptr) return refusal(404, "gift_not_found", "No gift has this code");
    // A plan gift has no card, so its holder gets just the code, plan and status.
    if (legacy(*gift)) return success({{"code", (*gift)["code"]}, {"plan_id", (*gift)["plan_id"]}, {"status", (*gift)["status"]}});
    const std::optional<std::string> shown = cardState(*gift);
    if (!shown) return refusal(404, "gift_not_found", "No gift has this code");
    return success(card(*gift, *shown));
  }
  // The catalogue and card routes above work without an account; everything below may rely on a
  // bearer token being present.
  if (auto refused = refuseWithoutBearer(request)) return refused;
  if (route == "/gifts" && request.method == "GET") {
    auto lock = lockState(state);
    const std::string owner = ownerOf(request);
    json::Json mine = json::Json::array();
    // Keeps the stored order, oldest first, and includes the plan gifts made by send.
    for (const json::Json& gift : record(state, lock)["gifts"]) {
      if (gift.value("owner", std::string()) == owner) mine.push_back(view(gift));
    }
    return success({{"gifts", std::move(mine)}});
  }
  if (route == "/gifts" && request.method == "POST") return create(request, state);
  if (route == "/gifts/apple/intent" && request.method == "POST") return storeIntent(request, state, GiftStore::apple);
  if (route == "/gifts/googleplay/intent" && request.method == "POST") {
    return storeIntent(request, state, GiftStore::google);
  }
  if (route == "/gifts/send" && request.method == "POST") return send(request, state);
  if (route == "/gifts/redeem" && request.method == "POST") return redeem(request, state);
  if (route == "/gifts/quote" && request.method == "POST") return quote(request, state);
  if (auto code = matchRoute("/gifts/redeem/{}", route); code && request.method == "GET") {
    return preview(request, state, (*code)[0]);
  }
  // Must come last: "/gifts/{}" would otherwise take words such as "redeem" or "quote" for a gift
  // id. No lock is held here, since each handler takes its own.
  return ownGift(request, state);
}

// Takes the token without its "Bearer " prefix, which catalogAnswer adds when comparing. A second
// call replaces the first token.
void GiftRoutes::rejectCatalogToken(ServiceApiState& state, const std::string& token) {
  auto lock = lockState(state);
  record(state, lock)["rejected_token"] = token;
}

// Replaces the catalogue whole, without merging in defaults: one without terms makes create,
// storeIntent and quote refuse each request. Gifts stored earlier keep their term and product.
void GiftRoutes::setCatalog(ServiceApiState& state, json::Json catalogue) {
  auto lock = lockState(state);
  record(state, lock)["catalog"] = std::move(catalogue);
}

// Fills only what the test left out and returns the stored form, owner included. A given id must
// be an integer and is not checked for duplicates. To appear in an account's list, the owner must
// equal what ownerOf gives for its token; without "refundable" set to true, a refund is refused.
json::Json GiftRoutes::addGift(ServiceApiState& state, json::Json gift) {
  auto lock = lockState(state);
  json::Json& r = record(state, lock);
  if (!gift.contains("id")) gift["id"] = state.nextId(lock);
  const long long id = gift["id"];
  if (!gift.contains("code")) gift["code"] = codeFor(id);
  if (!gift.contains("status")) gift["status"] = "paid";
  if (!gift.contains("term_months")) gift["term_months"] = 1;
  if (!gift.contains("owner")) gift["owner"] = "";
  if (!gift.contains("created_at")) gift["created_at"] = now(state);
  r["gifts"].push_back(gift);
  return gift;
}

// Sets the counter and does not add to it, so 0 ends the waiting at once.
void GiftRoutes::settleAfter(ServiceApiState& state, int calls) {
  auto lock = lockState(state);
  record(state, lock)["settling"] = calls;
}

// Give the id in its text form, as redeem compares text. Closing a group twice changes nothing
// further.
void GiftRoutes::closeGroup(ServiceApiState& state, const std::string& groupId) {
  auto lock = lockState(state);
  record(state, lock)["closed_groups"].push_back(groupId);
}

// Pays the gift without the payment page, whatever its present status, so it can also bring an
// expired gift back to "paid". An unknown id is passed over silently, and no link is set.
void GiftRoutes::markPaid(ServiceApiState& state, long long giftId) {
  auto lock = lockState(state);
  for (json::Json& gift : record(state, lock)["gifts"]) {
    if (gift["id"] == giftId) {
      gift["status"] = "paid";
      gift["paid_at"] = now(state);
      gift["expires_at"] = inMonths(state, 12);
      gift["refundable"] = true;
    }
  }
}

// percentOff is in whole percent, 25 meaning a quarter off. Adding a code again replaces its
// percentage.
void GiftRoutes::addPromo(ServiceApiState& state, const std::string& code, int percentOff) {
  auto lock = lockState(state);
  record(state, lock)["promos"][code] = percentOff;
}

// Returns a copy, so a test can read it without the lock and later requests do not change it. It
// shows what view hides, such as owner, redeemed_by and shared_channels.
json::Json GiftRoutes::snapshot(ServiceApiState& state) {
  auto lock = lockState(state);
  return record(state, lock);
}

}  // namespace korvel::testing::backend
