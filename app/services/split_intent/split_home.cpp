/*
 * Reads the split home through the shared request routine and turns whatever it throws into an
 * empty result, so callers cannot tell a refusal from a lost connection.
 */
#include "app/services/split_intent/split_home.h"

#include <utility>

#include "app/services/split_intent/location_split_request.h"
#include "lib/text/percent_encoding.h"

namespace korvel::app {

toolkit::async::Task<std::optional<json::Json>> getSplitHome(std::string languageCode, AccountRequestScope scope,
                                                              CurrencyTest isCurrent) {
  std::optional<json::Json> home;
  try {
    // Percent-encoding keeps a character such as & in the code from starting another query
    // parameter.
    toolkit::async::Task<json::Json> reading = locationSplitRequest(
        "/intent?lang=" + text::percentEncodeComponent(languageCode), std::move(scope), std::move(isCurrent),
        {.method = std::string("GET")});
    home = co_await reading;
  } catch (...) {
    home.reset();
  }
  co_return home;
}

}  // namespace korvel::app
