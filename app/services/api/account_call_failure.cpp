#include "app/services/api/account_call_failure.h"

#include "app/services/api/api_reply.h"
#include "app/services/api/my_api.h"
#include "app/services/call_results/account_request.h"
#include "app/services/call_results/account_request_superseded.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/http/http_exception.h"

namespace korvel::app {

namespace http = toolkit::http;

AccountCallFailureText describeAccountCallFailure(const std::exception_ptr& error, bool bodyMessageFirst) {
  try {
    std::rethrow_exception(error);
  } catch (const AccountRequestSuperseded&) {
    return {MyAPI::tr("account_superseded"), true};
  } catch (const detail::AccountRefreshFailed& e) {
    return {e.refreshMessage().value_or(MyAPI::tr("unauthorized_please_try_again"))};
  } catch (const http::HttpException& e) {
    if (bodyMessageFirst && e.response()) {
      if (auto message = api_reply::message(e.response()->data)) return {*message};
    }
    const std::optional<int> status = e.statusCode();
    if (status) return {MyAPI::_getErrorMessage(*status)};
    return {bodyMessageFirst ? MyAPI::_getErrorMessage(0) : MyAPI::formatErrorForUser(e)};
  } catch (const toolkit::async::TimeoutException&) {
    return {MyAPI::formatErrorForUser(error)};
  } catch (const std::exception& e) {
    return {e.what()};
  } catch (...) {
    return {MyAPI::tr("unexpected_error")};
  }
}

}  // namespace korvel::app
