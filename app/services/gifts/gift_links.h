#pragma once

// GiftLinks: the gift code that waits to be redeemed. The link dispatcher hands it every
// incoming link; one that carries a gift code is kept in the preference "gift_pending_code"
// (so it survives a restart and a detour through sign-in) and announced on `pendingCode`,
// on which the root state opens the gift redeem page. The redeem page clears it once it is
// done with the code.
//
//   if (GiftLinks::codeFromText(link)) co_await GiftLinks::instance().consider(link);
//   GiftLinks::instance().pendingCode.addListener([] { ... });
//   std::optional<std::string> code = co_await GiftLinks::instance().pending();
//
// codeFromText reads one grammar, with a size bound: the app link korvelvpn://gift/<code>;
// the paths /gift/<code> and /<language>/gift/<code> on the product's own web hosts (http
// or https, no user information); otherwise the query parameter "gift_code" of such a link;
// a text "gift_code=<code>". A bare code is not a link. Everything runs on the UI thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class GiftLinks {
 public:
  static constexpr std::string_view kPendingCodeKey = "gift_pending_code";
  static constexpr std::string_view kAppScheme = "korvelvpn";
  // Texts longer than this (trimmed, in bytes) carry no code.
  static constexpr std::size_t kMaxLinkBytes = 600;

  static GiftLinks& instance();

  // The normalised code a link or text carries; none otherwise.
  static std::optional<std::string> codeFromText(std::optional<std::string_view> text);

  // Keeps and announces the code of a link that carries one (true); false, changing
  // nothing, for any other text.
  toolkit::async::Task<bool> consider(std::string text);
  // Writes the code; then, with `notify`, announces it. A failed write is logged and the
  // code is announced all the same.
  toolkit::async::Task<> setPending(std::string code, bool notify = true);
  // The stored code, or none (also when the preferences cannot be read).
  toolkit::async::Future<std::optional<std::string>> pending();
  // Removes the stored code (failures ignored), then announces none.
  toolkit::async::Task<> clearPending();

  // The latest code announced; none before the first.
  toolkit::async::ValueNotifier<std::optional<std::string>> pendingCode;
};

}  // namespace korvel::app
