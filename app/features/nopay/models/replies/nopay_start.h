#pragma once

// NopayStart: the reply of POST /nopay/start. The trial's id and secret are required (they
// become the trial's credentials); a door or candidate item missing one of its own required
// members fails the whole reply. Everything else is lenient.
//
//   NopayStart start = NopayStart::fromJson(data);      // throws NopayFormatException
//   credentials = {start.trialId, start.trialSecret};

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/models/replies/nopay_nested_records.h"
#include "app/features/nopay/models/replies/nopay_trial_status.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

struct NopayCountryRef {
  std::string code;
  std::string name;
  std::string basis;
  std::optional<std::string> checkUrl;

  static NopayCountryRef fromJson(const json::Json& object);
};

struct NopayStart {
  // Empty when the reply has none (the contract check then fails).
  std::string contract;
  std::int64_t trialId = 0;
  std::string trialSecret;
  std::optional<NopayFlow> flow;
  std::optional<std::string> arm;
  std::optional<std::int64_t> minutes;
  std::optional<time::WallTime> startExpiresAt;
  std::optional<NopayCountryRef> country;
  std::optional<NopayCountryRef> directCountry;
  NopayDoorsScope doorsScope = NopayDoorsScope::nopay;
  std::vector<std::shared_ptr<const Door>> doors;
  bool pairAvailable = false;
  bool prepare = false;
  // Never null: the default budgets when the reply has no "pick".
  std::shared_ptr<const NopayPickBudgets> pick;
  std::vector<std::shared_ptr<const Candidate>> singles;
  std::vector<std::shared_ptr<const EntryCandidate>> entries;
  std::optional<std::string> pairReasonHint;
  std::optional<TrialStatus> status;

  // The API answers only through a door: the pair reason hint is "api_only_via_door".
  bool apiOnlyViaDoor() const { return pairReasonHint && *pairReasonHint == "api_only_via_door"; }

  static NopayStart fromJson(const json::Json& object);

  // Keeps the secret out of logs: "NopayStart(trial 12)".
  std::string toString() const;
};

}  // namespace korvel::app
