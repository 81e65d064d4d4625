/*
 * Sends one request to the runner over a method channel, for reading the journal or for clearing
 * it. The public functions only start a coroutine and hand back its future; the coroutines swallow
 * whatever the call throws.
 */
#include "app/services/draxo/failure/draxo_diagnostics.h"

#include "lib/text/utf8.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
namespace channels = toolkit::channels;

namespace {

// The name comes by value because the coroutine keeps its own copy across the wait. The messenger
// is only pointed to, not kept alive.
Task<std::vector<std::string>> linesTask(std::string name, channels::BinaryMessenger* messenger) {
  std::vector<std::string> out;
  const channels::MethodChannel channel(std::move(name), *messenger);
  std::optional<channels::MethodOutcome> answer;
  // If the call or the wait throws, `answer` stays empty and the check below returns no lines.
  try {
    const Future<channels::MethodOutcome> asked = channel.invokeMethod("diagnostics");
    answer = co_await asked;
  } catch (...) {
  }
  if (!answer || !answer->isSuccess()) co_return out;
  const auto* list = answer->value().getIf<channels::EncodableList>();
  if (list == nullptr) co_return out;
  for (const channels::EncodableValue& line : *list) {
    if (out.size() == DraxoDiagnostics::kMaxLines) break;
    const auto* text = line.getIf<std::string>();
    // One entry that is no text discards the lines gathered so far too. Entries past kMaxLines are
    // not looked at, so they cannot cause this.
    if (text == nullptr) co_return std::vector<std::string>();
    out.emplace_back(text::utf8PrefixWithin(*text, DraxoDiagnostics::kMaxLineBytes));
  }
  co_return out;
}

Task<void> clearTask(std::string name, channels::BinaryMessenger* messenger) {
  const channels::MethodChannel channel(std::move(name), *messenger);
  try {
    const Future<channels::MethodOutcome> asked = channel.invokeMethod("clearDiagnostics");
    // The outcome is dropped, but waiting for it keeps the returned future open until the runner
    // has answered.
    co_await asked;
  } catch (...) {
  }
}

}  // namespace

Future<std::vector<std::string>> DraxoDiagnostics::lines(std::string channel, channels::BinaryMessenger& messenger) {
  return linesTask(std::move(channel), &messenger).future();
}

Future<void> DraxoDiagnostics::clear(std::string channel, channels::BinaryMessenger& messenger) {
  return clearTask(std::move(channel), &messenger).future();
}

}  // namespace korvel::app
