// For the tests that drive programs from Debian packages (a browser, an IRC
// server): finding them, running them with a deadline, and a free loopback
// port.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ircpaint::convert_test {

// The program's path on PATH, if it is installed.
std::optional<std::filesystem::path> findProgram(const std::string& name);

// Whether a missing program fails the test: on CI the test command installs
// every program the tests need.
bool programsRequired();

// A program started with its own environment, standard input from
// /dev/null and its output into a log file; killed when it goes out of
// scope while still running.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
        const std::filesystem::path& log);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The exit status (or 128 + signal) once it has ended within the time.
  std::optional<int> waitFor(std::chrono::milliseconds deadline);
  bool running();
  void kill();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A TCP port on 127.0.0.1 nobody listens on right now.
int freeLoopbackPort();

}  // namespace ircpaint::convert_test
