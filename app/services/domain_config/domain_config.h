#pragma once

// DomainConfig: the backend's signed list of the maker's domains and what each is for. It
// fetches the document (GET "/domain-config") from whichever API base answers, checks its
// Ed25519 signature against the built-in key, keeps the newest valid version in memory and
// under "domain_config_cache_v1" in the preferences, and answers the rest of the app: the
// extra API bases, the website mirrors, the door hosts, the own-site hosts, the blocked
// hosts and the control-plane domains.
//
//   co_await DomainConfig::restore();          // at start, before ApiEndpoint::restore()
//   DomainConfig::refresh().ignore();           // after ApiEndpoint::warmUp(), on resume
//   context.domainConfig = DomainConfig::bases();   // what ApiEndpoint reads
//
// The document has no expiry; its version never decreases: an older or equal version is
// not adopted. A refresh that verified a document (adopted or not) holds for 6 hours; one
// that verified nothing is tried again on the next call. Static members only, one state for
// the process; setContext() starts a new world. Runs on the app's event loop.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/api_base/domain_config_bases.h"
#include "app/services/domain_config/domain_config_context.h"
#include "app/services/domain_config/domain_config_document.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class DomainConfig {
 public:
  static constexpr std::string_view kPreferenceKey = "domain_config_cache_v1";
  static constexpr std::string_view kPath = "/domain-config";
  static constexpr time::Duration kRefreshInterval = std::chrono::hours(6);
  static constexpr time::Duration kFetchTimeout = std::chrono::seconds(6);
  static constexpr std::size_t kMaxReplyLength = 262144;

  // Replaces the collaborators and forgets all state (no document held).
  static void setContext(DomainConfigContext context);
  static const DomainConfigContext& context();

  // Once per process: brings back the cached envelope after verifying it again. Never fails.
  static toolkit::async::Future<void> restore();
  // At most one in flight; finishes at once within 6 hours of a verified fetch. Never fails.
  static toolkit::async::Future<void> refresh();

  // The document of a signed envelope whose signature checks out with a configured key.
  static std::optional<DomainConfigDocument> verify(const json::Json& envelope);

  // The held document (replaced as a whole), or null.
  static std::shared_ptr<const DomainConfigDocument> document();
  static std::optional<time::MonoTime> lastVerifiedAt();

  static std::vector<std::string> apiBases();
  static std::vector<std::string> siteMirrors();
  static std::vector<std::string> doorHosts();
  static bool isBlockedHost(std::string_view host);
  static std::vector<std::string> demoteBlocked(std::vector<std::string> urls);
  static bool isOwnSiteHost(std::string_view host);
  static std::vector<std::string> ownSiteOrigins();
  static bool isControlPlaneDomain(std::string_view host);

  // What base selection reads: the held document's bases, live.
  static std::shared_ptr<const DomainConfigBases> bases();

 private:
  static toolkit::async::Task<> restoreTask(std::uint64_t generation);
  static toolkit::async::Task<> refreshTask(std::uint64_t generation);
  static toolkit::async::Task<bool> adoptVerified(json::Json envelope, DomainConfigDocument document);
};

// The default fetch: the reply text of a GET of the URL as DomainConfigContext describes.
toolkit::async::Future<std::optional<std::string>> fetchDomainConfigText(std::string url);

}  // namespace korvel::app
