#include "app/features/nopay/identity/nopay_binding_headers.h"

#include "app/features/nopay/auth/nopay_auth_headers_interceptor.h"
#include "lib/time/system_clock.h"

namespace korvel::app {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

NopayBindingHeaders::NopayBindingHeaders(std::shared_ptr<NopayTrialStore> store, const time::Clock* clock)
    : _store(std::move(store)), _clock(clock ? clock : &time::SystemClock::instance()) {}

Future<http::Headers> NopayBindingHeaders::forAuth() { return run(_store, _clock); }

Task<http::Headers> NopayBindingHeaders::run(std::shared_ptr<NopayTrialStore> store, const time::Clock* clock) {
  if (!store->loaded()) {
    const Future<std::optional<NopayStoredTrial>> loaded = store->load();
    co_await loaded;
  }
  const std::optional<NopayStoredTrial>& trial = store->trial();
  if (!trial) co_return http::Headers();
  if (trial->savedAt) {
    const std::int64_t ageMs = time::toUnixMillis(clock->wallNow()) - *trial->savedAt;
    if (ageMs > std::chrono::duration_cast<std::chrono::milliseconds>(kMaxAge).count()) co_return http::Headers();
  }
  co_return http::Headers{{kNopayTrialHeader, trial->credentials().headerValue()}};
}

void NopayBindingHeaders::install(std::shared_ptr<NopayBindingHeaders> binding) {
  NopayAuthHeadersInterceptor::setHeaderSource([binding = std::move(binding)] { return binding->forAuth(); });
}

}  // namespace korvel::app
