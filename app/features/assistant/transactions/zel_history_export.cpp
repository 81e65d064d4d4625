/*
 * Collects the assistant's conversation, page by page, into one indented JSON document. Each
 * page's elements are reduced to the exported members and appended in server order, and the page's
 * cursor leads to the next request until a page has none. The result is whole or nothing: a bad
 * page, a repeated cursor or an exceeded bound ends the collection with a ZelFormatException,
 * while a single unsuitable element is just skipped.
 */
#include "app/features/assistant/transactions/zel_history_export.h"

#include <optional>
#include <set>
#include <utility>

#include "app/services/assistant/assistant_request.h"
#include "lib/json/members.h"
#include "lib/json/writer.h"
#include "lib/text/percent_encoding.h"

namespace korvel::app {

namespace {

// A missing member becomes null, so exported objects have the same members throughout.
json::Json copied(const json::Json& object, std::string_view key) {
  const json::Json* member = json::anyMember(object, key);
  return member != nullptr ? *member : json::Json(nullptr);
}

}  // namespace

// Builds a new object from named members, so whatever else the server sends, such as an action's
// parameters, stays out of the document. An empty result means that the element is to be skipped.
std::optional<json::Json> zelExportedMessage(const json::Json& element) {
  if (!element.is_object()) return std::nullopt;
  const json::Json* role = json::anyMember(element, "role");
  if (!json::isText(role, "user") && !json::isText(role, "assistant")) return std::nullopt;
  const json::Json* text = json::anyMember(element, "text");
  if (text == nullptr || !text->is_string()) return std::nullopt;
  json::Json message = json::Json::object();
  for (const char* key : {"id", "role", "text", "created_at"}) message[key] = copied(element, key);
  json::Json actions = json::Json::array();
  if (const json::Json* list = json::anyMember(element, "actions"); list != nullptr && list->is_array()) {
    for (const json::Json& action : *list) {
      if (!action.is_object()) continue;
      json::Json out = json::Json::object();
      for (const char* key : {"action_id", "kind", "title", "status"}) out[key] = copied(action, key);
      actions.push_back(std::move(out));
    }
  }
  message["actions"] = std::move(actions);
  return message;
}

toolkit::async::Task<std::string> collectZelHistoryExport(ZelExportPageFetch fetchPage, std::function<bool()> isCurrent) {
  json::Json messages = json::Json::array();
  std::set<std::string> usedCursors;
  std::optional<std::string> cursor;
  // The messages' compact size so far: the indented document is never smaller, so once this
  // passes the bound the export cannot fit and the remaining pages are not fetched.
  std::size_t compactBytes = 0;
  while (true) {
    std::string path = kZelHistoryExportPath;
    if (cursor) path += "?before=" + text::percentEncodeComponent(*cursor);
    const json::Json page = co_await fetchPage(std::move(path));
    // Checked after every wait, since the conversation can change while a page is on its way. An
    // empty function means no check.
    if (isCurrent && !isCurrent()) throw ZelFormatException("zel_sign_in");
    const json::Json* list = json::anyMember(page, "messages");
    if (list == nullptr || !list->is_array()) throw ZelFormatException("zel_unavailable");
    for (const json::Json& element : *list) {
      std::optional<json::Json> message = zelExportedMessage(element);
      if (!message) continue;
      // Text that is not valid UTF-8 fails the export instead of being altered.
      json::Result<std::string> compact = json::writeCompact(*message, json::Utf8Policy::RefuseInvalid);
      if (!compact.ok()) throw ZelFormatException("zel_unavailable");
      compactBytes += compact->size();
      if (compactBytes > kZelHistoryExportMaxBytes) throw ZelFormatException("zel_unavailable");
      messages.push_back(std::move(*message));
    }
    const json::Json* next = json::anyMember(page, "next_cursor");
    // A missing, null, non-text or empty cursor marks the last page.
    if (next == nullptr || !next->is_string() || next->get_ref<const std::string&>().empty()) break;
    cursor = next->get<std::string>();
    // A server that hands out a cursor again would have us loop for ever.
    if (!usedCursors.insert(*cursor).second || usedCursors.size() > kZelHistoryExportMaxCursors) {
      throw ZelFormatException("zel_unavailable");
    }
  }
  json::Json document = json::Json::object();
  document["schema"] = 1;
  document["messages"] = std::move(messages);
  json::Result<std::string> text = json::writeIndented(document, 2, json::Utf8Policy::RefuseInvalid);
  // Indentation adds bytes that the running count leaves out, so the finished text is measured
  // again; exactly the maximum is still allowed.
  if (!text.ok() || text->size() > kZelHistoryExportMaxBytes) throw ZelFormatException("zel_unavailable");
  co_return std::move(*text);
}

}  // namespace korvel::app
