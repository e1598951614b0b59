#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/Cli.h"

namespace {

// Standard output written straight to its descriptor, remembering why a write failed (a full
// disk, a closed pipe), so that the failure can be told and not only noticed.
class DescriptorOutput final : public std::streambuf {
 public:
  DescriptorOutput() { setp(buffer_, buffer_ + sizeof buffer_); }
  int error() const { return error_; }
  bool failed() const { return failed_; }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    const char* p = pbase();
    while (!failed_ && p < pptr()) {
      ssize_t put = ::write(STDOUT_FILENO, p, static_cast<std::size_t>(pptr() - p));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        failed_ = true;
        error_ = put < 0 ? errno : 0;
        break;
      }
      p += put;
    }
    setp(buffer_, buffer_ + sizeof buffer_);
    return !failed_;
  }

  char buffer_[64 * 1024];
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Never destroyed: std::cout is flushed once more after main, when the library ends.
  DescriptorOutput& output = *new DescriptorOutput;
  std::cout.rdbuf(&output);
  quorvex::CliContext io{std::cout, std::cerr, std::cin, ::isatty(0) == 1, ::isatty(2) == 1};
  int status = quorvex::runQrvex(args, io);
  std::cout.flush();
  if (output.failed()) {
    // What a command printed did not all arrive: the output is incomplete, however well the
    // command went.
    std::cerr << "qrvex: cannot write the output";
    if (output.error() != 0) std::cerr << ": " << std::strerror(output.error());
    std::cerr << '\n';
    return quorvex::kExitFailed;
  }
  return status;
}
