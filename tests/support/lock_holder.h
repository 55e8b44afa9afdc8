#pragma once
// Another process holding a data directory's lock, as an open window of another program does.
#include "store/directory_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace nodaria::test {

// A child that takes the lock on dataPath, says so, and then holds it until it is killed, at
// the latest when this object goes.
class ChildHoldingTheLock {
public:
    explicit ChildHoldingTheLock(const std::string& dataPath = "d/") {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            DirectoryLock lock(dataPath);
            const char verdict = lock.Locked() ? 'L' : 'F';
            (void)!::write(ready[1], &verdict, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char verdict = 0;
        locked_ = pid_ > 0 && ::read(ready[0], &verdict, 1) == 1 && verdict == 'L';
        ::close(ready[0]);
    }
    ~ChildHoldingTheLock() { Kill(); }
    ChildHoldingTheLock(const ChildHoldingTheLock&) = delete;
    ChildHoldingTheLock& operator=(const ChildHoldingTheLock&) = delete;

    bool Locked() const { return locked_; }
    pid_t Pid() const { return pid_; }
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool locked_ = false;
};

} // namespace nodaria::test
