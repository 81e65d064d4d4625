// The saved accounts: the tokens of every account that signed in on this computer, kept in
// the session store's entry "saved_account_sessions" ({client id: {"email", "access",
// "refresh"}}), so that the user can switch back without signing in again.

#include <memory>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/session/session_store.h"
#include "app/utils/store_text.h"
#include "lib/json/reader.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

// Far more than any number of accounts a person keeps; a larger entry reads as empty.
constexpr std::size_t kMaxSavedSessionsBytes = 1024 * 1024;

// The account as it was when the save began: the save lands only while all of it holds.
struct CapturedAccount {
  std::string access;
  std::optional<std::string> refresh;
  int revision = 0;
  int generation = 0;

  bool stillCurrent() const {
    return MyAPI::accountRevision().value() == revision && MyAPI::authenticationGeneration().value() == generation &&
           MyAPI::accessToken == access;
  }
};

Task<json::Json> savedSessionsTask() {
  SessionStore* store = MyAPI::hooks().session;
  if (!store) co_return json::Json::object();
  Future<std::optional<std::string>> reading = store->read(std::string(SessionStore::kSavedAccountSessions));
  const std::optional<std::string> text = co_await reading;
  if (!text) co_return json::Json::object();
  std::optional<json::Json> parsed = json::readBounded(*text, kMaxSavedSessionsBytes);
  if (!parsed || !parsed->is_object()) co_return json::Json::object();
  co_return std::move(*parsed);
}

Task<> rememberCurrentAccountTask() {
  SessionStore* store = MyAPI::hooks().session;
  if (!store || !MyAPI::accessToken || MyAPI::accessToken->empty()) co_return;
  auto captured = std::make_shared<CapturedAccount>();
  captured->access = *MyAPI::accessToken;
  captured->refresh = MyAPI::currentRefreshToken;
  captured->revision = MyAPI::accountRevision().value();
  captured->generation = MyAPI::authenticationGeneration().value();
  const std::string owner = MyAPI::_accessTokenOwner(captured->access);
  if (owner.empty()) co_return;
  const json::Json claims = MyAPI::_tokenClaims(captured->access);
  auto email = claims.find("email");
  json::Json record{
      {"email", email != claims.end() && !email->is_null() ? local_stores::textForm(*email) : owner},
      {"access", captured->access},
      {"refresh", captured->refresh ? json::Json(*captured->refresh) : json::Json(nullptr)},
  };
  IsCurrent stillCurrent = [captured] { return captured->stillCurrent(); };
  Future<void> saving = store->rememberSession(owner, std::move(record), std::move(stillCurrent));
  co_await saving;
}

Task<std::vector<std::map<std::string, std::string>>> savedAccountsTask() {
  Future<void> remembering = MyAPI::_rememberCurrentAccount();
  co_await remembering;
  Future<json::Json> reading = MyAPI::_savedSessions();
  const json::Json saved = co_await reading;
  const std::string current = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  std::vector<std::map<std::string, std::string>> list;
  for (auto it = saved.begin(); it != saved.end(); ++it) {
    std::string email = it.key();
    if (it->is_object()) {
      auto saved = it->find("email");
      if (saved != it->end() && saved->is_string() && !saved->get<std::string>().empty()) email = saved->get<std::string>();
    }
    list.push_back({{"id", it.key()},
                    {"email", email},
                    {"current", !current.empty() && current == it.key() ? "true" : "false"}});
  }
  co_return list;
}

}  // namespace

Future<json::Json> MyAPI::_savedSessions() { return savedSessionsTask().future(); }

Future<void> MyAPI::_rememberCurrentAccount() { return rememberCurrentAccountTask().future(); }

Future<std::vector<std::map<std::string, std::string>>> MyAPI::savedAccounts() {
  return savedAccountsTask().future();
}

}  // namespace korvel::app
