// ZelController: sending a message, with its retries while the server is not reached, the
// one silent repeat without the checkout fields, and the request kept for a retry.

#include <utility>

#include "app/features/assistant/models/zel_request_id.h"
#include "app/features/assistant/zel_controller.h"
#include "app/services/assistant/assistant_request.h"
#include "app/services/assistant/zel_request_failure.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// Posts one message at a time and adds the exchange to the list when the reply arrives. _sendTask
// builds a body or takes the pending one, waits for the queued local results, then posts through
// _postMessage, which repeats after connection failures. The pending request and its scope are set
// together and cleared together, so a failed send can go out again under the same request id.
// After its waits the operation tests that it is still current before it changes the conversation.
constexpr const char* kInstallChannel = "install_channel";
constexpr const char* kInAppCheckout = "in_app_checkout";

const json::Json& clientActions() {
  // Built on first use and deliberately not destroyed, so the reference stays valid even while the
  // process shuts down.
  static const auto* actions = new json::Json(json::Json::array(
      {"routes_configure", "app_set_protocol", "order_store_purchase", "checkout_all_methods", "screen_support_ticket",
       "screen_best_location", "screen_location_split", "screen_restore_purchases"}));
  return *actions;
}

bool carriesCheckoutFields(const json::Json& body) {
  return body.contains(kInstallChannel) || body.contains(kInAppCheckout);
}

std::optional<ZelRequestFailure> requestFailureOf(const std::exception_ptr& failure) {
  try {
    // Rethrowing a null exception pointer is undefined behaviour, hence the test; null gives an
    // empty result like a failure of another type.
    if (failure) std::rethrow_exception(failure);
  } catch (const ZelRequestFailure& f) {
    return f;
  } catch (...) {
  }
  return std::nullopt;
}

// The operation stopped being current: it ends without a trace.
struct Superseded {};

}  // namespace

async::Task<bool> ZelController::send(std::string text, std::string locale, std::string screen,
                                      ZelClientStateProvider clientState) {
  return _sendTask(this, std::move(text), std::move(locale), std::move(screen), std::move(clientState));
}

async::Task<json::Json> ZelController::_postMessage(ZelController* self, Transport transport, json::Json body,
                                                    CurrencyTest isCurrent) {
  for (int retries = 0;; ++retries) {
    std::exception_ptr failure;
    try {
      async::Task<json::Json> call = transport("messages", "POST", body);
      json::Json reply = co_await call;
      co_return reply;
    } catch (...) {
      // A coroutine cannot co_await inside a catch block, so the exception is kept and judged
      // after it, where the delay can be awaited.
      failure = std::current_exception();
    }
    const std::optional<ZelRequestFailure> request = requestFailureOf(failure);
    // Only a failed connection is tried again; an answer from the server, even a refusal, goes
    // straight to the caller. retries starts at 0, so the body is posted at most
    // kMaxMessageRetries + 1 times.
    if (!request || !request->connectionFailed() || retries >= kMaxMessageRetries || !isCurrent()) {
      std::rethrow_exception(failure);
    }
    // 1 s, 2 s, 4 s: the same body again, so the server sees one request id.
    async::Future<void> waiting = self->_delay(std::chrono::seconds(1 << retries));
    co_await waiting;
    if (!isCurrent()) throw ZelFormatException("zel_sign_in");
  }
}

