// The frame loop. One frame:
//   (1) the inputs due this frame are activated: links whose delay ends now, the scene's
//       `every_frame` inputs (each just before its behaviour's turn, which comes to the same)
//       and, on frame 0, its `start` inputs;
//   (2) every behaviour with an active input, or whose last call returned
//       BEHAVIOR_RUN_NEXT_FRAME, runs once in the scene's order. After each call the player
//       reads and clears the outputs it fired and follows their links: a link with delay d
//       activates its input d frames later; with delay 0 at once, and a behaviour reached that
//       way after its turn runs again in the same frame, at most twice in all;
//   (3) the managers' before-render is called with the player's render context, if any.
// Everything a frame needs is allocated when the player is built: frames allocate nothing.
#pragma once

#include "player/scene/Scene.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CKContext;

// What one behaviour did in the frame just played.
struct BehaviorFrame {
    int Runs = 0;   // calls this frame (0: absent from the frame's record)
    int Result = 0; // the last call's result
    bool RunNextFrame = false;
    bool Rerun = false; // reached by a delay-0 link after its turn
};

// Result codes counted over the whole run.
struct PlayCounters {
    enum { RESULT_OK, RESULT_RUN_NEXT_FRAME, RESULT_GENERIC_ERROR, RESULT_NO_OWNER, RESULT_PARAMETER_ERROR,
           RESULT_OTHER, RESULT_KINDS };
    long long Calls = 0;
    long long Results[RESULT_KINDS] = {};
};

class FramePlayer {
public:
    // `frames` is the number of frames that will be played: activations due later are dropped.
    FramePlayer(CKContext& context, const Scene& scene, int frames);

    void PlayFrame();

    int GetFramesPlayed() const { return Frame; }
    // Scene time at the end of the last frame, and that frame's DeltaTime, in ms.
    double GetTimeMs() const { return TimeMs; }
    float GetDeltaTime() const { return DeltaTime; }
    const BehaviorFrame& GetBehaviorFrame(int behavior) const { return Turns[static_cast<size_t>(behavior)].State; }
    // Whether output `output` of the behaviour fired in the last frame.
    bool HasFired(int behavior, int output) const;
    int GetOutputCount(int behavior) const { return Turns[static_cast<size_t>(behavior)].OutputCount; }
    const PlayCounters& GetCounters() const { return Counters; }

private:
    struct Pending {
        long long Due;
        int Behavior;
        int Input;
    };
    // Activations of links of delay 2 and more wait in a heap, the soonest due on top; those of
    // delay 1 in a list for the next frame. Activating inputs is idempotent, so those due in one
    // frame may come out in any order.
    static bool LaterDue(const Pending& a, const Pending& b) { return a.Due > b.Due; }
    static constexpr size_t RESERVED_ACTIVATIONS = 65536;

    void Activate(int behavior, int input);
    // Whether the scene's behaviour is still there (the module may delete behaviours).
    bool IsAlive(int behavior) const;
    bool IsStillThere(int behavior) const;
    // Asks for the memory of the behaviours a few turns after `behavior`.
    void Prefetch(int behavior) const;
    // Sets AllAliveEpoch when every behaviour is there.
    void CheckAllAlive();
    void Run(int behavior);
    void FollowLinks(int behavior, int output);

    CKContext& Context;
    const Scene& TheScene;
    long long TotalFrames;
    int Frame = 0;
    double TimeMs = 0.0;
    float DeltaTime = 0.0f;

    // What the main pass reads and writes for one behaviour, side by side, so that the pass walks
    // one array (and the outputs') rather than one per field.
    struct Turn {
        CKBehavior* Behavior = nullptr;
        int EveryFrameBegin = 0; // its every-frame inputs: a range in EveryFrameInputs
        int EveryFrameEnd = 0;
        int OutputBase = 0; // its first output in Outputs
        int OutputCount = 0;
        BehaviorFrame State;
    };
    struct Output {
        int LinkBegin = 0; // its links: a range in LinksByOutput
        int LinkEnd = 0;
        bool Fired = false; // in this frame
    };
    std::vector<Turn> Turns; // in the scene's order
    std::vector<Output> Outputs;
    std::vector<int> LinksByOutput; // link indices grouped by their output
    // The scene's `every_frame` inputs grouped by behaviour, as input numbers: a behaviour's are
    // activated just before its turn in the main pass, so that the pass walks the behaviours once.
    std::vector<int> EveryFrameInputs;
    std::vector<Pending> PendingActivations; // links of delay 2 and more
    // Links of delay 1, fired in the frame being played and due at the start of the next: a
    // plain list, in the order fired, which the next frame empties.
    std::vector<Pending> NextFrameActivations;
    // The context's deletion count when every behaviour was last found there: until it moves,
    // no behaviour is looked up.
    uint64_t AllAliveEpoch = UINT64_MAX;

    int Pass = 0;         // 1 for the frame's main pass, 2 and more for reruns
    int CurrentIndex = 0; // behaviour running now
    bool RerunPending = false;
    PlayCounters Counters;
};
