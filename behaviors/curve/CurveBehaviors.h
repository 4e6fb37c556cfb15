// The curve behaviours: editing a curve and its control points, following a curve over time,
// and placing an entity at a point of a curve. Each has its declaration, prototype-creation and
// behaviour functions; Curve Follow and Position On Curve have a callback.
#pragma once

#include "behaviors/BehaviorDeclaration.h"
#include "behaviors/BehaviorInputs.h"
#include "host/CKCurve.h"
#include "host/CKCurvePoint.h"

CKObjectDeclaration* DeclareAddControlPoint();
CKERROR CreateAddControlPointPrototype(CKBehaviorPrototype** prototype);
int RunAddControlPoint(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareGetControlPointProperties();
CKERROR CreateGetControlPointPropertiesPrototype(CKBehaviorPrototype** prototype);
int RunGetControlPointProperties(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareGetCurveProperties();
CKERROR CreateGetCurvePropertiesPrototype(CKBehaviorPrototype** prototype);
int RunGetCurveProperties(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareCurveFollow();
CKERROR CreateCurveFollowPrototype(CKBehaviorPrototype** prototype);
int RunCurveFollow(const CKBehaviorContext& behContext);
int RunCurveFollowMs(const CKBehaviorContext& behContext);
int RunCurveFollowFrames(const CKBehaviorContext& behContext);
int CurveFollowCallback(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareRemoveControlPoint();
CKERROR CreateRemoveControlPointPrototype(CKBehaviorPrototype** prototype);
int RunRemoveControlPoint(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareSetControlPointProperties();
CKERROR CreateSetControlPointPropertiesPrototype(CKBehaviorPrototype** prototype);
int RunSetControlPointProperties(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclareSetCurveProperties();
CKERROR CreateSetCurvePropertiesPrototype(CKBehaviorPrototype** prototype);
int RunSetCurveProperties(const CKBehaviorContext& behContext);

CKObjectDeclaration* DeclarePositionOnCurve();
CKERROR CreatePositionOnCurvePrototype(CKBehaviorPrototype** prototype);
int RunPositionOnCurve(const CKBehaviorContext& behContext);
int PositionOnCurveCallback(const CKBehaviorContext& behContext);
