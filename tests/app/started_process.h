// A program started by a display test, and reading a file the program wrote; shared by the display
// tests that drive the program itself on a virtual display.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// A process started in a process group of its own, killed with its group unless it ended.
struct Started {
  pid_t pid = -1;
  bool reaped = false;
  int status = 0;
  explicit Started(const std::string& cmd) {
    pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  bool ended() {
    if (!reaped && pid > 0) reaped = waitpid(pid, &status, WNOHANG) == pid;
    return reaped;
  }
  ~Started() {
    if (reaped || pid <= 0) return;
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
