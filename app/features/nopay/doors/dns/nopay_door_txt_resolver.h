#pragma once

// NopayDoorTxtResolver: reads the door TXT record over DNS-over-HTTPS. All resolvers are
// asked at once (GET base + path ?name=<record>&type=TXT, "Accept: application/dns-json",
// 4 s each); the first answer that carries TXT data completes the lookup with the data
// strings joined by ","; when every query failed or carried none, the lookup gives none.
// Later answers are ignored. Never fails.
//
//   NopayDoorTxtResolver resolver(transport, settings.txtRecordName, settings.resolvers);
//   std::optional<std::string> text = co_await resolver.lookup();

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/nopay/doors/dns/nopay_doh_transport.h"
#include "app/features/nopay/doors/dns/nopay_txt_lookup.h"
#include "app/features/nopay/doors/door/nopay_door_settings.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class NopayDoorTxtResolver final : public NopayTxtLookup {
 public:
  static constexpr time::Duration kQueryTimeout = std::chrono::seconds(4);
  // A DoH answer that is a text to decode is read only up to this size.
  static constexpr std::size_t kMaxAnswerBytes = 65536;
  // At most this many TXT strings are taken from one answer, and the joined text is cut
  // at this size: a door record names a handful of hosts.
  static constexpr std::size_t kMaxTxtStrings = 64;
  static constexpr std::size_t kMaxTxtBytes = 8192;

  NopayDoorTxtResolver(std::shared_ptr<NopayDohTransport> transport, std::string recordName,
                       std::vector<NopayDohResolver> resolvers, time::Duration timeout = kQueryTimeout);

  toolkit::async::Future<std::optional<std::string>> lookup() override;

  // Status 200 to 299, a JSON object with "Status" 0 and an "Answer" list: the trimmed
  // "data" strings of its type-16 objects joined by ","; none otherwise.
  static std::optional<std::string> parseAnswer(const NopayDohReply& reply);

 private:
  struct Shared;
  static toolkit::async::Task<> ask(std::shared_ptr<NopayDohTransport> transport, NopayDohQuery query,
                                    std::shared_ptr<Shared> shared);

  std::shared_ptr<NopayDohTransport> _transport;
  std::string _recordName;
  std::vector<NopayDohResolver> _resolvers;
  time::Duration _timeout;
};

}  // namespace korvel::app
