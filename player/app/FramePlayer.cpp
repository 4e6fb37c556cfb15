// The frame loop: activations, behaviour calls, outputs and links, before-render.
#include "player/app/FramePlayer.h"

#include "host/CKBehavior.h"
#include "host/CKContext.h"

#include <algorithm>

namespace {

// Groups items by a key in 0..keys-1, keeping their order within each key: begin gets, per key
// (+1 at the end), the range its items take in grouped, which holds their indices.
template <class Item, class KeyOf>
void GroupByKey(const std::vector<Item>& items, size_t keys, KeyOf keyOf, std::vector<int>& begin,
                std::vector<int>& grouped)
{
    begin.assign(keys + 1, 0);
    for (const Item& item : items)
        ++begin[static_cast<size_t>(keyOf(item)) + 1];
    for (size_t k = 1; k < begin.size(); ++k)
        begin[k] += begin[k - 1];
    grouped.resize(items.size());
    std::vector<int> next(begin.begin(), begin.end() - 1);
    for (size_t i = 0; i < items.size(); ++i)
        grouped[static_cast<size_t>(next[static_cast<size_t>(keyOf(items[i]))]++)] = static_cast<int>(i);
}

} // namespace

FramePlayer::FramePlayer(CKContext& context, const Scene& scene, int frames)
    : Context(context), TheScene(scene), TotalFrames(frames)
{
    size_t count = scene.Behaviors.size();
    Turns.resize(count);
    int outputs = 0;
    for (size_t i = 0; i < count; ++i) {
        Turn& turn = Turns[i];
        turn.Behavior = scene.Behaviors[i].Behavior;
        turn.OutputBase = outputs;
        turn.OutputCount = turn.Behavior->GetOutputCount();
        outputs += turn.OutputCount;
    }

    // Links grouped by output, in the scene's order within each output.
    std::vector<int> begin;
    GroupByKey(scene.Links, static_cast<size_t>(outputs),
               [&](const SceneLink& link) { return Turns[static_cast<size_t>(link.FromBehavior)].OutputBase + link.FromOutput; },
               begin, LinksByOutput);
    Outputs.resize(static_cast<size_t>(outputs));
    for (size_t o = 0; o < Outputs.size(); ++o) {
        Outputs[o].LinkBegin = begin[o];
        Outputs[o].LinkEnd = begin[o + 1];
    }

    // Every-frame inputs grouped by behaviour, in the scene's order within each.
    std::vector<int> grouped;
    GroupByKey(scene.EveryFrame, count, [](const SceneActivation& a) { return a.Behavior; }, begin, grouped);
    EveryFrameInputs.resize(grouped.size());
    for (size_t e = 0; e < grouped.size(); ++e)
        EveryFrameInputs[e] = scene.EveryFrame[static_cast<size_t>(grouped[e])].Input;
    for (size_t i = 0; i < count; ++i) {
        Turns[i].EveryFrameBegin = begin[i];
        Turns[i].EveryFrameEnd = begin[i + 1];
    }

    // A behaviour runs at most twice a frame, so a link fires at most twice a frame and its
    // activations wait at most `delay` frames (none is kept past the last frame). Room for that
    // many is made at once up to a bound; past it the queue grows with what is pending, never
    // with the delays alone. Links of delay 1 (a timed behaviour's "Loop Out" fed back to its
    // "Loop In") wait in a plain list of their own, which holds one frame's at most, so that the
    // commonest link costs no heap order.
    size_t pending = 0, nextFrame = 0;
    for (const SceneLink& link : scene.Links)
        if (link.Delay == 1)
            nextFrame += 2;
        else if (link.Delay > 1)
            pending += 2 * static_cast<size_t>(std::min<long long>(link.Delay, TotalFrames));
    PendingActivations.reserve(std::min(pending, RESERVED_ACTIVATIONS));
    NextFrameActivations.reserve(std::min(nextFrame, RESERVED_ACTIVATIONS));
    CheckAllAlive();
}

