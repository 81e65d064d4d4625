#pragma once

// CompanyScreenshotWorld: the setting a company screen's screenshot runs in, one look at a
// time. The in-process backend answers the app's calls on the look's own clock, in the
// look's language, with the business state empty.
//
//   void enter(AppScreen& screen) { answerIn(screen); signIn...; }
//   void TearDown() override { forgetAnswers(); }

#include <memory>

#include "app/services/business/business_state.h"
#include "app/localization/app_locale.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/notifications/inbox/tests/inbox_test_backend.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app::testing {

class CompanyScreenshotWorld : protected InboxBackendRoutes {
 protected:
  // A fresh session whose calls the backend answers on the screen's executor.
  void answerIn(screen_testing::AppScreen& screen) {
    MyAPI::reset();
    BusinessState::instance().reset();
    AppLocale::update(toolkit::l10n::Locale(screen.look().language));
    fake = toolkit::http::FakeHttpAdapter::create(screen.tester().executor());
    fake->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
    ApiEndpoint::setContext(fakeEndpointContext(screen.tester().executor(), fake));
  }
  // The screen taken down and the session's calls closed.
  static void leave(screen_testing::AppScreen& screen) {
    screen.tester().pumpWidget(toolkit::ui::SizedBox::create({}));
    MyAPI::_http().close(true);
    screen.tester().idle();
  }
  // Back to no session, no backend and English texts.
  static void forgetAnswers() {
    MyAPI::reset();
    BusinessState::instance().reset();
    ApiEndpoint::setContext({});
    AppLocale::update(toolkit::l10n::Locale("en"));
  }

  std::shared_ptr<toolkit::http::FakeHttpAdapter> fake;
};

}  // namespace korvel::app::testing
