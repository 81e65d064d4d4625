/*
 * Builds the application user name of a checkout: a token that is present wins, even an empty one;
 * otherwise ids 7, 8 and 9 give "7|8|9".
 */
#include "app/services/store/purchases/store_checkout_owner.h"

namespace korvel::app {

std::string checkoutAppUserName(const std::optional<std::string>& storeAccountToken, const std::string& invoiceId,
                                const std::string& clientId, const std::string& serviceId) {
  if (storeAccountToken) return *storeAccountToken;
  return invoiceId + "|" + clientId + "|" + serviceId;
}

}  // namespace korvel::app
