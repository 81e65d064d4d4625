#pragma once

// The offer service's test world: the app loop on virtual time, preferences over scripted
// memory, an offer source whose answers the test scripts (or holds back), a settable account
// key and the events the service logged.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/features/nopay/offer/nopay_offer_service.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/scripted_preferences_storage.h"
#include "lib/json/reader.h"

namespace korvel::app::testing {

class ScriptedOfferSource final : public NopayOfferSource {
 public:
  // nullptr: the source answers no offer at all.
  using Answer = std::variant<NopayOffer, NopayErrorCode, std::nullptr_t>;

  toolkit::async::Future<std::shared_ptr<const NopayOffer>> fetchOffer() override {
    ++calls;
    toolkit::async::Completer<std::shared_ptr<const NopayOffer>> reply;
    if (hold) {
      held.push_back(reply);
      return reply.future();
    }
    answer(reply);
    return reply.future();
  }

  // Answers the oldest held call with the next scripted answer.
  void release() {
    auto reply = held.front();
    held.pop_front();
    answer(reply);
  }

  // Answered in turn; the last one repeats (none: a network failure).
  std::deque<Answer> answers;
  bool hold = false;
  int calls = 0;

 private:
  void answer(const toolkit::async::Completer<std::shared_ptr<const NopayOffer>>& reply) {
    Answer next = answers.empty() ? Answer(NopayErrorCode::network) : answers.front();
    if (!answers.empty() && answers.size() > 1) answers.pop_front();
    if (const NopayOffer* offer = std::get_if<NopayOffer>(&next)) {
      reply.complete(std::make_shared<const NopayOffer>(*offer));
    } else if (std::holds_alternative<std::nullptr_t>(next)) {
      reply.complete(nullptr);
    } else {
      reply.completeError(std::make_exception_ptr(NopayError(std::get<NopayErrorCode>(next))));
    }
  }
  std::deque<toolkit::async::Completer<std::shared_ptr<const NopayOffer>>> held;
};

class NopayOfferWorld : public AppLoopTest {
 protected:
  NopayOfferWorld() { Preferences::setStorage(storage); }

  // A fresh service and cache over the same preferences, as after a restart.
  std::shared_ptr<NopayOfferService> makeService() {
    cache = std::make_shared<NopayOfferCache>();
    return std::make_shared<NopayOfferService>(NopayOfferService::Parts{
        .api = source,
        .cache = cache,
        .feed = [this](std::string event, json::Json props) { events.emplace_back(std::move(event), std::move(props)); },
        .storePrices = nullptr,
        .accountKey = [this] { return accountKey; },
        .build = 4711});
  }

  std::shared_ptr<Preferences> prefs() { return await(Preferences::getInstance()); }
  std::optional<json::Json> stored(std::string_view key) {
    std::optional<std::string> text = prefs()->getString(key);
    if (!text) return std::nullopt;
    return json::parse(*text).value();
  }

  static NopayOffer eligible(std::int64_t ttl = 86400) {
    return {.contract = "nopay-1",
            .eligible = true,
            .flow = NopayFlow::a,
            .offerId = "of-1",
            .offerTtlS = ttl,
            .priceHint = PriceHint{.route = NopayPriceRoute::gateway, .one = "4.99"}};
  }
  static NopayOffer refused(NopayOfferReason reason) {
    return {.contract = "nopay-1", .eligible = false, .reason = reason};
  }

  std::shared_ptr<ScriptedPreferencesStorage> storage = std::make_shared<ScriptedPreferencesStorage>();
  std::shared_ptr<ScriptedOfferSource> source = std::make_shared<ScriptedOfferSource>();
  std::shared_ptr<NopayOfferCache> cache;
  std::string accountKey;
  std::vector<std::pair<std::string, json::Json>> events;
};

}  // namespace korvel::app::testing
