#pragma once
// One writer at a time: a run that writes holds the data directory's lock from before its
// first read to after its last write, so the numbers and links it works out stay true.

#include "store/directory_lock.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace nodaria {

// Another program holds the directory, or its lock file cannot be made: nothing was written.
class EDirectoryLocked : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The holder of a lock another program has, as the messages name it ("process 12 on host");
// empty when it has not named itself (it writes its name right after locking).
std::string LockHolder(const DirectoryLock& lock);

// Takes the lock of the data directory dataPath names for as long as the result lives, or
// throws EDirectoryLocked.
std::unique_ptr<DirectoryLock> LockForWriting(const std::string& dataPath);

} // namespace nodaria
