#pragma once

// NopayChipState: how one check category's chip stands: no result yet, passed, not
// verifiable from here ("unchecked"), failed, or (home-direct only) switched on with nothing
// to check it against.

namespace korvel::app {

enum class NopayChipState { pending, ok, unverified, failed, applied };

}  // namespace korvel::app
