// The glTF file, recorded while the scene plays and written at the end.
#include "player/outputs/gltf/GltfOutput.h"

#include <cerrno>
#include <cstring>

// Holds the whole run in memory through Export and touches the file's contents only in Finish.
// Open must succeed first, since the later calls use Export without a null check.
bool GltfOutput::Open(PlaySession& session, std::string& error)
{
    if (!File.Open(Path, "glTF file", error))
        return false;
    Export = std::make_unique<GltfExport>(session.Context, session.Player, session.View, session.SceneName);
    return true;
}

void GltfOutput::AfterFrame(PlaySession&)
{
    Export->RecordFrame();
}

bool GltfOutput::Finish(PlaySession&, PlayStats& stats, std::string& failure)
{
    std::string bytes, error;
    // The model is built completely before the first byte is written, so a refused model abandons
    // a file nothing was written to.
    if (!Export->Write(bytes, error)) {
        File.Abandon();
        failure = OutputFailure("glTF file", Path, error);
        return false;
    }
    // Cleared so that a short write which sets no errno reports "write error", not an older
    // failure's text.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), File.Get()) != bytes.size()) {
        // Read before Abandon, whose own calls could change errno.
        std::string reason = errno ? std::strerror(errno) : "write error";
        File.Abandon();
        failure = OutputFailure("glTF file", Path, reason);
        return false;
    }
    std::string reason;
    if (!File.Commit(reason)) {
        failure = OutputFailure("glTF file", Path, reason);
        return false;
    }
    // Rounds up to whole KiB: 1025 bytes give 2. The bracket stays open for the optional note on
    // approximated keys.
    std::string line = "glTF " + Path + " (" + std::to_string((bytes.size() + 1023) / 1024) + " KiB, " +
                       std::to_string(Export->GetNodeCount()) + " nodes";
    if (long long approximated = Export->GetApproximatedKeys())
        line += ", " + std::to_string(approximated) + " keys of sheared world placements approximated";
    stats.Outputs.push_back(line + ")");
    return true;
}