void FramePlayer::Prefetch(int behavior) const
{
    // Two steps ahead of the behaviour about to run: the behaviour objects themselves, whose
    // addresses are known, then, once they are in, what their calls will read.
    constexpr int OBJECT_AHEAD = 8, CONTENTS_AHEAD = 4;
    if (Context.GetDeletionEpoch() != AllAliveEpoch)
        return; // a behaviour ahead may be gone
    int count = static_cast<int>(TheScene.Behaviors.size());
    if (behavior + OBJECT_AHEAD < count) {
        const auto* object = reinterpret_cast<const unsigned char*>(Turns[static_cast<size_t>(behavior + OBJECT_AHEAD)].Behavior);
        __builtin_prefetch(object);
        __builtin_prefetch(object + 64);
    }
    if (behavior + CONTENTS_AHEAD < count)
        Turns[static_cast<size_t>(behavior + CONTENTS_AHEAD)].Behavior->PrefetchCall();
}

// Inline: asked for every behaviour every frame, and nearly always answered by one comparison.
inline bool FramePlayer::IsAlive(int behavior) const
{
    return Context.GetDeletionEpoch() == AllAliveEpoch || IsStillThere(behavior);
}

bool FramePlayer::IsStillThere(int behavior) const
{
    const SceneBehavior& slot = TheScene.Behaviors[behavior];
    return Context.GetObject(slot.Id) == slot.Behavior;
}

void FramePlayer::CheckAllAlive()
{
    uint64_t epoch = Context.GetDeletionEpoch();
    if (epoch == AllAliveEpoch)
        return;
    for (const SceneBehavior& slot : TheScene.Behaviors)
        if (Context.GetObject(slot.Id) != slot.Behavior)
            return;
    AllAliveEpoch = epoch;
}

bool FramePlayer::HasFired(int behavior, int output) const
{
    const Turn& turn = Turns[static_cast<size_t>(behavior)];
    return output >= 0 && output < turn.OutputCount && Outputs[static_cast<size_t>(turn.OutputBase + output)].Fired;
}

void FramePlayer::Activate(int behavior, int input)
{
    if (IsAlive(behavior))
        TheScene.Behaviors[behavior].Behavior->ActivateInput(input, TRUE);
}

void FramePlayer::PlayFrame()
{
    const std::vector<float>& times = TheScene.FrameTimes;
    DeltaTime = times[static_cast<size_t>(Frame) % times.size()];
    TimeMs += DeltaTime;

    // (1) Activations due now, from the front of the queue: the soonest due is on top of the
    // heap, so a frame costs what it delivers, whatever waits behind.
    while (!PendingActivations.empty() && PendingActivations.front().Due <= Frame) {
        const Pending p = PendingActivations.front();
        std::pop_heap(PendingActivations.begin(), PendingActivations.end(), LaterDue);
        PendingActivations.pop_back();
        Activate(p.Behavior, p.Input);
    }
    // Those of delay-1 links fired in the last frame (activating is idempotent: the order
    // between the two kinds does not matter).
    for (const Pending& p : NextFrameActivations)
        Activate(p.Behavior, p.Input);
    NextFrameActivations.clear();
    if (Frame == 0)
        for (const SceneActivation& a : TheScene.Start)
            Activate(a.Behavior, a.Input);

    // (2) The main pass in the scene's order, then reruns asked for by delay-0 links. A
    // behaviour's every-frame inputs are activated as its turn comes: nothing before its turn
    // reads or clears another behaviour's inputs, so this is the same as activating them all
    // first, without a second walk over the behaviours.
    int count = static_cast<int>(TheScene.Behaviors.size());
    Pass = 1;
    RerunPending = false;
    for (CurrentIndex = 0; CurrentIndex < count; ++CurrentIndex) {
        Prefetch(CurrentIndex);
        Turn& turn = Turns[static_cast<size_t>(CurrentIndex)];
        bool runNext = turn.State.RunNextFrame;
        turn.State.Runs = 0;
        turn.State.RunNextFrame = false;
        if (!IsAlive(CurrentIndex))
            continue; // deleted by the module
        CKBehavior* behavior = turn.Behavior;
        for (int e = turn.EveryFrameBegin; e < turn.EveryFrameEnd; ++e)
            behavior->ActivateInput(EveryFrameInputs[static_cast<size_t>(e)], TRUE);
        if (runNext || behavior->IsAnyInputActive())
            Run(CurrentIndex);
    }
    while (RerunPending) {
        RerunPending = false;
        ++Pass;
        for (CurrentIndex = 0; CurrentIndex < count; ++CurrentIndex) {
            BehaviorFrame& state = Turns[static_cast<size_t>(CurrentIndex)].State;
            if (!state.Rerun)
                continue;
            state.Rerun = false;
            // Twice is the limit: a behaviour reached again keeps its input active, and runs
            // in the next frame.
            if (state.Runs < 2 && IsAlive(CurrentIndex))
                Run(CurrentIndex);
        }
    }

    // (3) Before render.
    if (TheScene.RenderContext)
        Context.NotifyBeforeRender(TheScene.RenderContext);
    CheckAllAlive();
    ++Frame;
}

