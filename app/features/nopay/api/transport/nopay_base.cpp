#include "app/features/nopay/api/transport/nopay_base.h"

namespace korvel::app {

std::string NopayBase::toString() const { return "NopayBase(" + std::string(wireName(via)) + " " + base + ")"; }

}  // namespace korvel::app
