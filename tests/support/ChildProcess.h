#pragma once
// Forked children for the crash tests: a child that is killed with SIGKILL at a chosen moment of
// its work, and a child that runs one check in a fresh process.
//
// In the child only the forking thread exists: the work must not wait for other threads of the
// parent (the save library makes its own writer thread there). A child never returns into the
// test framework: it leaves through _exit.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <utility>

namespace testsupport {

// What became of a child run by KillWhenReadyAfter.
struct KilledChild {
    bool started = false;         // it said it was ready before it was killed
    bool killedBySignal = false;  // it died of the SIGKILL, not by itself
    int status = 0;               // waitpid's status
};

// Forks a child that runs `work(readyFd)`: the work writes one byte to readyFd once it is ready
// and then works until it is killed (a work that returns exits the child with status 3). The
// parent waits for that byte (or the child's end), then for `delay`, kills the child with
// SIGKILL and reaps it.
template <typename Work>
KilledChild KillWhenReadyAfter(std::chrono::microseconds delay, Work&& work) {
    KilledChild result;
    int ready[2];
    if (::pipe(ready) != 0) return result;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return result;
    }
    if (child == 0) {
        ::close(ready[0]);
        std::forward<Work>(work)(ready[1]);
        ::_exit(3);
    }
    ::close(ready[1]);
    char signal = 0;
    result.started = ::read(ready[0], &signal, 1) == 1;
    ::close(ready[0]);
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    if (::waitpid(child, &result.status, 0) == child)
        result.killedBySignal = WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGKILL;
    return result;
}

// Runs `work()` (returning true on success) in a forked child and answers whether it succeeded.
// The child leaves through _exit, so exit handlers (the save library's final flush) do not run:
// the work flushes what it needs itself.
template <typename Work>
bool RunInChild(Work&& work) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) ::_exit(std::forward<Work>(work)() ? 0 : 1);
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
