#pragma once

// Build settings of the mirror pins. Each pin is the padded Base64 SHA-256 of a mirror
// certificate's SubjectPublicKeyInfo; a release build passes the real keys' pins with
// -DKORVEL_MIRROR_PIN_1=... (and _2, _3). The defaults are test values that match no real
// key, so an unconfigured build accepts no mirror certificate that normal verification
// refuses.

#include <string_view>

#ifndef KORVEL_MIRROR_PIN_1
#define KORVEL_MIRROR_PIN_1 "dGVzdC1taXJyb3ItcGluLTEtbm90LWEtcmVhbC1rZXk="
#endif
#ifndef KORVEL_MIRROR_PIN_2
#define KORVEL_MIRROR_PIN_2 "dGVzdC1taXJyb3ItcGluLTItbm90LWEtcmVhbC1rZXk="
#endif
#ifndef KORVEL_MIRROR_PIN_3
#define KORVEL_MIRROR_PIN_3 "dGVzdC1taXJyb3ItcGluLTMtbm90LWEtcmVhbC1rZXk="
#endif

namespace korvel::app {

inline constexpr std::string_view kBuiltInMirrorPins[] = {KORVEL_MIRROR_PIN_1, KORVEL_MIRROR_PIN_2,
                                                          KORVEL_MIRROR_PIN_3};

// The only port on which a mirror certificate may be accepted by its pin.
inline constexpr int kMirrorPinPort = 443;

}  // namespace korvel::app
