// The summary: objects counted over the run, and the text printed at its end.
#include "player/outputs/Summary.h"

#include "host/CK3dEntity.h"
#include "player/outputs/TerminalText.h"
#include "player/view/SceneView.h"

#include <cstdio>

// Measures what a run changed and words the closing report. Open refreshes the shared view and
// keeps the world matrix of each entity present at the start, with its view index. Finish looks
// the same indexes up again and adds to the object counts in PlayStats, which FormatSummary later
// turns into text, so an index has to mean the same entity for the whole run.
bool SummaryOutput::Open(PlaySession& session, std::string&)
{
    session.View.Refresh();
    for (int i = 0; i < session.View.GetCount(); ++i)
        if (const CK3dEntity* entity = session.View.Get(i).Entity)
            Start.push_back({i, entity->GetWorldMatrix()});
    return true;
}

bool SummaryOutput::Finish(PlaySession& session, PlayStats& stats, std::string&)
{
    session.View.Refresh();
    for (const StartPlacement& placement : Start) {
        const CK3dEntity* entity = session.View.Get(placement.Index).Entity;
        if (!entity)
            continue;
        ++stats.Objects;
        // Only the two ends of the run are compared: an entity that moved and came back to exactly
        // its first matrix is not counted.
        if (entity->GetWorldMatrix() != placement.World)
            ++stats.ObjectsMoved;
    }
    return true;
}

std::string FormatSummary(const PlayStats& stats)
{
    char line[512];
    std::string text;
    // 0.5 s over 250 frames gives 2000.0 us; a run of no frames gives 0 instead of dividing by
    // zero.
    double perFrameUs = stats.Frames > 0 ? stats.WallSeconds * 1e6 / stats.Frames : 0.0;
    std::snprintf(line, sizeof line, ": %d frame%s played (%.3f s of scene time) in %.3f ms, %.1f us per frame\n",
                  stats.Frames, stats.Frames == 1 ? "" : "s", stats.SceneTimeMs / 1000.0, stats.WallSeconds * 1000.0,
                  perFrameUs);
    // The name is joined outside the fixed buffer, so a long one is not cut off.
    text += EscapeForTerminal(stats.SceneName) + line;
    if (!stats.Description.empty())
        text += "  " + EscapeForTerminal(stats.Description) + "\n";

    // Indexed by the same kind as PlayCounters::Results, so the order of the two must match.
    static const char* const RESULT_NAMES[PlayCounters::RESULT_KINDS] = {
        "OK (0)", "run next frame (1)", "generic error (40960)", "no owner (40964)", "parameter error (40968)",
        "other codes"};
    std::string results;
    for (int kind = 0; kind < PlayCounters::RESULT_KINDS; ++kind) {
        if (stats.Counters.Results[kind] == 0)
            continue;
        std::snprintf(line, sizeof line, "%s%lld %s", results.empty() ? "" : ", ", stats.Counters.Results[kind],
                      RESULT_NAMES[kind]);
        results += line;
    }
    std::snprintf(line, sizeof line, "behaviours: %lld call%s%s%s\n", stats.Counters.Calls,
                  stats.Counters.Calls == 1 ? "" : "s", results.empty() ? "" : ": ", results.c_str());
    text += line;
    std::snprintf(line, sizeof line, "objects: %d of %d moved\n", stats.ObjectsMoved, stats.Objects);
    text += line;
    for (const std::string& output : stats.Outputs)
        text += "wrote " + EscapeForTerminal(output) + "\n";
    return text;
}
