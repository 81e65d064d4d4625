/*
 * Reads the time budgets of a pick from JSON and chooses the timeout that fits a mode. A
 * default-constructed object supplies the fallback for a missing value, so a partial or empty
 * object still gives usable budgets. The pair check timeout is the exception: it stays unset when
 * missing, and its value is worked out when it is asked for.
 */
#include "app/features/nopay/pick/budgets/nopay_pick_budgets.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/models/replies/nopay_nested_records.h"

namespace korvel::app {

namespace {

int intOr(const json::Json& object, std::string_view key, int fallback) {
  const std::optional<std::int64_t> v = jInt(object, key);
  // The JSON value has 64 bits. One outside the range of int, such as 3000000000, gives the
  // fallback, where the cast alone would turn it into another number.
  if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return fallback;
  return static_cast<int>(*v);
}

// A member that is missing or no object counts as an empty object.
const json::Json& objectOrEmpty(const json::Json& object, std::string_view key) {
  // Static because a reference to it is returned; a local object would be gone before the caller
  // reads it.
  static const json::Json empty = json::Json::object();
  const json::Json* member = jObject(object, key);
  return member != nullptr ? *member : empty;
}

}  // namespace

namespace detail {

std::shared_ptr<const NopayPickBudgets> readPickBudgets(const json::Json& object) {
  return std::make_shared<const NopayPickBudgets>(NopayPickBudgets::fromJson(object));
}

}  // namespace detail

// Each member is read on its own, so {"tries": 5} changes tries and leaves the other four at their
// defaults.
NopayProbeSpec probeSpecFromJson(const json::Json& object) {
  const NopayProbeSpec d;
  NopayProbeSpec s;
  s.port = intOr(object, "port", d.port);
  s.timeout_ms = intOr(object, "timeout_ms", d.timeout_ms);
  s.tries = intOr(object, "tries", d.tries);
  s.enough = intOr(object, "enough", d.enough);
  s.grace_ms = intOr(object, "grace_ms", d.grace_ms);
  return s;
}

NopayPickBudgets NopayPickBudgets::fromJson(const json::Json& object) {
  const NopayPickBudgets d;
  NopayPickBudgets b;
  b.budgetS = jInt(object, "budget_s").value_or(d.budgetS);
  b.singleBudgetS = jInt(object, "single_budget_s").value_or(d.singleBudgetS);
  b.pairBudgetS = jInt(object, "pair_budget_s").value_or(d.pairBudgetS);
  b.setupBudgetS = jInt(object, "setup_budget_s").value_or(d.setupBudgetS);
  b.probe = probeSpecFromJson(objectOrEmpty(object, "probe"));
  // Refers either into object or to the shared empty one; in the second case both timeouts keep
  // their defaults.
  const json::Json& connect = objectOrEmpty(object, "connect_timeout_ms");
  b.connectTimeoutSingleMs = jInt(connect, "single").value_or(d.connectTimeoutSingleMs);
  b.connectTimeoutPairMs = jInt(connect, "pair").value_or(d.connectTimeoutPairMs);
  const json::Json& tunnel = objectOrEmpty(object, "tunnel_timeout_ms");
  b.tunnelTimeoutSingleMs = jInt(tunnel, "single").value_or(d.tunnelTimeoutSingleMs);
  b.tunnelTimeoutPairMs = jInt(tunnel, "pair").value_or(d.tunnelTimeoutPairMs);
  b.checkTimeoutMs = jInt(object, "check_timeout_ms").value_or(d.checkTimeoutMs);
  // No default is filled in here, because checkTimeoutFor must be able to tell a given value from
  // a missing one.
  b.checkTimeoutPairMs = jInt(object, "check_timeout_pair_ms");
  b.switchTimeoutMs = jInt(object, "switch_timeout_ms").value_or(d.switchTimeoutMs);
  return b;
}

std::chrono::milliseconds NopayPickBudgets::connectTimeout(NopayMode mode) const {
  return std::chrono::milliseconds(mode == NopayMode::pair ? connectTimeoutPairMs : connectTimeoutSingleMs);
}

std::chrono::milliseconds NopayPickBudgets::tunnelTimeout(NopayMode mode) const {
  return std::chrono::milliseconds(mode == NopayMode::pair ? tunnelTimeoutPairMs : tunnelTimeoutSingleMs);
}

// A pair timeout that was given is used as it is: 500 stays 500 ms, whatever kMinPairCheckMs says.
// Only without one is the general check timeout taken, raised to that minimum if it is lower.
std::chrono::milliseconds NopayPickBudgets::checkTimeoutFor(NopayMode mode) const {
  if (mode == NopayMode::single) return checkTimeout();
  if (checkTimeoutPairMs) return std::chrono::milliseconds(*checkTimeoutPairMs);
  return std::chrono::milliseconds(std::max(checkTimeoutMs, kMinPairCheckMs));
}

}  // namespace korvel::app
