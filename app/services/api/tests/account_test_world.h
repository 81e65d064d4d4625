#pragma once

// A world for tests of the account calls on virtual time: the API client over a scripted
// fake transport, a session store over fake secure storage, a scriptable token refresh
// and the hooks sign-in and sign-out call, each recording what it was asked.
//
//   class MyTest : public testing::AccountTestWorld {};
//   signIn(token("u1"), "r1");
//   fake->on("GET", url("/account/sessions"), FakeReply::json(200, ...));

#include <memory>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/session/session_store.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/testing/app_loop_test.h"
#include "lib/crypto/base64.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/http/fake_http_adapter.h"

namespace korvel::app::testing {

class AccountTestWorld : public AppLoopTest {
 protected:
  static inline const std::string kPrimary = "https://api.korvelvpn.test/api";

  AccountTestWorld() {
    MyAPI::reset();
    ApiEndpoint::setContext(fakeEndpointContext(executor, fake));
    MyApiHooks& h = MyAPI::hooks();
    h.translate = [](std::string_view key) { return "<" + std::string(key) + ">"; };
    h.clock = &clock;
    h.session = &store;
    h.afterSignOut = [this](const std::string& reason) {
      calls.push_back("afterSignOut " + reason);
      return toolkit::async::makeReadyFuture();
    };
    h.afterSignIn = [this] { calls.push_back("afterSignIn"); };
    h.forgetDraxoIdentity = [this] {
      calls.push_back("forgetDraxoIdentity");
      return toolkit::async::makeReadyFuture();
    };
    MyApiAccountClient::instance().refreshHook = [this](CurrencyTest) { return refresh(); };
  }
  ~AccountTestWorld() override {
    MyAPI::reset();
    ApiEndpoint::setContext({});
  }

  static std::string url(const std::string& path) { return kPrimary + path; }

  // A three-part token with these claims.
  static std::string jwt(const json::Json& claims) {
    const std::string body = claims.dump();
    return "h." +
           crypto::base64Encode(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()),
                                crypto::Base64Alphabet::Url, crypto::Base64Padding::Without) +
           ".s";
  }
  static std::string token(const std::string& owner, const std::string& tag = "") {
    return jwt(json::Json{{"client_id", owner}, {"email", owner + "@mail.test"}, {"t", tag}});
  }

  // Signed in, in memory and in the store.
  void signIn(const std::string& access, const std::optional<std::string>& refreshToken) {
    MyAPI::_adoptTokens(access, refreshToken);
    storage->seed("access_token", access);
    if (refreshToken) storage->seed("refresh_token", *refreshToken);
  }

  // The token refresh: `refreshed` rotates the access token to it, else the refresh fails
  // with `refreshFailure`.
  toolkit::async::Future<DataOrFailure<>> refresh() {
    ++refreshes;
    if (refreshed) {
      MyAPI::accessToken = *refreshed;
      return toolkit::async::makeReadyFuture(DataOrFailure<>());
    }
    return toolkit::async::makeReadyFuture(DataOrFailure<>::expected(refreshFailure));
  }

  static toolkit::http::FakeReply success(json::Json data) {
    return toolkit::http::FakeReply::json(200, json::Json{{"status", "success"}, {"data", std::move(data)}});
  }

  toolkit::async::Executor::Scope scope{executor};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> fake = toolkit::http::FakeHttpAdapter::create(executor);
  std::shared_ptr<plugins::FakeSecureStorage> storage = std::make_shared<plugins::FakeSecureStorage>(executor);
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(clock);
  SessionStore store{{.storage = storage,
                      .files = files,
                      .folder = [] { return std::string("/support"); }}};

  std::optional<std::string> refreshed;
  std::string refreshFailure = "refresh refused";
  int refreshes = 0;
  std::vector<std::string> calls;
};

}  // namespace korvel::app::testing
