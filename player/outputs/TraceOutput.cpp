// The trace written while the scene plays, and put in place at the end.
#include "player/outputs/TraceOutput.h"

#include "host/CKContext.h"

#include <cerrno>
#include <cstring>

// Connects a TraceWriter to its target for the length of a run. Open resolves the object names,
// chooses the stream and creates Writer, so it must succeed before AfterFrame or Finish uses it.
// Finish gathers the first error from writing or closing and reports either that or the file
// written.
TraceOutput::TraceOutput(TraceTarget target, std::string path, std::string* memory,
                         const std::vector<std::string>* objects)
    : Target(target), Path(std::move(path)), Memory(memory), ObjectNames(objects)
{
}

bool TraceOutput::Open(PlaySession& session, std::string& error)
{
    // The objects a narrowed trace shows must be named 3D entities of the scene.
    if (ObjectNames) {
        for (const std::string& name : *ObjectNames) {
            CKObject* object = session.Context.GetObjectByName(name.c_str(), CKCID_3DENTITY);
            if (!object) {
                error = "kinemora: --trace-objects: the scene has no 3D entity named \"" + name + "\"";
                return false;
            }
            // Ids are kept, not pointers, because an entity may be deleted while the scene plays.
            Objects.push_back(object->GetID());
        }
    }
    // Comes after the name check, so an unknown name ends the run before any file is opened.
    if (Target == TraceTarget::File && !File.Open(Path, "trace", error))
        return false;
    Out = Target == TraceTarget::File ? File.Get() : Target == TraceTarget::Stdout ? stdout : nullptr;
    // The writer is given the address of the Objects member, which therefore has to outlive it.
    Writer = std::make_unique<TraceWriter>(session.Context, session.TheScene, session.Player, session.View, Out,
                                           Target == TraceTarget::Memory ? Memory : nullptr,
                                           ObjectNames ? &Objects : nullptr);
    return true;
}

void TraceOutput::AfterFrame(PlaySession&)
{
    Writer->WriteFrame();
}

bool TraceOutput::Finish(PlaySession&, PlayStats& stats, std::string& failure)
{
    std::string reason;
    if (!Writer->IsGood())
        reason = Writer->GetErrorText();
    if (File) {
        std::string closing;
        if (!File.Commit(closing) && reason.empty())
            reason = closing;
    } else if (Out && reason.empty() && (std::fflush(Out) != 0 || std::ferror(Out))) {
        // Standard output is buffered, so a failed write may show only at this flush.
        reason = std::strerror(errno);
    }
    if (!reason.empty()) {
        failure = OutputFailure("trace", Target == TraceTarget::File ? Path : "standard output", reason);
        return false;
    }
    if (Target == TraceTarget::File)
        stats.Outputs.push_back("trace " + Path);
    return true;
}
