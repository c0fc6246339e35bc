#pragma once

// Stops the test domain's controller (SIGSTOP by its recorded pid) while
// alive, as a stalled or overloaded controller behaves: connections are still
// accepted by the system, and nothing is answered. It is resumed (SIGCONT)
// when the guard ends, and at exit should a test end the process early.

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>

class StalledController {
public:
    StalledController()
    {
        pid_ = RecordedPid();
        if (pid_ <= 0)
            return;
        static bool resumeAtExit = [] { return std::atexit([] { Resume(RecordedPid()); }) == 0; }();
        (void)resumeAtExit;
        stopped_ = ::kill(pid_, SIGSTOP) == 0;
    }
    ~StalledController() { Resume(pid_); }
    StalledController(const StalledController&) = delete;
    StalledController& operator=(const StalledController&) = delete;

    // False when the controller's pid is unknown or could not be stopped.
    bool stopped() const { return stopped_; }

    static pid_t RecordedPid()
    {
        const char* file = std::getenv("VESK_DC_PIDFILE");
        if (!file || !*file)
            return -1;
        std::ifstream in(file);
        long pid = -1;
        in >> pid;
        return static_cast<pid_t>(pid);
    }

private:
    static void Resume(pid_t pid)
    {
        if (pid > 0)
            ::kill(pid, SIGCONT);
    }

    pid_t pid_ = -1;
    bool stopped_ = false;
};
