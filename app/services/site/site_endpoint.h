#pragma once

// SiteEndpoint: the one website origin the app's links use. The maker's website answers
// under several origins, some blocked in some networks; a selection asks the backend which
// origin it recommends (at most every 30 minutes), then probes the origins one at a time
// for the site's web manifest and adopts the first that answers, remembering it under
// "site_endpoint_selected". A selection is served for 120 s; resume ages it at once. It also
// decides which hosts and origins are the maker's own website: the gate of every deep-link
// and web-link parser.
//
//   co_await SiteEndpoint::restore();                       // at start
//   SiteEndpoint::setSiteBaseProvider(fetchSiteBase);
//   SiteEndpoint::select().ignore();
//   std::string origin = co_await SiteEndpoint::ready();    // before building a site link
//   std::string link = SiteEndpoint::url("/support");
//
// Static members only, one state for the process; setContext() starts a new world (the
// app's entry once, each test for itself). Runs on the app's event loop.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/site/site_endpoint_context.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Asks the backend for the origin it recommends; none when it has no answer.
using SiteBaseProvider = std::function<toolkit::async::Future<std::optional<std::string>>()>;

class SiteEndpoint {
 public:
  static constexpr std::string_view kSelectedKey = "site_endpoint_selected";
  static constexpr std::string_view kServerChoiceKey = "site_endpoint_server_choice";
  static constexpr time::Duration kSelectionFreshness = std::chrono::seconds(120);
  static constexpr time::Duration kServerChoiceRefresh = std::chrono::seconds(1800);
  static constexpr time::Duration kServerChoiceLimit = std::chrono::seconds(3);

  // Replaces the collaborators and forgets all state (the current origin returns to the
  // primary website, the provider is uninstalled).
  static void setContext(SiteEndpointContext context);
  static const SiteEndpointContext& context();
  static void setSiteBaseProvider(SiteBaseProvider provider);

  // "https://www." + the primary domain, the site mirror, "ww.", bare and "www." on the
  // alternate domain (settings left empty give no origin).
  static std::vector<std::string> builtInOrigins();
  // Built-in origins, then the domain configuration's site mirrors; duplicates removed;
  // origins on blocked hosts last.
  static std::vector<std::string> candidates();
  static bool isTrustedSiteOrigin(std::string_view origin);
  static bool isOwnedWebsiteHost(std::string_view host);

  // Once per process: the stored origin and recommendation, when trusted. Never fails.
  static toolkit::async::Future<void> restore();
  // The current origin, selecting again when the last selection is 120 s old or more.
  static toolkit::async::Future<std::string> ready();
  // One selection in flight at a time. Never fails; answers the current origin.
  static toolkit::async::Future<std::string> select();
  // The current origin followed directly by the path.
  static std::string url(std::string_view path);
  // The signed-in account changed: the recommendation and the selection in flight go, and
  // the next use selects again. The stored preferences stay.
  static void accountChanged();
  // Ages the selection and the recommendation (every app resume).
  static void expireSelection();

  // State, for diagnostics and tests.
  static std::string current();
  static std::optional<std::string> serverChoice();
  static std::optional<time::MonoTime> selectedAt();
  static std::optional<time::MonoTime> serverChoiceFetchedAt();

 private:
  static toolkit::async::Task<> restoreTask(std::uint64_t world);
  static toolkit::async::Task<std::string> readyTask();
  static toolkit::async::Task<std::string> selectTask(std::uint64_t generation);
  static toolkit::async::Task<> refreshServerChoice(std::uint64_t generation);
};

}  // namespace korvel::app
