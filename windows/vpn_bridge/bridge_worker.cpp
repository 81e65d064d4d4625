#include "windows/vpn_bridge/bridge_worker.h"

#include <exception>
#include <system_error>
#include <thread>

#include "lib/log/log.h"
#include "windows/errors/channel_error.h"

namespace korvel::runner {

namespace {

constexpr const char* kTag = "vpn_bridge";

void countOut(BridgeWorkers& workers) {
  std::lock_guard lock(workers.workerLock);
  --workers.workersInFlight;
  workers.workersIdle.notify_all();
}

void BridgeWorkerThreadMain(std::shared_ptr<BridgeWorkers> workers, toolkit::channels::MethodResult result,
                            BridgeTask task) {
  try {
    task(result);
  } catch (const std::exception& e) {
    log::error(kTag, std::string("ERROR: uncaught VPN worker exception: ") + e.what());
    AnswerChannelError(result, ChannelErrorCode::workerFailed, e.what());
  } catch (...) {
    log::error(kTag, "ERROR: uncaught unknown VPN worker exception");
    AnswerChannelError(result, channel_error::kUnknownWorkerFailure);
  }
  // The call is answered (or its reply dropped, which answers it as unanswered): only now
  // may the shutdown go on.
  countOut(*workers);
}

}  // namespace

void RunOnBridgeWorker(VpnBridge& bridge, toolkit::channels::MethodResult result, BridgeTask task,
                       std::function<void()> onRefused) {
  const auto workers = bridge.workers;
  {
    std::lock_guard lock(workers->workerLock);
    if (workers->shuttingDown) {
      if (onRefused) onRefused();
      AnswerChannelError(result, channel_error::kBridgeShuttingDown);
      return;
    }
    ++workers->workersInFlight;
  }
  try {
    std::thread(BridgeWorkerThreadMain, workers, result, std::move(task)).detach();
  } catch (const std::system_error& e) {
    log::error(kTag, std::string("ERROR: cannot start a VPN worker: ") + e.what());
    AnswerChannelError(result, channel_error::kNoWorkerThread);
    countOut(*workers);
  }
}

}  // namespace korvel::runner
