#pragma once

// The runner's channel errors: every code the runner answers a method call with, in one
// table, and every fixed text it answers them with. Call sites name an entry; they never
// spell a code or its text.
//
//   AnswerChannelError(result, channel_error::kExpectedMapArguments);   // "INVALID_ARGS"
//   AnswerChannelError(result, ChannelErrorCode::pipeUnavailable, failure);   // own text
//
// Codes are upper case with underscores; texts are English sentences for logs and for the
// app's error reports. The app tells errors apart by code only.

#include <string>
#include <string_view>

#include "platform/toolkit/channels/method_result.h"

namespace korvel::runner {

enum class ChannelErrorCode {
  invalidArgs,               // "INVALID_ARGS": arguments of the wrong shape or type
  missingArgs,               // "MISSING_ARGS": a required argument is absent
  shuttingDown,              // "SHUTTING_DOWN": the call came while its owner was closing
  workerFailed,              // "WORKER_FAILED": a VPN bridge worker failed
  workerStartFailed,         // "WORKER_START_FAILED": no worker thread could be started
  unsupportedProtocol,       // "UNSUPPORTED_PROTOCOL": a protocol the engine does not run
  invalidConfig,             // "INVALID_CONFIG": a tunnel configuration the engine cannot use
  engineUnavailable,         // "ENGINE_UNAVAILABLE": the tunnel's engine is not part of this build
  wireguardDiagnosticsUnavailable,  // "WIREGUARD_DIAGNOSTICS_UNAVAILABLE"
  pipeUnavailable,           // "PIPE_UNAVAILABLE": the control pipe cannot be served
  invalidArtifact,           // "INVALID_ARTIFACT": an export that cannot be saved as given
  exportUnavailable,         // "EXPORT_UNAVAILABLE": the save dialog failed
  exportFailed,              // "EXPORT_FAILED": writing the chosen document failed
  unsafeExecutableLocation,  // "UNSAFE_EXECUTABLE_LOCATION": login startup refused
  taskSchedulerFailed,       // "TASK_SCHEDULER_FAILED": the login task could not be changed
  korvelActive,              // "KORVEL_ACTIVE": the obfuscated WireGuard tunnel is (or may be) running
  missingBinary,             // "MISSING_BINARY": the tunnel's outside tool is not installed
  configWriteFailed,         // "CONFIG_WRITE_FAILED": the protected configuration cannot be written
  connectFailed,             // "CONNECT_FAILED": the tunnel did not come up (what it did is undone)
  vpnActive,                 // "VPN_ACTIVE": another engine's tunnel is recorded in the bridge
  staleService,              // "STALE_SERVICE": an earlier tunnel service could not be removed
  configCleanupFailed,       // "CONFIG_CLEANUP_FAILED": a protected configuration could not be removed
  disconnectFailed,          // "DISCONNECT_FAILED": the tunnel service could not be removed
  serviceQueryFailed,        // "SERVICE_QUERY_FAILED": the tunnel service's state cannot be read
  launchFailed,              // "LAUNCH_FAILED": the tunnel's outside tool could not be started
  timeout,                   // "TIMEOUT": the tunnel's engine did not become ready in time
  internalError,             // "INTERNAL_ERROR": the engine answered what the bridge cannot use
  // "app.korvelvpn/draxo": owned Draxo operations.
  operationOwnerRequired,       // "OPERATION_OWNER_REQUIRED": the call names no usable operation id
  operationBusy,                // "OPERATION_BUSY": another operation or protocol still holds the adapter
  operationUnknown,             // "OPERATION_UNKNOWN": the id names no current operation
  connectCancelled,             // "CONNECT_CANCELLED": the start was cancelled by a stop or the shutdown
  handshakeFailed,              // "HANDSHAKE_FAILED": the tunnel core refused or failed the start
  routesNotApplied,             // "ROUTES_NOT_APPLIED": the tunnel's routes or DNS limit are not in place
  routeDiscoveryTimeout,        // "ROUTE_DISCOVERY_TIMEOUT": the physical default route was not found in time
  routeDiscoveryCancelled,      // "ROUTE_DISCOVERY_CANCELLED"
  routeDiscoveryChildFailed,    // "ROUTE_DISCOVERY_CHILD_FAILED"
  routeDiscoveryCleanupFailed,  // "ROUTE_DISCOVERY_CLEANUP_FAILED"
  routeDiscoveryFailed,         // "ROUTE_DISCOVERY_FAILED": any other discovery failure
  dnsPolicyCleanupUnconfirmed,  // "DNS_POLICY_CLEANUP_UNCONFIRMED": a partial DNS limit is still open
  ownedCleanupUnconfirmed,      // "OWNED_CLEANUP_UNCONFIRMED": the operation's resources are not confirmed gone
  bypassUnavailable,            // "BYPASS_UNAVAILABLE": no proxy around the tunnel can be served here
};

// The code as the channel carries it ("INVALID_ARGS").
std::string_view ChannelErrorCodeText(ChannelErrorCode code);

// One entry of the table: a code and the text it is answered with.
struct ChannelError {
  ChannelErrorCode code;
  std::string_view message;

