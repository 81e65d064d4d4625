/*
 * Saves, loads and removes the one remembered cart under a single preference key. Each public
 * method gives the queue a closure that starts the matching task, so the work begins when its turn
 * comes. A load passes the text through a size-limited reader, the cart's own checks and an age
 * check, and a refusal at any step gives none.
 */
#include "app/features/nopay/checkout/cart/nopay_test_cart_memory.h"

#include <string>
#include <utility>

#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;

async::Task<void> saveTask(NopayTestCart cart) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    std::string text = json::writeCompact(cart.toJson(), json::Utf8Policy::ReplaceInvalid).value();
    async::Future<bool> written = prefs->setString(std::string(NopayTestCartMemory::kPreferenceKey), std::move(text));
    co_await written;
  } catch (...) {
    // The cart is a convenience: losing it costs the user a re-entered order, nothing more.
  }
}

async::Task<std::optional<NopayTestCart>> loadTask(std::int64_t nowMs) {
  std::optional<std::string> text;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    text = prefs->getString(NopayTestCartMemory::kPreferenceKey);
  } catch (...) {
    co_return std::nullopt;
  }
  if (!text) co_return std::nullopt;
  const std::optional<json::Json> value = json::readBounded(*text, NopayTestCartMemory::kMaxStoredBytes);
  if (!value) co_return std::nullopt;
  std::optional<NopayTestCart> cart = NopayTestCart::fromJson(*value);
  // An age of exactly 604800000 ms still loads, one more does not; a save time later than nowMs
  // gives a negative age and loads too.
  if (!cart || nowMs - cart->savedAtMs > NopayTestCartMemory::kMaxAgeMs) co_return std::nullopt;
  co_return cart;
}

async::Task<void> clearTask() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    async::Future<bool> removed = prefs->remove(std::string(NopayTestCartMemory::kPreferenceKey));
    co_await removed;
  } catch (...) {
    // As for a save: nothing the caller could do about it.
  }
}

}  // namespace

async::Future<void> NopayTestCartMemory::save(NopayTestCart cart) {
  // The closure owns the cart and saveTask takes it by value, so nothing refers to the caller's
  // cart while the save waits.
  return _queue->add([cart = std::move(cart)]() { return saveTask(cart); });
}

async::Future<std::optional<NopayTestCart>> NopayTestCartMemory::load(std::int64_t nowMs) {
  return _queue->add([nowMs]() { return loadTask(nowMs); });
}

async::Future<void> NopayTestCartMemory::clear() {
  return _queue->add([]() { return clearTask(); });
}

}  // namespace korvel::app
