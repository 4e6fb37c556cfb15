// CKBehaviorHandles: making a behaviour's parameters from its prototype, and the handles that
// wait until first asked for.
#include "host/internal/CKBehaviorHandles.h"

#include "host/CKBehaviorPrototype.h"
#include "host/CKContext.h"
#include "host/CKParameter.h"
#include "host/internal/CKContextInternals.h"
#include "host/internal/CKValueBlock.h"

#include <memory>

namespace {

// Handles can wait when no value needs its parameter object: plain bytes and object ids only
// (owned values are released, and structures' members are objects, through their parameter).
bool CanWait(const std::vector<CKBehaviorShape::Parameter>& parameters)
{
    for (const CKBehaviorShape::Parameter& parameter : parameters)
        if (!parameter.Type ||
            (parameter.Type->Kind != CKPARAMETERKIND_PLAIN && parameter.Type->Kind != CKPARAMETERKIND_OBJECT))
            return false;
    return true;
}

} // namespace

CKParameterIn* CKBehaviorHandles::Input(const CKBehavior& beh, const InputSlot& slot)
{
    return slot.Handle ? static_cast<CKParameterIn*>(beh.GetCKContext()->GetObject(slot.Handle)) : nullptr;
}

CKParameter* CKBehaviorHandles::Value(const CKBehavior& beh, const ValueSlot& slot)
{
    return slot.Handle ? static_cast<CKParameter*>(beh.GetCKContext()->GetObject(slot.Handle)) : nullptr;
}

const CKBehaviorShape* CKBehaviorHandles::ShapeOf(CKContext* context, const CKBehaviorPrototype* prototype)
{
    CKParameterManager* manager = context->GetParameterManager();
    auto describe = [&](const std::vector<CKParameterDeclaration>& declarations) {
        std::vector<CKBehaviorShape::Parameter> parameters;
        for (const CKParameterDeclaration& declaration : declarations)
            parameters.push_back({declaration.Name, manager->GetParameterTypeDescription(declaration.Type),
                                  declaration.HasDefault, declaration.IsSetting});
        return parameters;
    };
    auto shape = std::make_unique<CKBehaviorShape>();
    shape->Prototype = prototype;
    shape->PrototypeName = prototype->GetName();
    shape->PrototypeFlags = prototype->GetFlags();
    shape->InputNames = prototype->GetInputs();
    shape->OutputNames = prototype->GetOutputs();
    shape->InputParameters = describe(prototype->GetInputParameters());
    shape->LocalParameters = describe(prototype->GetLocalParameters());
    // A prototype may be declared further after behaviours were made from it: its shape is
    // taken again when it no longer matches.
    std::vector<std::unique_ptr<CKBehaviorShape>>& shapes = CKContextInternals::BehaviorShapes(*context);
    for (const std::unique_ptr<CKBehaviorShape>& known : shapes)
        if (known->Prototype == prototype && known->PrototypeName == shape->PrototypeName &&
            known->PrototypeFlags == shape->PrototypeFlags &&
            known->InputNames == shape->InputNames && known->OutputNames == shape->OutputNames &&
            known->InputParameters == shape->InputParameters && known->LocalParameters == shape->LocalParameters)
            return known.get();
    shapes.push_back(std::move(shape));
    return shapes.back().get();
}

