#pragma once

// Rules of the engine that need no collaborator: the error that stands for a refused offer,
// and when a refused extension belongs to another account.
//
//   nopayErrorForOfferReason(offer);        // serverError for an eligible offer (no price)
//   nopayOtherAccount(error, status.linked);

#include <optional>
#include <string>
#include <string_view>

#include "app/features/nopay/api/client/nopay_error.h"
#include "app/features/nopay/models/replies/nopay_trial_status.h"
#include "app/features/nopay/models/requests/nopay_start_request.h"
#include "app/features/nopay/offer/nopay_offer_state.h"
#include "app/features/nopay/offer/records/nopay_offer.h"
#include "lib/time/clock.h"

namespace korvel::app {

NopayErrorCode nopayErrorForOfferReason(const NopayOffer& offer);

// The error is unauthorized and either names another account or the trial is linked.
bool nopayOtherAccount(const NopayError& error, bool linked);

// The prices the start request says were shown: the hint's, whether the store word's price
// inputs offer a trial, and the store lookup's current texts when one runs. None without an
// offer state or without a price hint.
std::optional<NopayPriceShown> nopayPriceShown(const NopayOfferState* offer, const std::string& store);

// A test drive can be started: an eligible offer whose prices can be reported.
bool nopayStartable(const NopayOfferState* offer, const std::string& store);

// Why an ended trial's end is not the test drive's to show, and who said so.
struct NopayEndSuppression {
  // "kept_node" or "has_active_service".
  std::string reason;
  // "server" or "app".
  std::string source;

  friend bool operator==(const NopayEndSuppression&, const NopayEndSuppression&) = default;
};

// For an ended trial: kept by the server, paid here, or (only when signed in) an account that
// already has a service, by the server's word or, when it says nothing, by the account's own
// services the home screen counted. None otherwise.
std::optional<NopayEndSuppression> nopayEndSuppression(bool ended, const TrialStatus* status,
                                                       std::optional<NopayEndReason> endReason, bool signedIn,
                                                       int ownVpns);

// The local wall-clock end of a server expiry: the device's now plus what is left of it on
// the test drive's server-anchored clock.
time::WallTime nopayLocalEnd(time::WallTime serverExpiry, time::WallTime serverNow, time::WallTime deviceNow);

}  // namespace korvel::app
