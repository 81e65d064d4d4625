#pragma once

// OpenSSL's global state kept until the process ends. By default libcrypto frees it in an
// atexit handler, while threads that outlive main (the tunnel core's runtime, whose host is
// never destroyed; an HTTP client's worker still reading the trust roots) may still be using
// it: the handler then destroys locks those threads still take. Keeping the state is what the process end
// does anyway. Only the first initialisation of libcrypto in a process decides, so this runs
// as the library is loaded, before main, and again (a no-op by then) from every cipher and HTTP
// client made.

namespace korvel::crypto {

void keepOpenSslUntilProcessEnd();

}  // namespace korvel::crypto
