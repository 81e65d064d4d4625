#pragma once

// NopayPickResult: how a pick ended: the confirmed route (its connect and confirm answers,
// its mode, its check run and tunnel time) or the kind of failure, plus what the engine and
// the screens show of it (counts of reachable candidates, the attempt log, time used).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/nopay/api/client/nopay_error.h"
#include "app/features/nopay/checks/nopay_check_run.h"
#include "app/features/nopay/models/enums/nopay_reply_words.h"
#include "app/features/nopay/models/replies/nopay_connect.h"
#include "app/features/nopay/models/replies/nopay_results.h"
#include "lib/time/clock.h"

namespace korvel::app {

enum class NopayPickDecision { none, pair, single };

enum class NopayPickFailureKind {
  allFailed,         // every phase ended without a win with 3 s or more left
  budget,            // less than 3 s left, or the backend refused with "budget"
  cancelled,         // cancelled, or the plan came back empty
  error,             // a backend error ended the pick
  noCandidates,      // no node reachable
  permissionDenied,  // the system refused the tunnel at its permission stage
  sysextApproval,
  sysextLocation,
};

std::string_view wireName(NopayPickDecision decision);
std::string_view wireName(NopayPickFailureKind kind);

struct NopayPickFailure {
  NopayPickFailureKind kind = NopayPickFailureKind::allFailed;
  // The backend error that caused it, where one did.
  std::optional<NopayError> error;

  // "NopayPickFailure(" + the kind's name + " " + the error's text (empty without one) + ")".
  std::string toString() const;
};

// One finished try: the candidate's label and the error text, none on success.
struct NopayAttemptRecord {
  std::string label;
  std::optional<std::string> err;
  friend bool operator==(const NopayAttemptRecord&, const NopayAttemptRecord&) = default;
};

struct NopayPickResult {
  NopayPickDecision decision = NopayPickDecision::none;
  std::optional<NopayConfirm> confirm;
  std::optional<NopayConnect> connect;
  std::optional<NopayMode> mode;
  std::optional<NopayPickFailure> failure;
  std::optional<std::string> pairReason;
  bool prepared = false;
  bool preparedUsed = false;
  int singlesOk = 0;
  int entriesOk = 0;
  time::Duration elapsed{0};
  std::vector<NopayAttemptRecord> attempts;
  std::optional<NopayCheckRun> checkRun;
  std::optional<std::int64_t> tunnelMs;

  bool won() const { return decision != NopayPickDecision::none; }
};

}  // namespace korvel::app
