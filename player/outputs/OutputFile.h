// An output file of the player: the trace, the pictures and the replay page.
#pragma once

#include <cstdio>
#include <string>

// A regular file (or a new one) is written under a temporary name beside it and renamed over
// the path once complete, so that a failed write leaves no half-written file and an old file in
// place; anything else (a device, a pipe) is written directly. Output files are opened before
// anything plays, so that a path that cannot be written stops the run as a usage error instead
// of after a long play.
//
// While a temporary file is open its name is listed where a signal handler can reach it: after
// InstallInterruptCleanup, SIGINT or SIGTERM removes every listed temporary file and ends the
// process with 128 + the signal (130, 143), the old files left in place; a second signal while
// that runs ends the process at once.
void InstallInterruptCleanup();

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Abandon(); }

    // `what` names the output in messages ("trace", "map", ...).
    bool Open(const std::string& path, const char* what, std::string& error);

    FILE* Get() const { return File; }
    explicit operator bool() const { return File != nullptr; }

    // Flushes, closes and puts the file in place; false with the system's reason otherwise.
    bool Commit(std::string& reason);
    // Closes without putting anything in place.
    void Abandon();

    const std::string& GetPath() const { return Path; }
    const char* GetWhat() const { return What; }

private:
    std::string Path, Temporary;
    const char* What = "";
    FILE* File = nullptr;
};
