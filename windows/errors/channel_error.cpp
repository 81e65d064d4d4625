#include "windows/errors/channel_error.h"

namespace korvel::runner {

std::string_view ChannelErrorCodeText(ChannelErrorCode code) {
  switch (code) {
    case ChannelErrorCode::invalidArgs:
      return "INVALID_ARGS";
    case ChannelErrorCode::missingArgs:
      return "MISSING_ARGS";
    case ChannelErrorCode::shuttingDown:
      return "SHUTTING_DOWN";
    case ChannelErrorCode::workerFailed:
      return "WORKER_FAILED";
    case ChannelErrorCode::workerStartFailed:
      return "WORKER_START_FAILED";
    case ChannelErrorCode::unsupportedProtocol:
      return "UNSUPPORTED_PROTOCOL";
    case ChannelErrorCode::invalidConfig:
      return "INVALID_CONFIG";
    case ChannelErrorCode::engineUnavailable:
      return "ENGINE_UNAVAILABLE";
    case ChannelErrorCode::wireguardDiagnosticsUnavailable:
      return "WIREGUARD_DIAGNOSTICS_UNAVAILABLE";
    case ChannelErrorCode::pipeUnavailable:
      return "PIPE_UNAVAILABLE";
    case ChannelErrorCode::invalidArtifact:
      return "INVALID_ARTIFACT";
    case ChannelErrorCode::exportUnavailable:
      return "EXPORT_UNAVAILABLE";
    case ChannelErrorCode::exportFailed:
      return "EXPORT_FAILED";
    case ChannelErrorCode::unsafeExecutableLocation:
      return "UNSAFE_EXECUTABLE_LOCATION";
    case ChannelErrorCode::taskSchedulerFailed:
      return "TASK_SCHEDULER_FAILED";
    case ChannelErrorCode::korvelActive:
      return "KORVEL_ACTIVE";
    case ChannelErrorCode::missingBinary:
      return "MISSING_BINARY";
    case ChannelErrorCode::configWriteFailed:
      return "CONFIG_WRITE_FAILED";
    case ChannelErrorCode::connectFailed:
      return "CONNECT_FAILED";
    case ChannelErrorCode::vpnActive:
      return "VPN_ACTIVE";
    case ChannelErrorCode::staleService:
      return "STALE_SERVICE";
    case ChannelErrorCode::configCleanupFailed:
      return "CONFIG_CLEANUP_FAILED";
    case ChannelErrorCode::disconnectFailed:
      return "DISCONNECT_FAILED";
    case ChannelErrorCode::serviceQueryFailed:
      return "SERVICE_QUERY_FAILED";
    case ChannelErrorCode::launchFailed:
      return "LAUNCH_FAILED";
    case ChannelErrorCode::timeout:
      return "TIMEOUT";
    case ChannelErrorCode::internalError:
      return "INTERNAL_ERROR";
    case ChannelErrorCode::operationOwnerRequired:
      return "OPERATION_OWNER_REQUIRED";
    case ChannelErrorCode::operationBusy:
      return "OPERATION_BUSY";
    case ChannelErrorCode::operationUnknown:
      return "OPERATION_UNKNOWN";
    case ChannelErrorCode::connectCancelled:
      return "CONNECT_CANCELLED";
    case ChannelErrorCode::handshakeFailed:
      return "HANDSHAKE_FAILED";
    case ChannelErrorCode::routesNotApplied:
      return "ROUTES_NOT_APPLIED";
    case ChannelErrorCode::routeDiscoveryTimeout:
      return "ROUTE_DISCOVERY_TIMEOUT";
    case ChannelErrorCode::routeDiscoveryCancelled:
      return "ROUTE_DISCOVERY_CANCELLED";
    case ChannelErrorCode::routeDiscoveryChildFailed:
      return "ROUTE_DISCOVERY_CHILD_FAILED";
    case ChannelErrorCode::routeDiscoveryCleanupFailed:
      return "ROUTE_DISCOVERY_CLEANUP_FAILED";
    case ChannelErrorCode::routeDiscoveryFailed:
      return "ROUTE_DISCOVERY_FAILED";
    case ChannelErrorCode::dnsPolicyCleanupUnconfirmed:
      return "DNS_POLICY_CLEANUP_UNCONFIRMED";
    case ChannelErrorCode::ownedCleanupUnconfirmed:
      return "OWNED_CLEANUP_UNCONFIRMED";
    case ChannelErrorCode::bypassUnavailable:
      return "BYPASS_UNAVAILABLE";
  }
  return "INTERNAL_ERROR";
}

bool AnswerChannelError(const toolkit::channels::MethodResult& result, const ChannelError& error) {
  return result.error(std::string(ChannelErrorCodeText(error.code)), std::string(error.message));
}

bool AnswerChannelError(const toolkit::channels::MethodResult& result, ChannelErrorCode code,
                        const std::string& message) {
  return result.error(std::string(ChannelErrorCodeText(code)), message);
}

std::string EngineNotOnThisSystem(std::string_view engine, std::string_view missing) {
  return std::string(engine) + " is not available on this system: " + std::string(missing);
}

}  // namespace korvel::runner
