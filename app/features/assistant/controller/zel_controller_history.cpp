// ZelController: loading the history page by page and clearing it.

#include <set>
#include <utility>

#include "app/features/assistant/zel_controller.h"
#include "app/services/assistant/assistant_request.h"
#include "lib/text/percent_encoding.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// Loads pages of messages into the controller's list and empties the history on the server. Both
// operations capture generation, scope and revision first, mark the controller busy, and touch its
// state after the wait only while their test still holds. A loaded page also refreshes the action
// results, the export offer and the cursor for the next older page. This path already has a query,
// so a cursor is appended with "&": cursor abc gives "history?limit=50&before=abc".
constexpr const char* kHistoryPage = "history?limit=50";

// The messages of a history reply; an element that is no object makes it unreadable.
std::vector<ZelMessage> messagesOf(const json::Json& data) {
  auto list = data.find("messages");
  if (list == data.end() || !list->is_array()) throw ZelFormatException("Invalid Zel response");
  std::vector<ZelMessage> out;
  for (const json::Json& element : *list) {
    if (!element.is_object()) throw ZelFormatException("Invalid Zel response");
    out.push_back(ZelMessage::fromJson(element));
  }
  return out;
}

// Unlike an unreadable message list, a missing or mistyped member here is no error; it means that
// no export is offered. Both the flag and the exact expected URL are required.
bool exportOffered(const json::Json& data) {
  auto capabilities = data.find("capabilities");
  if (capabilities == data.end() || !capabilities->is_object()) return false;
  auto flag = capabilities->find("history_export");
  if (flag == capabilities->end() || !flag->is_boolean() || !flag->get<bool>()) return false;
  auto url = data.find("history_export_url");
  return url != data.end() && url->is_string() && *url == ZelController::kHistoryExportUrl;
}

}  // namespace

async::Task<> ZelController::load(ZelLoadOptions options) { return _loadTask(this, options.older); }

async::Task<> ZelController::_loadTask(ZelController* self, bool older) {
  if (self->_busy || (older && !self->_nextCursor)) co_return;
  const int generation = self->_generation;
  const AccountRequestScope scope = _captureScope();
  const int revision = _accountRevision();
  const CurrencyTest current = self->_currentTest(generation, scope);
  // The checkout context is resolved beside the load; a later send finds it cached.
  self->resolveCheckout({.accountScope = scope, .isCurrent = current}).ignore();
  self->_beginBusy();
  self->notifyListeners();

  std::string path = kHistoryPage;
  if (older) path += "&before=" + text::percentEncodeComponent(*self->_nextCursor);
  const Transport transport = self->_ownedTransport(scope, current);
  std::exception_ptr failure;
  try {
    async::Task<json::Json> call = transport(std::move(path), "GET", std::nullopt);
    const json::Json data = co_await call;
    // The whole list is parsed before anything is applied, so an element that is no object leaves
    // the shown messages and the cursor as they were.
    const std::vector<ZelMessage> received = messagesOf(data);
    if (current()) self->_applyHistoryPage(received, data, older);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure && current()) self->_raise(_error(failure), revision);
  self->_endBusy(generation);
}

void ZelController::_applyHistoryPage(const std::vector<ZelMessage>& received, const json::Json& data, bool older) {
  _historyExportAvailable = exportOffered(data);
  for (const ZelMessage& message : received) {
    for (const ZelActionPtr& action : message.actions) {
      // The server's state replaces the local override, except while a local result for the action
      // is still queued: the server has not taken that result yet, so its answer may be behind.
      if (!_holdsLocalResult(action->id)) _actionOverrides.erase(action->id);
      if (!action->result.empty()) {
        _actionResults[action->id] = action->result;
      } else {
        _actionResults.erase(action->id);
      }
      // An action still processing keeps its uncertain mark; any other status settles it.
      if (action->status != zel_status::processing) {
        _uncertainActionIds.erase(action->id);
        _uncertainRevisions.erase(action->id);
      }
    }
  }
  if (!older) _messages.clear();
  std::set<std::string> present;
  for (const ZelMessage& m : _messages) present.insert(m.id);
  std::vector<ZelMessage> front;
  for (const ZelMessage& m : received) {
    // The set catches ids already listed as well as repeats within the page. With c, d listed and
    // a, b, c received, front is a, b and the list becomes a, b, c, d; the listed copy of c stays.
    if (present.insert(m.id).second) front.push_back(m);
  }
  _messages.insert(_messages.begin(), front.begin(), front.end());
  auto cursor = data.find("next_cursor");
  if (cursor != data.end() && cursor->is_string()) {
    _nextCursor = cursor->get<std::string>();
  } else {
    // Without a cursor there is no older page, and load with older set returns at once.
    _nextCursor.reset();
  }
  _loaded = true;
}

async::Task<> ZelController::clear() { return _clearTask(this); }

// The messages stay in place until the server has answered the DELETE; a failure is raised and
// leaves them listed.
async::Task<> ZelController::_clearTask(ZelController* self) {
  if (self->_busy) co_return;
  const int generation = self->_generation;
  const AccountRequestScope scope = _captureScope();
  const int revision = _accountRevision();
  const CurrencyTest current = self->_currentTest(generation, scope);
  self->_beginBusy();
  self->notifyListeners();
  const Transport transport = self->_ownedTransport(scope, current);
  std::exception_ptr failure;
  try {
    async::Task<json::Json> call = transport("history", "DELETE", std::nullopt);
    co_await call;
  } catch (...) {
    failure = std::current_exception();
  }
  // The operation lapsed during the wait, so neither its failure nor its success may change what
  // is now shown.
  if (!current()) {
    self->_endBusy(generation);
    co_return;
  }
  if (failure) {
    self->_raise(_error(failure), revision);
    self->_endBusy(generation);
    co_return;
  }
  self->reset();
  // The trigger does not load the emptied history again.
  self->_loaded = true;
  self->notifyListeners();
}

}  // namespace korvel::app
