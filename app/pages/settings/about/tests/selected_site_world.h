#pragma once

// A web site selection for tests on the tester's loop: every origin's manifest probe
// answers "not found" except the one given, which the selection then adopts, so links to
// the main site move onto it. Nothing leaves the process.
//
//   SelectedSiteWorld site(tester.executor(), "https://korvel-mirror.test");

#include <memory>
#include <string>

#include "app/services/site/site_endpoint.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app::testing {

class SelectedSiteWorld {
 public:
  SelectedSiteWorld(toolkit::async::VirtualExecutor& loop, std::string origin) {
    SiteEndpointContext context;
    context.executor = &loop;
    context.makeProbeTransport = [&loop, origin](toolkit::async::Executor&) {
      auto fake = toolkit::http::FakeHttpAdapter::create(loop);
      fake->setHandler([origin](const toolkit::http::FakeRequest& request) {
        if (request.url == origin + "/site.webmanifest") {
          return toolkit::http::FakeReply::json(200, json::Json{{"short_name", "Korvel"}, {"name", "KorvelVPN"}});
        }
        return toolkit::http::FakeReply::text(404, "none");
      });
      return std::shared_ptr<toolkit::http::HttpClientAdapter>(fake);
    };
    SiteEndpoint::setContext(std::move(context));
  }
  ~SelectedSiteWorld() { SiteEndpoint::setContext({}); }
  SelectedSiteWorld(const SelectedSiteWorld&) = delete;
  SelectedSiteWorld& operator=(const SelectedSiteWorld&) = delete;
};

}  // namespace korvel::app::testing
