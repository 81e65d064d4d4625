#pragma once

// The texts of the backend's refusals of a service cancellation (or of the deletion of its
// pending order): one table from the refusal's "error_code" to the translated text the user
// sees; none for a code outside it, where the backend's own message is shown.
//
//   cancelServiceErrorText("payment_in_progress")   // "pending_order_delete_processing" translated

#include <optional>
#include <string>

namespace korvel::app {

// The text key of a refusal code; none for any other code.
std::optional<std::string> cancelServiceErrorKey(const std::optional<std::string>& code);

// The translated text of a refusal code; none for any other code.
std::optional<std::string> cancelServiceErrorText(const std::optional<std::string>& code);

}  // namespace korvel::app