void CKBehaviorHandles::MakeFromPrototype(CKBehavior& beh, CKBehaviorPrototype* prototype)
{
    CKContext* context = beh.GetCKContext();
    CKIdTable& ids = CKContextInternals::Ids(*context);
    beh.Shape = ShapeOf(context, prototype);
    const CKBehaviorShape* shape = beh.Shape;
    beh.InputCount = static_cast<int>(shape->InputNames.size());
    beh.OutputCount = static_cast<int>(shape->OutputNames.size());
    bool waiting = CanWait(shape->InputParameters) && CanWait(shape->LocalParameters);

    // The parameters are made first and their values placed in the block once, at the end.
    // Handles that wait take their ids now, in the order they would have been made in: each
    // input and its own source, the outputs, the locals.
    beh.Building = true;
    std::vector<InputSlot> inputs;
    std::vector<ValueSlot> locals, outputs;
    if (waiting) {
        beh.InputHandleIds = ids.Reserve(2 * static_cast<int>(shape->InputParameters.size()));
        for (const CKBehaviorShape::Parameter& parameter : shape->InputParameters) {
            InputSlot slot;
            slot.ReadType = parameter.Type;
            inputs.push_back(slot);
        }
    } else {
        // Every input gets an own source holding its default value (or the type's initial
        // value); a host script or a scene may later give it another source or none.
        for (const CKParameterDeclaration& declaration : prototype->GetInputParameters()) {
            CKParameterIn* input = context->CreateCKParameterIn(declaration.Name.c_str(), declaration.Type);
            input->Owner = beh.GetID();
            InputSlot slot;
            slot.Handle = input->GetID();
            slot.ReadType = input->GetTypeDesc();
            inputs.push_back(slot);
            if (CKParameterLocal* source = input->EnsureOwnSource(); source && declaration.HasDefault)
                source->SetStringValue(declaration.DefaultText.c_str());
        }
    }
    for (const CKParameterDeclaration& declaration : prototype->GetOutputParameters()) {
        CKParameterOut* output = context->CreateCKParameterOut(declaration.Name.c_str(), declaration.Type);
        output->SetOwner(&beh);
        if (declaration.HasDefault)
            output->SetStringValue(declaration.DefaultText.c_str());
        output->WriteCount = 0; // the default is not a write by the behaviour
        outputs.push_back({output->GetID(), 0, 0, 0});
    }
    if (waiting) {
        beh.LocalHandleIds = ids.Reserve(static_cast<int>(shape->LocalParameters.size()));
        locals.resize(shape->LocalParameters.size());
        beh.UnmadeHandles = static_cast<int>(2 * shape->InputParameters.size() + shape->LocalParameters.size());
    } else {
        for (const CKParameterDeclaration& declaration : prototype->GetLocalParameters()) {
            CKParameterLocal* local = context->CreateCKParameterLocal(declaration.Name.c_str(), declaration.Type);
            local->SetOwner(&beh);
            local->SetAsSetting(declaration.IsSetting);
            if (declaration.HasDefault)
                local->SetStringValue(declaration.DefaultText.c_str());
            locals.push_back({local->GetID(), 0, 0, 0});
        }
    }
    beh.Building = false;
    // LayOut reads the locals and outputs from their slots: give it those to start from.
    beh.LocalParameterCount = static_cast<int>(locals.size());
    beh.OutputParameterCount = static_cast<int>(outputs.size());
    beh.LocalSlots = locals.data();
    beh.OutputSlots = outputs.data();
    CKValueBlock::LayOut(beh, inputs, static_cast<int>(inputs.size()));

    // The values of the handles that wait start as their parameters would have: the type's
    // initial value, then the declared default (a local counts that as a write, as its handle
    // would have).
    if (waiting) {
        const std::vector<CKParameterDeclaration>& inputDeclarations = prototype->GetInputParameters();
        for (int i = 0; i < beh.InputParameterCount; ++i) {
            const InputSlot& slot = beh.InputSlots[i];
            unsigned char* value = beh.At(slot.OwnValue);
            CKInitialiseValue(context, slot.ReadType, value, slot.ReadType->Size);
            if (inputDeclarations[static_cast<size_t>(i)].HasDefault)
                CKParseValue(context, slot.ReadType, value, inputDeclarations[static_cast<size_t>(i)].DefaultText.c_str());
        }
        const std::vector<CKParameterDeclaration>& localDeclarations = prototype->GetLocalParameters();
        for (int i = 0; i < beh.LocalParameterCount; ++i) {
            const CKParameterTypeDesc* type = shape->LocalParameters[static_cast<size_t>(i)].Type;
            CKInitialiseValue(context, type, beh.At(beh.LocalSlots[i].Value), type->Size);
            if (localDeclarations[static_cast<size_t>(i)].HasDefault &&
                CKParseValue(context, type, beh.At(beh.LocalSlots[i].Value),
                             localDeclarations[static_cast<size_t>(i)].DefaultText.c_str()))
                beh.LocalSlots[i].Writes = 1;
        }
    }

    beh.Function = prototype->GetFunction();
    beh.Callback = prototype->GetBehaviorCallbackFct();
    beh.CallbackMask = prototype->GetBehaviorCallbackMask();
    beh.CallbackArgument = prototype->GetBehaviorCallbackArg();
    beh.BehaviorFlags = prototype->GetBehaviorFlags();
}

