#pragma once

// NopayLastTest: asks the backend for the signed-in account's last tested route (GET
// /nopay/last-test), so that a route tested on another device or before a reinstall can still
// be bought. It remembers the answer per account for the process: 404 turns the question off
// until the app restarts, 204 (no test) and 200 (a test) are final for the account, and
// anything else may be asked again 30 s later. A sign-in with another account forgets it.
//
//   std::optional<NopayTestCart> cart = co_await NopayLastTest::instance().fetch(key, nowMs);

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/features/nopay/checkout/cart/nopay_test_cart.h"
#include "app/services/free_feed/nopay_last_test.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class NopayLastTest : public std::enable_shared_from_this<NopayLastTest> {
 public:
  // Two questions for the same account are at least this far apart.
  static constexpr std::int64_t kRetryAfterMs = 30000;

  struct Parts {
    // Empty: the backend's last-test call for the signed-in account.
    std::function<toolkit::async::Future<std::optional<NopayLastTestAnswer>>()> request;
    // Empty: whether the app's API client holds an access token.
    std::function<bool()> signedIn;
  };

  explicit NopayLastTest(Parts parts = {});

  // The process's instance, on the app's API client.
  static NopayLastTest& instance();

  // The account's last test cart, or none. Never fails.
  toolkit::async::Future<std::optional<NopayTestCart>> fetch(std::string accountKey, std::int64_t nowMs);

  // The cart of a last-test answer: the exit country (and, for a pair route, the entry
  // country) as real two-letter codes, the home-direct setting for a pair, the carry-over,
  // the test's end as its time (else atMs), tab personal, the account. None without a real
  // exit country.
  static std::optional<NopayTestCart> parse(const json::Json& body, const std::string& accountKey, std::int64_t atMs);

  bool enabled() const { return _enabled; }

 private:
  static toolkit::async::Task<std::optional<NopayTestCart>> fetchTask(std::shared_ptr<NopayLastTest> self,
                                                                      std::string accountKey, std::int64_t nowMs);

  Parts _parts;
  bool _enabled = true;
  std::optional<std::string> _account;
  std::optional<NopayTestCart> _cart;
  bool _answered = false;
  std::optional<std::int64_t> _askedAt;
};

}  // namespace korvel::app
