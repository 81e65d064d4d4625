#pragma once

// What the tunnel's status and metrics read of the carriers that carry it, handed over by
// the tunnel start once its carriers are up:
//
//   auto sources = tunnel::carrierSources(carriers);   // pool, kind, fallback, plan
//   sources.currentMode = mode;
//   sources.featureError = grantError;
//   sources.pipelinedAuthRequested = pipelined;
//   tunnel->attachCarriers(std::move(sources));
//
// The values are those of the start that made the tunnel; what changes while the tunnel
// runs (the carrier count, the pool's end) is read from the pool at every call.

#include "native/draxo/sshcarrier/carriers/tunnel_carriers.h"
#include "native/draxo/pools/plan/carrier_plan.h"
#include "native/draxo/pools/carrier_pool.h"
#include "native/draxo/pools/draxo2/draxo2_pool.h"
#include "native/draxo/pools/hybrid/hybrid_pool.h"
#include "native/draxo/sshcarrier/p1pool/p1_pool.h"
#include "native/draxo/pools/protocol_name.h"

#include <memory>
#include <string>

namespace korvel::core::tunnel {

struct CarrierSources {
  // The pool that dials the tunnel's flows, of kind `kind`.
  std::shared_ptr<pools::CarrierPool> pool;
  pools::CarrierKind kind = pools::CarrierKind::draxo1;
  // Why protocol 2 does not carry the tunnel although granted; empty when it does or was
  // not granted.
  std::string draxo2Fallback;
  // The start's carrier plan, or none.
  std::shared_ptr<pools::carrierPlan> plan;
  // The start's diagnostic mode ("auto", "d1", "d2"); empty when the grant has no "v2".
  std::string currentMode;
  // The feature grant's rejection text; empty when the grant was accepted or absent.
  std::string featureError;
  // The grant asked for pipelined SSH authentication.
  bool pipelinedAuthRequested = false;
  // A hybrid start learns its mode per network.
  bool hybridBulkLearn = false;

  // The pool that runs, seen through the start's carriers.
  std::shared_ptr<pools::CarrierPool> running() const;
  // The protocol-1 pool: the running one, or the hybrid pool's protocol 1 engine while it
  // has one; none otherwise.
  std::shared_ptr<pools::p1Pool> draxo1Pool() const;
  // The protocol-2 pool: the running one, or the hybrid pool's protocol 2 engine while it
  // has one; none otherwise.
  std::shared_ptr<pools::draxo2Pool> draxo2Pool() const;
  // The running hybrid pool, or none.
  std::shared_ptr<pools::hybridPool> hybrid() const;
};

// The pool, kind, fallback reason and plan of the carriers a start built; the start's own
// values (mode, grant error, pipelined authentication, learning) are left to the caller.
CarrierSources carrierSources(const std::shared_ptr<carriers::tunnelCarriers>& carriers);

}  // namespace korvel::core::tunnel
