// Linux only: work run in a child process that cannot take the machine with
// it (killed past a time and a memory bound), and a child that feeds a FIFO.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VornikTest {

struct ChildRun {
    int status = -1;        // the exit status, -1 when it did not exit
    std::string killedFor;  // "time" or "memory" when the watch killed it
    std::string output;     // its standard output and error together
    long peakKb = 0;        // its largest resident size
};

// The resident size of a live process, in KiB.
inline long ResidentKb(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs `work` in a child process, its standard output and error sent back
// here, its exit status what `work` returns. The child is killed once it has
// run `seconds` or holds more than `maxKb` resident; a read that goes on
// without bound shows as such a kill, not as a machine out of memory.
inline ChildRun RunChild(const std::function<int()>& work, int seconds = 60,
                         long maxKb = 1024 * 1024) {
    ChildRun run;
    int out[2];
    if (pipe(out) != 0) return run;
    std::cout.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], 1);
        dup2(out[1], 2);
        const int status = work();
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        _exit(status);
    }
    close(out[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool open = true;
    while (open) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 10) > 0) {
            char buffer[4096];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0)
                run.output.append(buffer, static_cast<size_t>(n));
            else
                open = false;
        }
        const long resident = ResidentKb(pid);
        if (resident > run.peakKb) run.peakKb = resident;
        if (resident > maxKb) run.killedFor = "memory";
        if (std::chrono::steady_clock::now() > deadline) run.killedFor = "time";
        if (!run.killedFor.empty()) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
        if (usage.ru_maxrss > run.peakKb) run.peakKb = usage.ru_maxrss;
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    return run;
}

// A child process that writes `head` into the FIFO at `path` (made here),
// then `body` once or, when `endless`, over and over until the reader goes.
class FifoFeeder {
public:
    FifoFeeder(const std::string& path, std::string head, std::string body, bool endless) {
        if (mkfifo(path.c_str(), 0600) != 0) return;
        pid_ = fork();
        if (pid_ != 0) return;
        // Should no reader ever come, the open would wait for ever.
        alarm(120);
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd < 0) _exit(1);
        bool more = Put(fd, head);
        do more = more && Put(fd, body);
        while (more && endless);
        close(fd);
        _exit(0);
    }
    ~FifoFeeder() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;

private:
    static bool Put(int fd, const std::string& bytes) {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    pid_t pid_ = -1;
};

} // namespace VornikTest