// Gives true only when the reply has been taken in. The strings are held by value because the
// coroutine outlives the call that started it.
async::Task<bool> ZelController::_sendTask(ZelController* self, std::string text, std::string locale,
                                           std::string screen, ZelClientStateProvider clientState) {
  // 1. Refused while busy or without text; 2. the size limit counts UTF-8 bytes.
  const std::string trimmed(text::trimUnicodeSpace(text));
  if (self->_busy || trimmed.empty()) co_return false;
  if (trimmed.size() > kMaxMessageBytes) {
    self->showError("zel_message_too_long");
    co_return false;
  }
  // 3. The operation's generation, account and test.
  const int generation = self->_generation;
  const AccountRequestScope scope = _captureScope();
  const CurrencyTest current = self->_currentTest(generation, scope);
  const int revision = _accountRevision();
  self->_beginBusy();
  self->notifyListeners();

  bool sent = false;
  std::exception_ptr failure;
  // Everything thrown from here on is caught below, so each way out passes the failure handling
  // and the _endBusy at the end.
  try {
    // 4. A pending request of another account is dropped.
    if (self->_pendingRequest && !(self->_pendingScope && self->_pendingScope->isCurrent())) {
      self->_pendingRequest.reset();
      self->_pendingScope.reset();
    }
    // 5. A pending request goes again unchanged; 6. otherwise a new body.
    if (!self->_pendingRequest) {
      // Started before the client state is awaited, so the two reads overlap and the send does not
      // wait for one after the other.
      async::Future<std::optional<ZelCheckoutContext>> checkout =
          self->resolveCheckout({.accountScope = scope, .isCurrent = current});
      std::optional<json::Json> state;
      if (clientState) {
        async::Future<std::optional<json::Json>> reading = clientState();
        state = co_await reading;
      }
      const std::optional<ZelCheckoutContext> context = co_await checkout;
      if (!current()) throw Superseded();
      json::Json body = json::Json::object();
      // The id is made once, with the body. A retry of the pending request carries the same id,
      // which lets the server recognise it.
      body["request_id"] = zelRequestId();
      body["message"] = trimmed;
      body["locale"] = locale;
      body["client_platform"] = "windows";
      body["client_actions"] = clientActions();
      body["screen"] = screen;
      if (state && state->is_object()) body["client_state"] = *state;
      // The flag becomes true once a post with the fields succeeded and false once the repeat
      // without them did. Until either happens the fields are sent, and a refusal may still lead
      // to the repeat.
      if (context && self->_checkoutFieldsAccepted != false) {
        const json::Json fields = context->requestFields();
        for (const auto& [name, value] : fields.items()) body[name] = value;
      }
      self->_pendingScope = scope;
      self->_pendingRequest = std::move(body);
    }
    // A copy, because the pending request can be replaced or reset while the posts are awaited.
    json::Json body = *self->_pendingRequest;
    // 7. The server hears how device actions ended before it answers.
    const bool withCheckout = carriesCheckoutFields(body);
    async::Future<void> delivering = self->flushLocalResults();
    co_await delivering;
    if (!current()) throw Superseded();
    // 8. Post; 9. one silent repeat without checkout fields the server refused.
    const Transport transport = self->_ownedTransport(scope, current);
    json::Json data;
    std::exception_ptr postFailure;
    try {
      async::Task<json::Json> posting = _postMessage(self, transport, body, current);
      data = co_await posting;
      if (current() && withCheckout) self->_checkoutFieldsAccepted = true;
    } catch (...) {
      postFailure = std::current_exception();
    }
    if (postFailure) {
      const std::optional<ZelRequestFailure> request = requestFailureOf(postFailure);
      // The repeat needs a refusal before execution, so the message cannot be handled twice, and
      // fields that have not been accepted before; otherwise they are not the likely cause.
      const bool repeat = request && request->rejectedBeforeExecution() && withCheckout &&
                          self->_checkoutFieldsAccepted != true && current();
      if (!repeat) std::rethrow_exception(postFailure);
      json::Json without = body;
      without.erase(kInstallChannel);
      without.erase(kInAppCheckout);
      // Stored before the repeat, so that if this post fails too, a later retry does not bring the
      // refused fields back. The request id is unchanged.
      self->_pendingRequest = without;
      body = std::move(without);
      async::Task<json::Json> posting = _postMessage(self, transport, body, current);
      data = co_await posting;
      if (current()) self->_checkoutFieldsAccepted = false;
    }
    // 10. The reply.
    auto replyMember = data.find("message");
    if (replyMember == data.end() || !replyMember->is_object()) throw ZelFormatException("Invalid Zel response");
    // Parsed before the list is touched, so an unreadable reply adds no lone user message.
    const ZelMessage reply = ZelMessage::fromJson(*replyMember);
    if (!current()) throw Superseded();
    // 11. The exchange, unless the reply is already listed.
    bool listed = false;
    // A request posted again may get a reply that is already in the list; adding the exchange once
    // more would show it twice.
    for (const ZelMessage& m : self->_messages) listed = listed || m.id == reply.id;
    if (!listed) {
      // Id and text come from the posted body, not from this call's arguments, so a retried
      // request is listed as it was sent.
      self->_messages.push_back(ZelMessage{.id = body["request_id"].get<std::string>(),
                                           .role = "user",
                                           .text = body["message"].get<std::string>(),
                                           .actions = {}});
      self->_messages.push_back(reply);
      if (!self->_isOpen && reply.role == "assistant") ++self->_unreadCount;
    }
    self->_pendingRequest.reset();
    self->_pendingScope.reset();
    sent = true;
  } catch (const Superseded&) {
  } catch (...) {
    failure = std::current_exception();
  }
  // 12. A failure keeps the request for the retry unless the server refused it unexecuted.
  if (failure && current()) {
    const std::optional<ZelRequestFailure> request = requestFailureOf(failure);
    // The server did not run this request, so nothing is gained by sending it unchanged; the next
    // send builds a new body with a new id. Other failures leave open whether it ran, and the
    // request stays.
    if (request && request->rejectedBeforeExecution()) {
      self->_pendingRequest.reset();
      self->_pendingScope.reset();
    }
    self->_raise(_error(failure), revision);
  }
  // 13.
  self->_endBusy(generation);
  co_return sent;
}

}  // namespace korvel::app
