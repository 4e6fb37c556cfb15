// The summary of a run: the frames played and the time they took, the behaviours' calls and
// results, how many of the scene's objects moved, and the files written.
#pragma once

#include "player/outputs/PlayOutput.h"

#include "math/MkMatrix.h"

#include <string>
#include <vector>

// Counts the named 3D entities the scene starts with and those of them whose world matrix
// changed by the end (an entity deleted while playing counts as neither).
class SummaryOutput : public PlayOutput {
public:
    bool Open(PlaySession& session, std::string& error) override;
    bool Finish(PlaySession& session, PlayStats& stats, std::string& failure) override;

private:
    struct StartPlacement {
        int Index; // in the view
        MkMatrix World;
    };
    std::vector<StartPlacement> Start;
};

// The summary printed at the end of a run.
std::string FormatSummary(const PlayStats& stats);