  friend bool operator==(const ChannelError&, const ChannelError&) = default;
};

// An error answer with a text of its own (a tool's message, a failure the operation found).
struct ChannelFailure {
  ChannelErrorCode code;
  std::string message;

  friend bool operator==(const ChannelFailure&, const ChannelFailure&) = default;
};

namespace channel_error {

// Any channel.
inline constexpr ChannelError kExpectedMapArguments{ChannelErrorCode::invalidArgs, "Expected map arguments"};
inline constexpr ChannelError kWindowClosing{ChannelErrorCode::shuttingDown, "The window is closing"};

// The VPN bridge's channels.
inline constexpr ChannelError kBridgeShuttingDown{ChannelErrorCode::shuttingDown, "The VPN bridge is shutting down"};
inline constexpr ChannelError kUnknownWorkerFailure{ChannelErrorCode::workerFailed, "Unknown native VPN worker error"};
inline constexpr ChannelError kNoWorkerThread{ChannelErrorCode::workerFailed, "Could not start a VPN worker thread"};

// "com.korvelvpn.vpn": argument checks.
inline constexpr ChannelError kConfigRequired{ChannelErrorCode::missingArgs, "config is required"};
inline constexpr ChannelError kConfigNotString{ChannelErrorCode::invalidArgs, "config must be a string"};
// A tunnel configuration far beyond any real one (kMaxTunnelConfigBytes).
inline constexpr ChannelError kConfigTooLarge{ChannelErrorCode::invalidArgs, "config is too large"};
inline constexpr ChannelError kConfigAndProtocolRequired{ChannelErrorCode::missingArgs,
                                                         "config and protocol are required"};
inline constexpr ChannelError kConfigAndProtocolNotStrings{ChannelErrorCode::invalidArgs,
                                                           "config and protocol must be strings"};
inline constexpr ChannelError kPathRequired{ChannelErrorCode::missingArgs, "path is required"};
inline constexpr ChannelError kPathNotNonEmptyString{ChannelErrorCode::invalidArgs, "path must be a non-empty string"};
inline constexpr ChannelError kWireGuardDiagnosticsUnavailable{
    ChannelErrorCode::wireguardDiagnosticsUnavailable,
    "Legacy file-export diagnostics are unavailable; use app diagnostics."};
// "com.korvelvpn.vpn": the Xray family's connect.
inline constexpr ChannelError kUnsupportedXrayProtocol{ChannelErrorCode::unsupportedProtocol,
                                                       "Protocol is not supported by the Xray bridge"};
inline constexpr ChannelError kEmptyXrayConfig{ChannelErrorCode::invalidConfig, "Xray config must not be empty"};
inline constexpr ChannelError kXrayLaunchFailed{ChannelErrorCode::launchFailed, "Failed to start xray.exe"};
inline constexpr ChannelError kXrayTimeout{ChannelErrorCode::timeout, "xray did not start within 15 seconds"};
// xray.exe ended at once on a configuration that needs what this version of it lacks.
inline constexpr ChannelError kXrayConfigUnsupported{
    ChannelErrorCode::invalidConfig, "xray.exe: the configuration is not supported in this version"};
inline constexpr ChannelError kEmptyHysteriaConfig{ChannelErrorCode::invalidConfig,
                                                   "Hysteria client.yaml must not be empty"};

// "com.korvelvpn.vpn": the WireGuard tunnel.
inline constexpr ChannelError kWireGuardMissing{ChannelErrorCode::missingBinary,
                                                "wireguard.exe is missing from the application's vpn folder."};

// The control pipe ("com.korvelvpn.cli").
inline constexpr ChannelError kSendArgumentsMissing{ChannelErrorCode::missingArgs, "connection and line are required"};
inline constexpr ChannelError kSendArgumentTypes{ChannelErrorCode::invalidArgs,
                                                 "connection must be an int, line a string"};

// Launch at login.
inline constexpr ChannelError kEnabledMissing{ChannelErrorCode::missingArgs, "enabled is required"};
inline constexpr ChannelError kEnabledNotBool{ChannelErrorCode::invalidArgs, "enabled must be a bool"};
inline constexpr ChannelError kUnsafeExecutableLocation{
    ChannelErrorCode::unsafeExecutableLocation,
    "The program's folder can be changed by users who are not administrators; login startup was not registered"};
inline constexpr ChannelError kLoginTaskFailed{ChannelErrorCode::taskSchedulerFailed,
                                               "Could not update login startup task"};

// Saving exported files.
inline constexpr ChannelError kArtifactMissing{ChannelErrorCode::missingArgs, "Artifact metadata and bytes are required"};
inline constexpr ChannelError kArtifactInvalid{ChannelErrorCode::invalidArtifact,
                                               "Artifact metadata or content is invalid"};
inline constexpr ChannelError kArtifactNameNotUtf8{ChannelErrorCode::invalidArtifact,
                                                   "Artifact filename is not valid UTF-8"};
inline constexpr ChannelError kSaveDialogFailed{ChannelErrorCode::exportUnavailable, "Windows save dialog failed"};
inline constexpr ChannelError kExportTemporaryNotCreated{ChannelErrorCode::exportFailed,
                                                         "Could not create a temporary export document"};
inline constexpr ChannelError kExportNotWritten{ChannelErrorCode::exportFailed, "Could not write the selected document"};
inline constexpr ChannelError kExportNotFinalized{ChannelErrorCode::exportFailed,
                                                  "Could not finalize the selected document"};

// "app.korvelvpn/draxo": connect.
inline constexpr ChannelError kDraxoArgumentsTooLarge{ChannelErrorCode::invalidArgs,
                                                      "profile, seed or trust_roots is too large"};
inline constexpr ChannelError kProfileAndRootsRequired{ChannelErrorCode::missingArgs,
                                                       "profile and trust_roots are required"};
inline constexpr ChannelError kExpectedOperationId{ChannelErrorCode::operationOwnerRequired,
                                                   "Expected original operation_id"};
inline constexpr ChannelError kSeedRequired{ChannelErrorCode::missingArgs, "Original identity seed is required"};
inline constexpr ChannelError kOperationBusy{ChannelErrorCode::operationBusy,
                                             "Previous Windows operation has not physically drained"};
inline constexpr ChannelError kPreviousProtocolOwnsAdapter{ChannelErrorCode::operationBusy,
                                                           "Previous protocol still owns the adapter"};
inline constexpr ChannelError kStartCancelled{ChannelErrorCode::connectCancelled,
                                              "Original Windows operation was canceled"};
inline constexpr ChannelError kCancelledBeforePublication{
    ChannelErrorCode::connectCancelled, "Original Windows operation was canceled before publication"};
inline constexpr ChannelError kStartFailed{ChannelErrorCode::workerFailed, "Original Windows operation failed"};
// "app.korvelvpn/draxo": what the connect could not put in place.
inline constexpr ChannelError kIpv6RouteFailed{ChannelErrorCode::routesNotApplied,
                                               "Original IPv6 route admission failed"};
inline constexpr ChannelError kNoCarrierRoute{ChannelErrorCode::routesNotApplied, "No original route to the carrier"};
inline constexpr ChannelError kCarrierInterfaceUnavailable{ChannelErrorCode::routesNotApplied,
                                                           "Original carrier interface is unavailable"};
inline constexpr ChannelError kCarrierRouteFailed{ChannelErrorCode::routesNotApplied,
                                                  "Original carrier route admission failed"};
inline constexpr ChannelError kAdapterIdentityUnavailable{ChannelErrorCode::routesNotApplied,
                                                          "Original adapter identity is unavailable"};
inline constexpr ChannelError kAdapterInterfaceUnavailable{ChannelErrorCode::routesNotApplied,
                                                           "Original adapter interface is unavailable"};
inline constexpr ChannelError kDnsLimitNotInstalled{ChannelErrorCode::routesNotApplied,
                                                    "Original DNS limit to the tunnel could not be installed"};
inline constexpr ChannelError kPartialDnsPolicyOpen{ChannelErrorCode::dnsPolicyCleanupUnconfirmed,
                                                    "Original partial DNS policy has not physically closed"};
// "app.korvelvpn/draxo": the bypass proxy.
inline constexpr ChannelError kBypassHostsRequired{ChannelErrorCode::missingArgs, "hosts is required"};
inline constexpr ChannelError kBypassHostsInvalid{
    ChannelErrorCode::invalidArgs, "hosts must be a list of at most 64 host names of at most 253 characters"};
inline constexpr ChannelError kBypassNoPhysicalNetwork{ChannelErrorCode::bypassUnavailable,
                                                       "No physical network interface to reach around the tunnel"};

// "app.korvelvpn/draxo": disconnect.
inline constexpr ChannelError kExpectedStopArguments{ChannelErrorCode::operationOwnerRequired,
                                                     "Expected original stop arguments"};
inline constexpr ChannelError kStopCannotBorrow{ChannelErrorCode::operationUnknown,
                                                "Stop cannot borrow the current Windows owner"};
inline constexpr ChannelError kResourcesUnconfirmed{ChannelErrorCode::ownedCleanupUnconfirmed,
                                                    "Original Windows resources remain owned and unconfirmed"};
// "app.korvelvpn/draxo": renew.
inline constexpr ChannelError kRenewRequiresId{ChannelErrorCode::operationOwnerRequired,
                                               "Renew requires the original physical operation_id"};
inline constexpr ChannelError kRenewCannotBorrow{ChannelErrorCode::operationUnknown,
                                                 "Renew cannot borrow the current Windows owner"};
inline constexpr ChannelError kRenewAdmissionExpired{ChannelErrorCode::operationUnknown,
                                                     "Original Windows renew admission expired"};
inline constexpr ChannelError kRenewCancelled{ChannelErrorCode::operationUnknown,
                                              "Original Windows renew canceled before native dispatch"};

}  // namespace channel_error

// The text of a MISSING_BINARY answer for an engine this system does not have, which the
// app tells the customer as such: "<engine> is not available on this system: <missing>".
std::string EngineNotOnThisSystem(std::string_view engine, std::string_view missing);

// Answers the call with the entry's code and text; false when it was answered already.
bool AnswerChannelError(const toolkit::channels::MethodResult& result, const ChannelError& error);
// The code with a text of the call's own (a failure text, an exception's message).
bool AnswerChannelError(const toolkit::channels::MethodResult& result, ChannelErrorCode code,
                        const std::string& message);

}  // namespace korvel::runner
