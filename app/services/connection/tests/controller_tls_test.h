#pragma once

// ControllerTlsTest: the fixture of the controller's tests against the local HTTPS backend
// over real TLS. The fake runner channels carry the real drivers and the reconnect hold, the
// API client talks to the backend as the fixture account, and (unless a fixture asks for the
// bare client) the token refresh runs on a session store in memory and downloaded service
// configurations are kept in memory only.
//
//   class MyControllerTlsTest : public testing::ControllerTlsTest {
//    protected:
//     void SetUp() override {
//       ControllerTlsTest::SetUp();
//       if (!active) return;
//       ...                                  // what this fixture adds
//     }
//   };
//
// A fixture that adds to the app undoes it in releaseOwn(), which TearDown calls once the
// API client is closed and before the drivers go.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/services/active_services/get_active_services.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/tls/backend_endpoint_context.h"
#include "app/services/caches/service_configuration_cache.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/tests/controller_test.h"
#include "app/services/preferences/preferences.h"
#include "app/services/session/session_store.h"
#include "app/services/token_refresh/token_refresh.h"
#include "app/utils/memory_file_system.h"
#include "lib/time/system_clock.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"
#include "testing/backend/real_tls_test.h"

namespace korvel::app::testing {

class ControllerTlsTest : public korvel::testing::backend::RealTlsTest {
 protected:
  // What the fixture signs in with: the session store with the token refresh on it and the
  // configuration cache in memory, or only the API client holding the fixture account's pair.
  enum class Account { session, bareClient };

  explicit ControllerTlsTest(Account account = Account::session) : account_(account) {}

  void SetUp() override {
    RealTlsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Preferences::setStorage(nullptr);
    drivers = std::make_unique<RealDrivers>(runner, executor.clock());
    ReconnectHold::configure({.messenger = &runner.appMessenger(), .executor = &executor});
    if (account_ == Account::session) TokenRefresh::reset();
    ApiEndpoint::setContext(backendEndpointContext(executor, *server, address));
    if (account_ == Account::session) {
      TokenRefresh::setContext({.session = &store});
      TokenRefresh::install();
      MyAPI::hooks().session = &store;
    }
    // The fixture account's own pair.
    MyAPI::_adoptTokens("h.eyJjbGllbnRfaWQiOiIxMDAxIn0.s", std::string("rt-fixture-0001"));
    if (account_ == Account::session) {
      storage->seed("access_token", *MyAPI::accessToken);
      storage->seed("refresh_token", "rt-fixture-0001");
      // Downloaded configurations are kept in memory only.
      ServiceConfigurationCache::instance().configure({.memoryOnly = true});
      ASSERT_TRUE(pump(ServiceConfigurationCache::instance().clear()));
    }
    active = true;
  }
  void TearDown() override {
    if (!active) return;
    pumpUntil([] { return false; }, std::chrono::milliseconds(50));  // lets pending writes settle
    ReconnectHold::configure({});
    if (account_ == Account::session) {
      (void)pump(ServiceConfigurationCache::instance().clear());
      ServiceConfigurationCache::instance().configure({});
    }
    MyAPI::_http().close(true);
    releaseOwn();
    if (account_ == Account::session) TokenRefresh::reset();
    drivers.reset();
    ApiEndpoint::setContext({});
    Preferences::setStorage(nullptr);
  }

  // What a fixture set up of its own, undone while the drivers are still there.
  virtual void releaseOwn() {}

  // Runs the loop until the call is done and gives its result (the limit is a safety bound).
  template <class V>
  V wait(const toolkit::async::Future<V>& f) {
    EXPECT_TRUE(pump(f, std::chrono::seconds(60)));
    if (f.hasError()) ADD_FAILURE() << toolkit::async::describe(f.error());
    return f.value();
  }

  // The account's services as the backend lists them.
  ActiveServiceList services() {
    const DataOrFailure<ActiveServiceList> list = wait(getActiveServices({.includeFree = false}).future());
    EXPECT_TRUE(list.isSuccess()) << list.message().value_or("");
    return list.data().value_or(ActiveServiceList{});
  }

  // The listed service of the id, or null (a failure) when the backend lists none.
  ActiveServicePtr serviceOf(const std::string& id) {
    for (const ActiveServicePtr& service : services()) {
      if (service->id() == id) return service;
    }
    ADD_FAILURE() << "the backend lists no " << id;
    return nullptr;
  }

  // Outlives the drivers' own controller and what the loop still runs after TearDown.
  ScopedConnectionState loopController{ScopedConnectionState::Companions::keep};
  toolkit::async::Executor::Scope scope{executor};
  korvel::testing::fakes::FakeRunner runner{executor};
  std::unique_ptr<RealDrivers> drivers;
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(time::SystemClock::instance());
  SessionStore store{{.storage = storage, .files = files, .folder = [] { return std::string("/support"); }}};
  // SetUp went through (the backend started): TearDown has work to do.
  bool active = false;

 private:
  const Account account_;
};

}  // namespace korvel::app::testing
