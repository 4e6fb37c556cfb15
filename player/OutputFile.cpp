/*
 * Writes an output so that a regular file already at the path stays in place until the new one is
 * complete. Open creates a temporary beside the target, Commit flushes, closes and renames it over
 * the path, and Abandon closes and deletes what is left. A target that exists but is not a regular
 * file, such as a pipe or device, is opened directly.
 */
#include "player/OutputFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mask can be read only by setting it, so it is set to 0 and then put back.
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
    if (ok)
        Temporary.clear();
    else
        reason = error ? std::strerror(error) : "write error";
    // After a successful rename Temporary is empty, so this deletes nothing.
    Abandon();
    return ok;
}

void OutputFile::Abandon()
{
    if (File)
        std::fclose(File);
    File = nullptr;
    if (!Temporary.empty())
        std::remove(Temporary.c_str());
    Temporary.clear();
}
