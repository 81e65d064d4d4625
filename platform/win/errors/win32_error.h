#pragma once

// Win32Error: the one table of the Win32 result codes (GetLastError values) that the host
// port reports, and the text they are written with.
//
//   PipeError{PipeError::Kind::accessDenied, code(Win32Error::accessDenied),
//             WindowsErrorText(Win32Error::accessDenied)};         // "windows error 5"
//
// Only the codes some part of the port gives or tells apart are listed.

#include <cstdint>
#include <optional>
#include <string>

namespace korvel::platform::win {

enum class Win32Error : std::uint32_t {
  fileNotFound = 2,        // ERROR_FILE_NOT_FOUND: no such file, pipe or task
  pathNotFound = 3,        // ERROR_PATH_NOT_FOUND: no such folder
  accessDenied = 5,        // ERROR_ACCESS_DENIED
  genFailure = 31,         // ERROR_GEN_FAILURE: the device or the system failed otherwise
  notSupported = 50,       // ERROR_NOT_SUPPORTED: the request has no meaning on this host
  devNotExist = 55,        // ERROR_DEV_NOT_EXIST: the interface is gone
  invalidParameter = 87,   // ERROR_INVALID_PARAMETER: a malformed address, prefix, row, DNS record or server text
  brokenPipe = 109,        // ERROR_BROKEN_PIPE: the other end of a pipe closed
  pipeNotConnected = 233,  // ERROR_PIPE_NOT_CONNECTED: no client on this pipe instance

  // Handles, parameters, lookups (every area).
  invalidHandle = 6,       // ERROR_INVALID_HANDLE: a closed or foreign handle, or no such engine session
  procNotFound = 127,      // ERROR_PROC_NOT_FOUND: the system lacks the function looked up
  moreData = 234,          // ERROR_MORE_DATA: a value larger than the caller's buffer
  notFound = 1168,         // ERROR_NOT_FOUND: e.g. no such route, address or interface
  networkUnreachable = 1231,  // ERROR_NETWORK_UNREACHABLE: no route to the destination
  objectAlreadyExists = 5010, // ERROR_OBJECT_ALREADY_EXISTS: the route or address is there
  // Services, processes and timer queues.
  ioPending = 997,                  // ERROR_IO_PENDING: a timer deleted while its callback runs
  serviceDoesNotExist = 1060,       // ERROR_SERVICE_DOES_NOT_EXIST
  serviceMarkedForDelete = 1072,    // ERROR_SERVICE_MARKED_FOR_DELETE
  cancelled = 1223,                 // ERROR_CANCELLED: also the exit code of a process ended on purpose
  timeout = 1460,                   // ERROR_TIMEOUT: also the exit code of a tool ended at its time-out
  // Files, security descriptors and privileges.
  fileExists = 80,                  // ERROR_FILE_EXISTS: a create-new file whose name is taken
  diskFull = 112,                   // ERROR_DISK_FULL: a write the device had no room for
  invalidData = 13,                 // ERROR_INVALID_DATA: e.g. an object of the wrong kind
  dirNotEmpty = 145,                // ERROR_DIR_NOT_EMPTY: a folder removed while it holds entries
  alreadyExists = 183,              // ERROR_ALREADY_EXISTS: a folder created where one is
  notAllAssigned = 1300,            // ERROR_NOT_ALL_ASSIGNED: a privilege the token does not hold
  invalidOwner = 1307,              // ERROR_INVALID_OWNER: an owner the object did not take
  noSuchPrivilege = 1313,           // ERROR_NO_SUCH_PRIVILEGE: an unknown privilege name
  invalidSecurityDescriptor = 1338, // ERROR_INVALID_SECURITY_DESCR: an SDDL text that does not parse
  // The filtering platform's own results (FWP_E_*), returned as the Fwpm functions' codes.
  fwpInvalidNetMask = 0x8032001F,       // an address mask that is not contiguous ones
  fwpNullDisplayName = 0x80320023,      // a filter without a display name
  fwpInvalidWeight = 0x80320025,        // an 8-bit weight outside 0..15
  fwpMatchTypeMismatch = 0x80320026,    // a match type the condition's field does not take
  fwpTypeMismatch = 0x80320027,         // a condition value of a type its field or layer does not take
  fwpNoTxnInProgress = 0x8032000D,      // commit or abort without a transaction
  fwpTxnInProgress = 0x8032000E,        // a transaction begun while one is open
};

constexpr std::uint32_t code(Win32Error error) { return static_cast<std::uint32_t>(error); }

// The system's own message for a code, as it gives it (English, ending in a line break);
// nullopt for a code it has no message for.
std::optional<std::string> SystemMessage(std::uint32_t code);

// "windows error " followed by the code as an unsigned decimal number.
std::string WindowsErrorText(std::uint32_t code);
inline std::string WindowsErrorText(Win32Error error) { return WindowsErrorText(code(error)); }

// How the bridge writes a failed Windows call's error into its messages: the system's message
// for the code, trimmed at its end, then the code in parentheses.
//   Win32ErrorText(5) == "Access is denied. (5)"
//   Win32ErrorText(4000000000u) == "Win32 error 4000000000"   // no system message
std::string Win32ErrorText(std::uint32_t code);

}  // namespace korvel::platform::win
