#pragma once

// OpenSSL's global state kept until the process ends. By default libcrypto frees it in an
// atexit handler, while the threads of a runtime that outlives main (the tunnel core's host
// is never destroyed) may still be ending a connection and freeing its cipher: the handler
// then destroys locks those threads still take. Keeping the state is what the process end
// does anyway. Only the first initialisation of libcrypto in a process decides, so this runs
// as the library is loaded, before main, and again (a no-op by then) from every cipher made.

namespace korvel::ssh {

void keepOpenSslUntilProcessEnd();

}  // namespace korvel::ssh