CKParameterIn* CKBehaviorHandles::MakeInput(const CKBehavior& beh, int i)
{
    CKContext* context = beh.GetCKContext();
    InputSlot& slot = beh.InputSlots[i];
    const CKBehaviorShape::Parameter& declared = beh.Shape->InputParameters[static_cast<size_t>(i)];
    CK_ID id = beh.InputHandleIds + 2 * static_cast<CK_ID>(i);
    CKParameterIn* input = CKContextInternals::CreateParameterInAt(*context, id, declared.Name.c_str(), declared.Type->Guid);
    CKParameterLocal* source =
        CKContextInternals::CreateParameterLocalAt(*context, id + 1, declared.Name.c_str(), declared.Type->Guid);
    auto* self = const_cast<CKBehavior*>(&beh);
    input->Owner = beh.GetID();
    source->SetOwner(input);
    source->AdoptBlockValue(self, beh.At(slot.OwnValue), static_cast<int>(CKValueBlock::RoomOfType(declared.Type)));
    source->WriteCount = declared.HasDefault ? 1 : 0;
    // The input reads its own source, as it did: what is cached of the sources still holds.
    input->OwnSource = source;
    input->DirectSource = source->GetID();
    slot.Handle = input->GetID();
    beh.UnmadeHandles -= 2;
    return input;
}

CKParameterLocal* CKBehaviorHandles::MakeLocal(const CKBehavior& beh, int i)
{
    ValueSlot& slot = beh.LocalSlots[i];
    const CKBehaviorShape::Parameter& declared = beh.Shape->LocalParameters[static_cast<size_t>(i)];
    CKParameterLocal* local = CKContextInternals::CreateParameterLocalAt(
        *beh.GetCKContext(), beh.LocalHandleIds + static_cast<CK_ID>(i), declared.Name.c_str(), declared.Type->Guid);
    auto* self = const_cast<CKBehavior*>(&beh);
    local->SetOwner(self);
    local->SetAsSetting(declared.IsSetting);
    local->AdoptBlockValue(self, beh.At(slot.Value), static_cast<int>(CKValueBlock::RoomOfType(declared.Type)));
    local->WriteCount = slot.Writes;
    slot.Handle = local->GetID();
    --beh.UnmadeHandles;
    return local;
}

void CKBehaviorHandles::MakeAll(const CKBehavior& beh)
{
    if (beh.UnmadeHandles == 0 || beh.IsToBeDeleted())
        return;
    for (int i = 0; i < beh.InputParameterCount; ++i)
        if (IsUnmadeInput(beh, i))
            MakeInput(beh, i);
    for (int i = 0; i < beh.LocalParameterCount; ++i)
        if (IsUnmadeLocal(beh, i))
            MakeLocal(beh, i);
}

void CKBehaviorHandles::GiveBackUnmade(CKBehavior& beh)
{
    CKIdTable& ids = CKContextInternals::Ids(*beh.GetCKContext());
    // The values they would have held go with the block.
    for (int i = 0; i < beh.InputParameterCount; ++i)
        if (IsUnmadeInput(beh, i)) {
            ids.GiveBack();
            ids.GiveBack();
            beh.InputSlots[i].OwnValue = 0;
        }
    for (int i = 0; i < beh.LocalParameterCount; ++i)
        if (IsUnmadeLocal(beh, i)) {
            ids.GiveBack();
            beh.LocalSlots[i] = ValueSlot();
        }
    beh.UnmadeHandles = 0;
}
