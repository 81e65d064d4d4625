#pragma once

// NopayHttpDohTransport: the door TXT lookup's GET over the test drive's own HTTP
// transport, so that the DNS-over-HTTPS queries share its time-outs, its reconnect hold and
// its bounded body reader. Any HTTP reply is an answer; a failure without a reply fails.
//
//   auto doh = std::make_shared<NopayHttpDohTransport>(transport);
//   NopayDoorTxtResolver resolver(doh, recordName, resolvers);

#include <memory>

#include "app/features/nopay/api/transport/nopay_http_client.h"
#include "app/features/nopay/doors/dns/nopay_doh_transport.h"

namespace korvel::app {

class NopayHttpDohTransport final : public NopayDohTransport {
 public:
  explicit NopayHttpDohTransport(std::shared_ptr<const NopayHttpClient> transport) : _transport(std::move(transport)) {}

  toolkit::async::Future<NopayDohReply> get(NopayDohQuery query) override;

 private:
  static toolkit::async::Task<NopayDohReply> run(std::shared_ptr<const NopayHttpClient> transport, NopayDohQuery query);

  std::shared_ptr<const NopayHttpClient> _transport;
};

}  // namespace korvel::app
