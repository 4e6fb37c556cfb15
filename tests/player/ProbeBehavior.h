// A behaviour for testing the player's frame loop without the module: it counts its calls,
// consumes its active inputs, fires the outputs its "Fire" setting names (a bit per output) and
// returns its "Result" setting. Scenes of probes are built directly in a host context.
#pragma once

#include "host/CKBehavior.h"
#include "host/CKContext.h"
#include "host/CKParameter.h"
#include "player/scene/Scene.h"

#include <memory>
#include <string>
#include <vector>

enum { PROBE_LOCAL_CALLS, PROBE_SETTING_FIRE, PROBE_SETTING_RESULT };

inline int RunProbe(const CKBehaviorContext& behContext)
{
    CKBehavior* beh = behContext.Behavior;
    int calls = 0, fire = 0, result = 0;
    beh->GetLocalParameterValue(PROBE_LOCAL_CALLS, &calls);
    beh->GetLocalParameterValue(PROBE_SETTING_FIRE, &fire);
    beh->GetLocalParameterValue(PROBE_SETTING_RESULT, &result);
    ++calls;
    beh->SetLocalParameterValue(PROBE_LOCAL_CALLS, &calls);
    for (int i = 0; i < beh->GetInputCount(); ++i)
        beh->ActivateInput(i, FALSE);
    for (int o = 0; o < beh->GetOutputCount(); ++o)
        if (fire & (1 << o))
            beh->ActivateOutput(o, TRUE);
    return result;
}

// A context holding probes and the scene that lists them.
class ProbeScene {
public:
    CKContext Context;
    Scene TheScene;

    ProbeScene() : Prototype(std::make_unique<CKBehaviorPrototype>("Probe"))
    {
        Prototype->DeclareInput("In");
        Prototype->DeclareInput("Loop In");
        Prototype->DeclareOutput("Out");
        Prototype->DeclareOutput("Loop Out");
        Prototype->DeclareLocalParameter("Calls", CKPGUID_INT, "0");
        Prototype->DeclareSetting("Fire", CKPGUID_INT, "0");
        Prototype->DeclareSetting("Result", CKPGUID_INT, "0");
        Prototype->SetFunction(RunProbe);
    }

    // fire: bit 0 "Out", bit 1 "Loop Out".
    int Add(const char* name, int fire = 1, int result = 0)
    {
        CKBehavior* beh = Context.CreateBehavior(Prototype.get(), name);
        beh->SetLocalParameterValue(PROBE_SETTING_FIRE, &fire);
        beh->SetLocalParameterValue(PROBE_SETTING_RESULT, &result);
        TheScene.Behaviors.push_back({name, beh, beh->GetID()});
        return static_cast<int>(TheScene.Behaviors.size()) - 1;
    }

    void SetResult(int probe, int result)
    {
        TheScene.Behaviors[probe].Behavior->SetLocalParameterValue(PROBE_SETTING_RESULT, &result);
    }

    int Calls(int probe) const
    {
        int calls = 0;
        TheScene.Behaviors[probe].Behavior->GetLocalParameterValue(PROBE_LOCAL_CALLS, &calls);
        return calls;
    }

    void Link(int from, int output, int to, int input, int delay)
    {
        TheScene.Links.push_back({from, output, to, input, delay});
    }

private:
    std::unique_ptr<CKBehaviorPrototype> Prototype;
};
