#pragma once

// The carriers of one started tunnel: the pool that dials its flows, with the name of the
// carrier kind that runs and, when protocol 2 is not in use although granted, why.

#include "native/draxo/core/session/receive_budget.h"
#include "native/draxo/pools/plan/carrier_plan.h"
#include "native/draxo/pools/carrier_pool.h"
#include "native/draxo/pools/carrier_roles.h"
#include "native/draxo/pools/protocol_name.h"

#include <memory>
#include <string>

namespace korvel::core::carriers {

class tunnelCarriers final : public pools::CarrierPool {
 public:
  tunnelCarriers(std::shared_ptr<pools::CarrierPool> pool, std::shared_ptr<pools::carrierPlan> plan,
                 pools::CarrierKind running, std::string draxo2Fallback, std::shared_ptr<draxo::ReceiveBudget> budget)
      : _pool(std::move(pool)),
        _plan(std::move(plan)),
        _running(running),
        _draxo2Fallback(std::move(draxo2Fallback)),
        _budget(std::move(budget)) {}

  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(runtime::CancelToken token,
                                                                        std::string network,
                                                                        std::string address) override {
    return _pool->dial(std::move(token), std::move(network), std::move(address));
  }
  asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> DialICMP(runtime::CancelToken token,
                                                                            std::string peer) override {
    return _pool->DialICMP(std::move(token), std::move(peer));
  }
  std::size_t Count() const override { return _pool->Count(); }
  runtime::CancelToken Done() const override { return _pool->Done(); }
  runtime::Error Err() const override { return _pool->Err(); }
  bool CanReconnect() const override { return _pool->CanReconnect(); }
  void Close() override { _pool->Close(); }

  const std::shared_ptr<pools::CarrierPool>& pool() const { return _pool; }
  // The pool's routed and hinted dials, or none when the running pool lacks them.
  std::shared_ptr<pools::RoutedDialer> routedDialer() const {
    return std::dynamic_pointer_cast<pools::RoutedDialer>(_pool);
  }
  std::shared_ptr<pools::HintedDialer> hintedDialer() const {
    return std::dynamic_pointer_cast<pools::HintedDialer>(_pool);
  }
  const std::shared_ptr<pools::carrierPlan>& plan() const { return _plan; }
  pools::CarrierKind running() const { return _running; }
  // Empty when protocol 2 was not granted (or carries the tunnel).
  const std::string& draxo2Fallback() const { return _draxo2Fallback; }
  std::string ProtocolName() const { return pools::ProtocolName(_running, _draxo2Fallback); }
  // What the receive windows of every carrier session of the start grow into together.
  const std::shared_ptr<draxo::ReceiveBudget>& receiveBudget() const { return _budget; }

 private:
  std::shared_ptr<pools::CarrierPool> _pool;
  std::shared_ptr<pools::carrierPlan> _plan;
  pools::CarrierKind _running;
  std::string _draxo2Fallback;
  std::shared_ptr<draxo::ReceiveBudget> _budget;
};

}  // namespace korvel::core::carriers
