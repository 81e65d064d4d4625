#include "lib/runtime/conn_io.h"

namespace korvel::runtime {

asio::awaitable<Error> readFull(Conn& conn, std::span<std::byte> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    const std::span<std::byte> rest = into.subspan(done);
    const IoResult r = co_await conn.read(rest);
    if (r.error) co_return r.error;
    // A read gives a byte or an error; one that gives neither would spin forever.
    if (r.bytes == 0) co_return Error::make(ErrorKind::unexpectedEnd);
    done += r.bytes;
  }
  co_return Error();
}

asio::awaitable<Error> writeFull(Conn& conn, std::span<const std::byte> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const std::span<const std::byte> rest = data.subspan(done);
    const IoResult r = co_await conn.write(rest);
    if (r.error) co_return r.error;
    if (r.bytes == 0 || r.bytes > rest.size()) co_return Error::make(ErrorKind::shortWrite, "short write");
    done += r.bytes;
  }
  co_return Error();
}

}  // namespace korvel::runtime
