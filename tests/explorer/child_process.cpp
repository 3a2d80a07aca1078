/*
 * Starts programs as child processes, waits for them with a time limit and gathers what they
 * print. The constructor resolves the program, builds its environment and opens its output before
 * forking, which leaves the child only descriptor work and execve. Wait polls for the end and
 * keeps the decoded status in FStatus, which Stop checks so that a child already reaped gets no
 * signal. RunCommand joins these steps and reads the output once the child has gone.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/fixtures.h"

extern char** environ;

namespace explorertest {

namespace {

std::vector<std::string> ChildEnvironment(const ChildOptions& options) {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals)
            variables[std::string(*entry, static_cast<size_t>(equals - *entry))] = equals + 1;
    }
    for (const auto& name : options.Unset) variables.erase(name);
    // Applied after Unset, so a name given in both ends up set.
    for (const auto& [name, value] : options.Environment) variables[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
    return result;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// execve; the closing null marks the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + name;
        struct stat info;
        // Folders can carry execute permission too, hence the test for a regular file.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

ChildProcess::ChildProcess(std::vector<std::string> argv, ChildOptions options) {
    if (argv.empty()) throw std::invalid_argument("no program");
    const std::string program = FindProgram(argv[0]);
    if (program.empty()) throw std::runtime_error("program not found: " + argv[0]);
    // Everything the child needs is prepared here: after fork it only calls what is safe there.
    std::vector<std::string> environment = ChildEnvironment(options);
    std::vector<char*> envp = Pointers(environment);
    std::vector<char*> args = Pointers(argv);
    const std::string output = options.OutputFile.empty() ? "/dev/null" : options.OutputFile;
    // Close-on-exec drops this descriptor at execve, while the copies dup2 makes lack the flag and
    // survive as 1 and 2.
    const int outputFd = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (outputFd < 0) throw std::runtime_error("cannot open " + output);
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);

    FPid = fork();
    if (FPid == 0) {
        dup2(nullFd, 0);
        dup2(outputFd, 1);
        dup2(outputFd, 2);
        if (options.PassFd >= 0) {
            if (options.PassFd == 3) {
                // dup2 of a descriptor onto itself changes nothing, so a close-on-exec flag on 3
                // has to be cleared by hand.
                fcntl(3, F_SETFD, 0);
            } else {
                dup2(options.PassFd, 3);
            }
        }
        execve(program.c_str(), args.data(), envp.data());
        // _exit leaves the parent's exit handlers and buffered output, copied by fork, alone. A
        // failed execve thus shows up as status 127.
        _exit(127);
    }
    close(outputFd);
    close(nullFd);
    if (FPid < 0) throw std::runtime_error("fork failed");
}

ChildProcess::~ChildProcess() {
    Stop();
}

std::optional<int> ChildProcess::Wait(int timeoutMs) {
    if (FStatus) return FStatus;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(FPid, &status, WNOHANG);
        if (done == FPid) {
            FStatus = DecodeStatus(status);
            return FStatus;
        }
        if (done < 0) {
            FStatus = -1;
            return FStatus;
        }
        // Checked after waitpid, so even a timeout of 0 looks once.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ChildProcess::Stop() {
    // After reaping, the system may give the process id to another process.
    if (FPid <= 0 || FStatus) return;
    kill(FPid, SIGTERM);
    if (Wait(3000)) return;
    kill(FPid, SIGKILL);
    Wait(10000);
}

CommandResult RunCommand(const std::vector<std::string>& argv, int timeoutMs,
                         const ChildOptions& options) {
    testsupport::TempDir scratch;
    ChildOptions withOutput = options;
    withOutput.OutputFile = (scratch.path() / "output").string();
    CommandResult result;
    {
        // The block ends the child before its output is read. After a timeout Status stays empty,
        // though the destructor still reaps the child.
        ChildProcess child(argv, withOutput);
        result.Status = child.Wait(timeoutMs);
    }
    std::ifstream in(withOutput.OutputFile);
    std::stringstream text;
    text << in.rdbuf();
    result.Output = text.str();
    return result;
}

}  // namespace explorertest
