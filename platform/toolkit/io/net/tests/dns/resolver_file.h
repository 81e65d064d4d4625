#pragma once

// A resolver configuration of a test's own, in a file removed with the object.

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace korvel::toolkit::io::net {

class ResolverFile {
 public:
  explicit ResolverFile(const std::string& text) {
    char name[] = "/tmp/korvel-resolv-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    _path = name;
    std::ofstream(_path) << text;
  }
  ~ResolverFile() { ::unlink(_path.c_str()); }
  ResolverFile(const ResolverFile&) = delete;
  ResolverFile& operator=(const ResolverFile&) = delete;

  const std::string& path() const { return _path; }

 private:
  std::string _path;
};

}  // namespace korvel::toolkit::io::net
