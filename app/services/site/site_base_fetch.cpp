#include "app/services/site/site_base_fetch.h"

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/api_base/api_endpoint.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {
namespace {

namespace http = toolkit::http;
using toolkit::async::Future;
using toolkit::async::Task;

struct Moment {
  std::optional<std::string> token;
  int revision = 0;
  std::string owner;
  friend bool operator==(const Moment&, const Moment&) = default;
};

Moment momentOf(const AccountSessionState& session) {
  Moment m{session.accessToken(), session.accountRevision(), {}};
  if (m.token && m.token->empty()) m.token.reset();
  m.owner = session.accessTokenOwner(m.token);
  return m;
}

std::optional<std::string> siteBaseOf(const http::Response& response) {
  const json::Json& body = response.data;
  if (!body.is_object()) return std::nullopt;
  const auto data = body.find("data");
  if (data == body.end() || !data->is_object()) return std::nullopt;
  const auto value = data->find("site_base_url");
  if (value == data->end() || !value->is_string()) return std::nullopt;
  std::string text = value->get<std::string>();
  if (text.empty()) return std::nullopt;
  return text;
}

Task<std::optional<std::string>> fetchTask(http::HttpClient client, std::string url, const AccountSessionState* session,
                                           http::Options options) {
  const Moment began = momentOf(*session);
  try {
    if (began.token) options.headers.set("Authorization", "Bearer " + *began.token);
    const http::Response response = co_await client.get(std::move(url), std::move(options));
    std::optional<std::string> answer = siteBaseOf(response);
    if (!(momentOf(*session) == began)) co_return std::nullopt;
    co_return answer;
  } catch (...) {
    log::debug("SITE", "site-base: " + toolkit::async::describe(std::current_exception()));
  }
  co_return std::nullopt;
}

}  // namespace

Future<std::optional<std::string>> fetchSiteBaseWith(http::HttpClient client, std::string url,
                                                     const AccountSessionState& session, http::Options options) {
  return fetchTask(std::move(client), std::move(url), &session, std::move(options)).future();
}

Future<std::optional<std::string>> fetchSiteBase() {
  return fetchSiteBaseWith(MyAPI::_http(), ApiEndpoint::current() + kSiteBasePath, MyApiAccountClient::instance(),
                           MyAPI::_options());
}

}  // namespace korvel::app
