#include "player/outputs/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The names of the temporary files open now, for the signal handler. A slot holds the string
// of an OutputFile's Temporary, which stays unchanged from Track to Untrack. More outputs than
// slots are written all the same; only an interrupted run leaves the extra ones behind.
constexpr int TRACKED_FILES = 64;
std::atomic<const char*> TrackedFiles[TRACKED_FILES];
static_assert(std::atomic<const char*>::is_always_lock_free, "the handler reads the slots without a lock");

void Track(const std::string& name)
{
    for (std::atomic<const char*>& slot : TrackedFiles) {
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, name.c_str()))
            return;
    }
}

void Untrack(const std::string& name)
{
    for (std::atomic<const char*>& slot : TrackedFiles) {
        const char* mine = name.c_str();
        if (slot.compare_exchange_strong(mine, nullptr))
            return;
    }
}

// Only calls that are safe in a signal handler: unlink and _exit.
extern "C" void RemoveTemporaryFilesAndExit(int signal)
{
    for (std::atomic<const char*>& slot : TrackedFiles)
        if (const char* name = slot.load())
            unlink(name);
    _exit(128 + signal);
}

mode_t CurrentUmask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

} // namespace

bool OutputFile::Open(const std::string& path, const char* what, std::string& error)
{
    Path = path;
    What = what;
    struct stat info;
    bool direct = stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
    if (direct) {
        File = std::fopen(path.c_str(), "wb");
    } else {
        std::string name = path + ".tmp-XXXXXX";
        int fd = mkstemp(name.data());
        if (fd >= 0) {
            Temporary = name;
            Track(Temporary);
            fchmod(fd, 0666 & ~CurrentUmask()); // the permissions a plain new file gets
            File = fdopen(fd, "wb");
            if (!File)
                close(fd);
        }
    }
    if (!File) {
        error = std::string("kinemora: cannot write the ") + what + " to " + path + ": " + std::strerror(errno);
        Abandon();
    }
    return File != nullptr;
}

bool OutputFile::Commit(std::string& reason)
{
    errno = 0;
    bool ok = File && std::fflush(File) == 0 && !std::ferror(File);
    int error = errno;
    if (File && std::fclose(File) != 0 && ok) {
        ok = false;
        error = errno;
    }
    File = nullptr;
    if (ok && !Temporary.empty() && std::rename(Temporary.c_str(), Path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (ok) {
        Untrack(Temporary);
        Temporary.clear();
    }
    else
        reason = error ? std::strerror(error) : "write error";
    Abandon();
    return ok;
}

void OutputFile::Abandon()
{
    if (File)
        std::fclose(File);
    File = nullptr;
    if (!Temporary.empty()) {
        std::remove(Temporary.c_str());
        Untrack(Temporary);
    }
    Temporary.clear();
}

void InstallInterruptCleanup()
{
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryFilesAndExit;
    sigemptyset(&action.sa_mask);
    // The handler is taken down as it starts, and the signal is not held back while it runs:
    // a second one takes the default action and ends the process at once.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
