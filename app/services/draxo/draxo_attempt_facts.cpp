#include "app/services/draxo/draxo_attempt_facts.h"

#include "app/services/api/my_api.h"
#include "lib/text/number_text.h"

namespace korvel::app {

int DraxoAttemptFacts::port(const std::string& config, const std::string& serviceId) {
  (void)config;
  const std::optional<std::string> override = MyAPI::draxoPortOverride(serviceId);
  if (!override) return 0;
  const std::optional<std::uint64_t> value = text::wholeNumber(*override);
  return value && *value >= 1 && *value <= 65535 ? static_cast<int>(*value) : 0;
}

}  // namespace korvel::app
