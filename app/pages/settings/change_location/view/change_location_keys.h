#pragma once

// The control keys of the change-location page that tests and other screens find it by.

namespace korvel::app::ChangeLocationKeys {

inline constexpr const char* kNopayHint = "nopay-switches-hint";
inline constexpr const char* kSlotOnlyHint = "slot-only-hint";
inline constexpr const char* kSharedSlotHint = "shared-slot-hint";
inline constexpr const char* kConnectivity = "change-location-connectivity";
inline constexpr const char* kLoading = "change-location-loading";
inline constexpr const char* kPicker = "change-location-picker";
inline constexpr const char* kRetry = "change-location-retry";
inline constexpr const char* kMainButton = "change-location-submit";
inline constexpr const char* kBusy = "change-location-busy";
inline constexpr const char* kError = "change-location-error";

}  // namespace korvel::app::ChangeLocationKeys
