#pragma once

// CompanyScreenWorld: the setting a company screen's test runs in. The in-process backend
// answers the app's calls (with the company routes), the texts are English, the business
// state starts empty, and the customer can be signed in as any owner.
//
//   class CompanyInvitationCardTest : public ::testing::Test, protected testing::CompanyScreenWorld {
//     CompanyInvitationCardTest() { signIn("1001"); }
//   };

#include <chrono>
#include <memory>
#include <string>

#include "app/services/business/business_state.h"
#include "app/localization/app_locale.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/notifications/inbox/tests/inbox_test_backend.h"
#include "app/utils/testing/access_token_of.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app::testing {

class CompanyScreenWorld : protected InboxBackendRoutes {
 protected:
  CompanyScreenWorld() {
    toolkit::ui::text_testing::ensureGuiApplication();
    MyAPI::reset();
    BusinessState::instance().reset();
    AppLocale::update(toolkit::l10n::Locale("en"));
    fake->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
    ApiEndpoint::setContext(fakeEndpointContext(tester.executor(), fake));
  }
  virtual ~CompanyScreenWorld() {
    tester.pumpWidget(toolkit::ui::SizedBox::create({}));
    MyAPI::_http().close(true);
    tester.idle();
    MyAPI::reset();
    BusinessState::instance().reset();
    ApiEndpoint::setContext({});
  }

  static toolkit::ui::KeyRef key(const std::string& name) { return toolkit::ui::ValueKey<std::string>::make(name); }
  void signIn(const std::string& owner) {
    MyAPI::_adoptTokens(accessTokenOf(owner, std::chrono::hours(1)), "rt-" + owner);
  }
  toolkit::ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> fake = toolkit::http::FakeHttpAdapter::create(tester.executor());

  // Two seconds of virtual time: the calls answered, the screen rebuilt.
  void settle() {
    for (int i = 0; i < 20; ++i) tester.pump(std::chrono::milliseconds(100));
  }
};

}  // namespace korvel::app::testing
