#pragma once

// Outcomes named by the assistant's actions: why a protocol switch did not happen, and
// where an order action leads.

namespace korvel::app {

enum class ZelProtocolFailure { noService, unavailable, unknownProtocol, failed };

enum class ZelOrderRoute { catalog, storePurchase, storeManagement };

}  // namespace korvel::app
