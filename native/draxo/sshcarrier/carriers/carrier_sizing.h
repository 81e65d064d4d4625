#pragma once

// How many carrier slots a start dials and how many session channels each carrier
// connection opens.

#include "native/draxo/core/profile/profile.h"

namespace korvel::core::carriers {

struct CarrierSizing {
  int slots = 4;
  int channels = 2;
};

// One slot of one channel for a free profile that carries a free policy; 4 of 2 otherwise.
CarrierSizing carrierSizing(const draxo::Profile& profile);

}  // namespace korvel::core::carriers