void FramePlayer::Run(int behavior)
{
    Turn& turn = Turns[static_cast<size_t>(behavior)];
    BehaviorFrame& state = turn.State;
    Output* outputs = Outputs.data() + turn.OutputBase;
    if (state.Runs == 0)
        for (int o = 0; o < turn.OutputCount; ++o)
            outputs[o].Fired = false;
    ++state.Runs;

    CKBehavior* beh = turn.Behavior;
    int result = beh->Execute(DeltaTime);
    state.Result = result;
    state.RunNextFrame = result == BEHAVIOR_RUN_NEXT_FRAME;
    ++Counters.Calls;
    switch (result) {
    case BEHAVIOR_OK:
        ++Counters.Results[PlayCounters::RESULT_OK];
        break;
    case BEHAVIOR_RUN_NEXT_FRAME:
        ++Counters.Results[PlayCounters::RESULT_RUN_NEXT_FRAME];
        break;
    case BEHAVIOR_GENERIC_ERROR:
        ++Counters.Results[PlayCounters::RESULT_GENERIC_ERROR];
        break;
    case BEHAVIOR_NO_OWNER:
        ++Counters.Results[PlayCounters::RESULT_NO_OWNER];
        break;
    case BEHAVIOR_PARAMETER_ERROR:
        ++Counters.Results[PlayCounters::RESULT_PARAMETER_ERROR];
        break;
    default:
        ++Counters.Results[PlayCounters::RESULT_OTHER];
        break;
    }

    // The outputs it fired are read and cleared here, in declaration order.
    int fired = std::min(turn.OutputCount, beh->GetOutputCount());
    for (int o = 0; o < fired; ++o) {
        if (!beh->IsOutputActive(o))
            continue;
        beh->ActivateOutput(o, FALSE);
        outputs[o].Fired = true;
        if (outputs[o].LinkBegin != outputs[o].LinkEnd)
            FollowLinks(behavior, o);
    }
}

void FramePlayer::FollowLinks(int behavior, int output)
{
    const Output& out = Outputs[static_cast<size_t>(Turns[static_cast<size_t>(behavior)].OutputBase + output)];
    for (int l = out.LinkBegin; l < out.LinkEnd; ++l) {
        const SceneLink& link = TheScene.Links[static_cast<size_t>(LinksByOutput[static_cast<size_t>(l)])];
        if (link.Delay == 0) {
            Activate(link.ToBehavior, link.ToInput);
            // In the main pass a behaviour further down runs in its own turn; one whose turn
            // has passed, or any in a rerun pass, runs again.
            if (Pass > 1 || link.ToBehavior <= CurrentIndex) {
                Turns[static_cast<size_t>(link.ToBehavior)].State.Rerun = true;
                RerunPending = true;
            }
        } else {
            long long due = static_cast<long long>(Frame) + link.Delay;
            if (due >= TotalFrames)
                continue;
            if (link.Delay == 1) {
                NextFrameActivations.push_back({due, link.ToBehavior, link.ToInput});
            } else {
                PendingActivations.push_back({due, link.ToBehavior, link.ToInput});
                std::push_heap(PendingActivations.begin(), PendingActivations.end(), LaterDue);
            }
        }
    }
}
