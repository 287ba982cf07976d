#pragma once
// Runs a command line through the shell for tests of whole programs and scripts, and keeps what
// it printed.

#include <stdio.h>
#include <sys/wait.h>

#include <string>

namespace testsupport {

// What a command did: its exit code (-1 when it could not be started or did not exit by itself)
// and its output, stdout and stderr together.
struct CommandRun {
    int exitCode = -1;
    std::string output;
};

// Runs `command` with its stderr sent to its stdout and waits for it to end.
inline CommandRun RunCommand(const std::string& command) {
    CommandRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace testsupport
