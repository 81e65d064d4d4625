#pragma once

// The enrollment's own failures and their texts.

#include <string>

#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

inline constexpr const char* kEnrollmentOwnershipChanged = "Enrollment ownership changed";
inline constexpr const char* kEnrollmentSupersededByConfiguration = "DRAXO enrollment superseded by configuration";
inline constexpr const char* kAuthorizationOwnershipChanged = "DRAXO authorization ownership changed";
inline constexpr const char* kAuthorizationUnconfirmed = "Native authorization unconfirmed";
inline constexpr const char* kIdentityUnavailable = "Original enrollment identity unavailable";
inline constexpr const char* kInvalidChallenge = "DRAXO invalid enrollment challenge";
// A challenge that does not begin with the enrolment context: the device key does not sign it.
inline constexpr const char* kForeignChallenge = "DRAXO enrollment challenge without the enrollment context";
inline constexpr const char* kIdentityMismatch = "DRAXO signed access identity mismatch";
inline constexpr const char* kRoutingNotApplied = "DRAXO saved routing not applied";
inline constexpr const char* kAnotherLocalKey = "DRAXO renewal belongs to another local key";
inline constexpr const char* kCorporateRevokedDetail = "CORPORATE_DEVICE_REVOKED: explicit connection required";

// A company device key the backend refused, on a connect that may not replace it by itself:
// the user has to connect explicitly.
class CorporateDeviceKeyRevoked : public toolkit::async::AppException {
 public:
  CorporateDeviceKeyRevoked() : AppException("CorporateDeviceKeyRevoked", kCorporateRevokedDetail) {}
};

}  // namespace korvel::app
