#pragma once

// A scripted app store for the store route's tests: it answers from the products a test
// gives it, records every call, and delivers the purchase updates the test pushes through
// the purchase stream. Install it with ScriptedStore::install(); the fixture's destructor
// should call installStorePlugin(nullptr).
//
//   auto store = ScriptedStore::install();
//   store->products = {details("korvel_sub_1m")};
//   ... MyPurch::getPurchases() ...
//   store->deliver({update("korvel_sub_1m", StorePurchaseStatus::purchased)});

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/services/store/plugin/store_plugin.h"

namespace korvel::app::testing {

class ScriptedStore : public StorePlugin, public std::enable_shared_from_this<ScriptedStore> {
 public:
  struct Buy {
    StorePurchaseParam param;
    bool consumable = false;
    bool autoConsume = false;
  };

  // The script.
  StoreKind storeKind = StoreKind::googlePlay;
  bool available = true;
  std::vector<StoreProductDetails> products;
  std::optional<StoreError> queryError;
  std::string country = "US";
  bool buyOpens = true;
  // Thrown by the next buy instead of answering, when set.
  std::exception_ptr buyThrows;
  StoreConsumeAnswer consumeAnswer;
  std::exception_ptr completeThrows;
  // Delivered through the stream when the app asks to restore earlier purchases.
  std::vector<StorePurchaseUpdate> restoredPurchases;
  // While set, availability checks and product queries wait unanswered (a store that does
  // not answer); answerHeldQueries() answers the held queries from the script.
  bool holdAvailability = false;
  bool holdQueries = false;
  // While set, the storefront's country is never answered.
  bool holdCountry = false;

  // What the app asked.
  int availabilityQueries = 0;
  std::vector<std::vector<std::string>> productQueries;
  std::vector<Buy> buys;
  std::vector<StorePurchaseUpdate> completed;
  std::vector<StorePurchaseUpdate> consumed;
  std::vector<std::optional<std::string>> restores;
  int subscriptions = 0;
  // How often the offer code redemption sheet was opened.
  int redemptionSheets = 0;

  static std::shared_ptr<ScriptedStore> install() {
    auto store = std::make_shared<ScriptedStore>();
    installStorePlugin(store);
    return store;
  }

  // Subscribers whose subscription was not cancelled.
  int listeners() const {
    int open = 0;
    for (const auto& listener : _listeners) open += listener->open ? 1 : 0;
    return open;
  }

  // Hands one batch of updates to every open subscriber, in subscription order.
  void deliver(const std::vector<StorePurchaseUpdate>& batch) {
    const auto listeners = _listeners;
    for (const auto& listener : listeners) {
      if (listener->open && listener->onBatch) listener->onBatch(batch);
    }
  }

  // Fails the stream of every open subscriber.
  void failStream(const std::string& error) {
    const auto listeners = _listeners;
    for (const auto& listener : listeners) {
      if (listener->open && listener->onError) listener->onError(error);
    }
  }

  StoreKind kind() const override { return storeKind; }

  toolkit::async::Future<bool> isAvailable() override {
    ++availabilityQueries;
    if (holdAvailability) {
      _heldAvailability.emplace_back();
      return _heldAvailability.back().future();
    }
    return toolkit::async::makeReadyFuture(available);
  }

  toolkit::async::Future<StoreProductQuery> queryProductDetails(std::vector<std::string> ids) override {
    productQueries.push_back(ids);
    if (holdQueries) {
      _heldQueries.emplace_back(std::move(ids), toolkit::async::Completer<StoreProductQuery>());
      return _heldQueries.back().second.future();
    }
    return toolkit::async::makeReadyFuture(answer(ids));
  }

  std::size_t heldQueries() const { return _heldQueries.size(); }

  void answerHeldQueries() {
    auto held = std::exchange(_heldQueries, {});
    for (auto& [ids, answering] : held) answering.complete(answer(ids));
  }

  // The script's answer to a product query.
  StoreProductQuery answer(const std::vector<std::string>& ids) const {
    StoreProductQuery answer;
    answer.error = queryError;
    for (const std::string& id : ids) {
      bool found = false;
      for (const StoreProductDetails& details : products) {
        if (details.id != id) continue;
        answer.productDetails.push_back(details);
        found = true;
      }
      if (!found) answer.notFoundIds.push_back(id);
    }
    return answer;
  }

  toolkit::async::Future<std::string> countryCode() override {
    if (holdCountry) {
      _heldCountry.emplace_back();
      return _heldCountry.back().future();
    }
    return toolkit::async::makeReadyFuture(country);
  }

  std::shared_ptr<StorePurchaseSubscription> listen(StorePurchaseBatchHandler onBatch,
                                                    StorePurchaseErrorHandler onError) override {
    ++subscriptions;
    auto listener = std::make_shared<Listener>();
    listener->onBatch = std::move(onBatch);
    listener->onError = std::move(onError);
    _listeners.push_back(listener);
    return listener;
  }

  toolkit::async::Future<bool> buyNonConsumable(StorePurchaseParam param) override {
    return recordBuy(std::move(param), false, false);
  }

  toolkit::async::Future<bool> buyConsumable(StorePurchaseParam param, bool autoConsume) override {
    return recordBuy(std::move(param), true, autoConsume);
  }

  toolkit::async::Future<void> completePurchase(StorePurchaseUpdate purchase) override {
    if (completeThrows) return toolkit::async::makeFailedFuture<void>(completeThrows);
    completed.push_back(std::move(purchase));
    return toolkit::async::makeReadyFuture();
  }

  toolkit::async::Future<StoreConsumeAnswer> consumePurchase(StorePurchaseUpdate purchase) override {
    consumed.push_back(std::move(purchase));
    return toolkit::async::makeReadyFuture(consumeAnswer);
  }

  toolkit::async::Future<void> restorePurchases(std::optional<std::string> applicationUserName) override {
    restores.push_back(std::move(applicationUserName));
    if (!restoredPurchases.empty()) deliver(restoredPurchases);
    return toolkit::async::makeReadyFuture();
  }

  toolkit::async::Future<void> presentCodeRedemptionSheet() override {
    ++redemptionSheets;
    return toolkit::async::makeReadyFuture();
  }

 private:
  struct Listener : StorePurchaseSubscription {
    StorePurchaseBatchHandler onBatch;
    StorePurchaseErrorHandler onError;
    bool open = true;
    toolkit::async::Future<void> cancel() override {
      open = false;
      return toolkit::async::makeReadyFuture();
    }
  };

  toolkit::async::Future<bool> recordBuy(StorePurchaseParam param, bool consumable, bool autoConsume) {
    if (buyThrows) {
      std::exception_ptr error = std::exchange(buyThrows, nullptr);
      return toolkit::async::makeFailedFuture<bool>(error);
    }
    buys.push_back(Buy{std::move(param), consumable, autoConsume});
    return toolkit::async::makeReadyFuture(buyOpens);
  }

  std::vector<std::shared_ptr<Listener>> _listeners;
  std::vector<toolkit::async::Completer<bool>> _heldAvailability;
  std::vector<toolkit::async::Completer<std::string>> _heldCountry;
  std::vector<std::pair<std::vector<std::string>, toolkit::async::Completer<StoreProductQuery>>> _heldQueries;
};

// A purchase update of the stream.
inline StorePurchaseUpdate storeUpdate(std::string productId, StorePurchaseStatus status,
                                       std::optional<std::string> purchaseId = std::nullopt) {
  StorePurchaseUpdate update;
  update.productId = std::move(productId);
  update.status = status;
  update.purchaseId = std::move(purchaseId);
  return update;
}

}  // namespace korvel::app::testing
