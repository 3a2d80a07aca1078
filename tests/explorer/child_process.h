#pragma once
// Child processes for tests that drive programs from outside: started with fork and execve,
// always stopped (SIGTERM, then SIGKILL) and reaped by their process id when the owner goes,
// on failure too.
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace explorertest {

// The full path of a program found on PATH, or empty.
std::string FindProgram(const std::string& name);

struct ChildOptions {
    std::map<std::string, std::string> Environment;  // set (or replaced) in the child
    std::vector<std::string> Unset;                  // removed from the child's environment
    std::string OutputFile;  // standard output and error; /dev/null if empty
    int PassFd = -1;         // handed to the child as descriptor 3
};

class ChildProcess {
  public:
    // argv[0] is a path or a name looked up on PATH; throws when the program cannot be started.
    ChildProcess(std::vector<std::string> argv, ChildOptions options = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return FPid; }
    // The exit status (128 + signal number for a killed child), or none when it is still
    // running after timeoutMs.
    std::optional<int> Wait(int timeoutMs);
    // Ends the child if it still runs and reaps it.
    void Stop();

  private:
    pid_t FPid = -1;
    std::optional<int> FStatus;
};

struct CommandResult {
    std::optional<int> Status;  // none when it had to be stopped after the timeout
    std::string Output;         // standard output and error together
};

// Runs a program to its end (or stops it after timeoutMs) and collects what it printed.
CommandResult RunCommand(const std::vector<std::string>& argv, int timeoutMs,
                         const ChildOptions& options = {});

}  // namespace explorertest
