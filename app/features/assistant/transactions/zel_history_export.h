#pragma once

// The assistant history as a file: the pages of "history/export" read one after another and
// written as one JSON document, indented by two spaces, of at most 10 MiB:
//
//   {"schema": 1, "messages": [{"id", "role", "text", "created_at", "actions": [
//       {"action_id", "kind", "title", "status"}, ...]}, ...]}
//
//   std::string document = co_await collectZelHistoryExport(fetchPage, isCurrent);
//
// `fetchPage` asks the assistant for one page (the first "history/export", the next ones
// "history/export?before=<cursor>") and answers its data object; it fails as the
// assistant's transport fails. Only user and assistant messages with a text are kept; their
// members are copied as the server gave them (a missing one is null). A page whose
// "messages" is not a list, a cursor given twice or more than 2000 cursors, and a document
// over the bound fail with ZelFormatException "zel_unavailable" (a history that cannot fit
// fails as soon as the pages read so far prove it, without fetching the rest; text that is
// not UTF-8 fails the same way); a page that arrives when
// `isCurrent` no longer holds (another account, a cleared conversation) fails with
// "zel_sign_in". A failure of `fetchPage` reaches the caller as it is.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr std::size_t kZelHistoryExportMaxBytes = 10485760;
inline constexpr std::size_t kZelHistoryExportMaxCursors = 2000;
inline constexpr const char* kZelHistoryExportPath = "history/export";

using ZelExportPageFetch = std::function<toolkit::async::Future<json::Json>(std::string path)>;

toolkit::async::Task<std::string> collectZelHistoryExport(ZelExportPageFetch fetchPage, std::function<bool()> isCurrent);

// One message of the document from a server's export message; none for an element that is
// not an object with the role "user" or "assistant" and a text.
std::optional<json::Json> zelExportedMessage(const json::Json& element);

}  // namespace korvel::app
