#include "app/features/nopay/doors/dns/nopay_door_txt_resolver.h"

#include "lib/json/reader.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

using toolkit::async::Completer;
using toolkit::async::Future;
using toolkit::async::Task;

struct NopayDoorTxtResolver::Shared {
  Completer<std::optional<std::string>> done;
  std::size_t pending = 0;
  time::Duration timeout{};
};

NopayDoorTxtResolver::NopayDoorTxtResolver(std::shared_ptr<NopayDohTransport> transport, std::string recordName,
                                           std::vector<NopayDohResolver> resolvers, time::Duration timeout)
    : _transport(std::move(transport)),
      _recordName(std::move(recordName)),
      _resolvers(std::move(resolvers)),
      _timeout(timeout) {}

std::optional<std::string> NopayDoorTxtResolver::parseAnswer(const NopayDohReply& reply) {
  if (reply.status < 200 || reply.status > 299) return std::nullopt;
  std::optional<json::Json> decoded;
  const json::Json* body = &reply.data;
  if (reply.data.is_string()) {
    decoded = json::readBounded(reply.data.get_ref<const std::string&>(), kMaxAnswerBytes);
    if (!decoded) return std::nullopt;
    body = &*decoded;
  }
  if (!body->is_object()) return std::nullopt;
  const auto status = body->find("Status");
  if (status == body->end() || !status->is_number() || *status != 0) return std::nullopt;
  const auto answer = body->find("Answer");
  if (answer == body->end() || !answer->is_array()) return std::nullopt;
  std::string joined;
  std::size_t taken = 0;
  for (const json::Json& record : *answer) {
    if (taken == kMaxTxtStrings) break;
    if (!record.is_object()) continue;
    const auto type = record.find("type");
    const auto data = record.find("data");
    if (type == record.end() || !type->is_number() || *type != 16) continue;
    if (data == record.end() || !data->is_string()) continue;
    if (taken++ > 0) joined += ",";
    joined += text::trim(data->get_ref<const std::string&>());
    if (joined.size() >= kMaxTxtBytes) {
      joined.resize(kMaxTxtBytes);
      break;
    }
  }
  if (taken == 0) return std::nullopt;
  return joined;
}

Future<std::optional<std::string>> NopayDoorTxtResolver::lookup() {
  auto shared = std::make_shared<Shared>();
  shared->pending = _resolvers.size();
  shared->timeout = _timeout;
  if (_resolvers.empty() || !_transport) {
    shared->done.complete(std::nullopt);
    return shared->done.future();
  }
  for (const NopayDohResolver& resolver : _resolvers) {
    NopayDohQuery query{.base = resolver.base,
                        .path = resolver.path,
                        .query = {{"name", _recordName}, {"type", "TXT"}},
                        .headers = {{"Accept", "application/dns-json"}},
                        .timeout = _timeout};
    ask(_transport, std::move(query), shared);
  }
  return shared->done.future();
}

Task<> NopayDoorTxtResolver::ask(std::shared_ptr<NopayDohTransport> transport, NopayDohQuery query,
                                 std::shared_ptr<Shared> shared) {
  std::optional<std::string> text;
  try {
    // Bounded here as well: a transport that never answers must not hold the lookup.
    Future<NopayDohReply> asked = transport->get(std::move(query));
    Future<NopayDohReply> bounded = toolkit::async::timeout(asked, shared->timeout);
    const NopayDohReply reply = co_await bounded;
    text = parseAnswer(reply);
  } catch (...) {
    // A failed query only counts down.
  }
  if (text) {
    shared->done.tryComplete(std::move(text));
  } else if (--shared->pending == 0) {
    shared->done.tryComplete(std::nullopt);
  }
}

}  // namespace korvel::app
