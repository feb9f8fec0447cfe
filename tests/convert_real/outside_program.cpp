/*
 * Finds installed programs and runs them as child processes that are polled, never waited on
 * without a deadline unless already killed. A Child keeps the process id and, once the process has
 * been reaped, its status; running() fills that status in, and waitFor(), kill() and the
 * destructor all go through running(). The port helper stands apart and shares no state with them.
 */
#include "outside_program.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace ircpaint::convert_test {

std::optional<std::filesystem::path> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // Debian keeps servers in sbin, which a user's PATH may leave out.
  dirs += ":/usr/sbin:/sbin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
    // An empty entry, as between the colons of "/a::/b", has end equal to start and is skipped.
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// Only the variable's presence counts, not its value.
bool programsRequired() { return std::getenv("CI") != nullptr; }

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
             const std::filesystem::path& log) {
  // The pointers borrow the callers' strings, which outlive the spawn call; both arrays must end
  // in a null pointer.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Comes after the log is opened as descriptor 1, so errors land in the same file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // A process group of its own, so a browser's helpers end with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's own pid its group id, which kill() relies on when it signals -pid_.
  posix_spawnattr_setpgroup(&attributes, 0);
  const int failed = posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed) throw std::runtime_error("cannot start " + argv[0]);
}

Child::~Child() {
  if (running()) kill();
}

bool Child::running() {
  if (status_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    // Exit code 3 is stored as 3, death by SIGKILL (9) as 137. A stored status also stops further
    // waitpid calls on a pid already reaped.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return !status_;
}

std::optional<int> Child::waitFor(std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (running() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Still empty when the deadline passed; the process is left running.
  return status_;
}

void Child::kill() {
  if (!running()) return;
  // The whole group: the program and whatever it started.
  ::kill(-pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  status_ = 128 + SIGKILL;
}

int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname then reads back.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("no free loopback port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace ircpaint::convert_test
