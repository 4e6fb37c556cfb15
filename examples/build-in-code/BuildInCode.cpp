// Builds a scene in code through the host and plays it: a tram rides a rail ("Curve Follow", its
// Loop Out linked back to its Loop In so that it steps on every frame) while a camera keeps it in
// sight ("Look At" on every frame). Prints the tram's position and how far the camera's view is
// from it, every 10 frames; exits 1 unless the tram ends on the rail's last point in the camera's
// view.
#include "kinemora/Kinemora.h"

#include "host/CK3dEntity.h"
#include "host/CKBehavior.h"
#include "host/CKCamera.h"
#include "host/CKContext.h"
#include "host/CKCurve.h"
#include "host/CKCurvePoint.h"
#include "host/CKParameter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The input's own value, given in its type's text ("0m 1s 0ms", "0.5", "1,2,3"); false when the
// behaviour has no such input or the text does not read.
bool SetInput(CKBehavior* behavior, const char* name, const char* text)
{
    for (int i = 0; i < behavior->GetInputParameterCount(); ++i) {
        CKParameterIn* input = behavior->GetInputParameter(i);
        if (std::strcmp(input->GetName(), name) == 0) {
            CKParameterLocal* value = input->EnsureOwnSource();
            return value && value->SetStringValue(text);
        }
    }
    return false;
}

// An input of an object type holds the object's id.
bool SetInput(CKBehavior* behavior, const char* name, const CKObject* object)
{
    for (int i = 0; i < behavior->GetInputParameterCount(); ++i) {
        CKParameterIn* input = behavior->GetInputParameter(i);
        if (std::strcmp(input->GetName(), name) == 0) {
            CKParameterLocal* value = input->EnsureOwnSource();
            CK_ID id = object->GetID();
            return value && value->SetValue(&id, sizeof id) == CK_OK;
        }
    }
    return false;
}

// The angle, in degrees, between where the camera looks and where the tram is.
float ViewAngle(const CK3dEntity& camera, const CK3dEntity& tram)
{
    MkVector eye, target, dir, up;
    camera.GetPosition(&eye);
    tram.GetPosition(&target);
    camera.GetOrientation(&dir, &up);
    MkVector to = target - eye;
    float cosine = DotProduct(to, dir) / (to.Magnitude() * dir.Magnitude());
    return std::acos(std::fmin(1.0f, std::fmax(-1.0f, cosine))) * 57.29578f;
}

} // namespace

int main()
{
    std::string error;
    std::unique_ptr<kinemora::Scene> scene = kinemora::Scene::Create(&error);
    if (!scene) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    CKContext& context = scene->Context();

    // The objects: a camera above the scene, a rail of four points, the tram.
    CKCamera* camera = context.CreateObjectOfClass<CKCamera>("Camera");
    camera->SetPosition(MkVector(0, 7, -7.5f));
    CKCurve* rail = context.CreateObjectOfClass<CKCurve>("Rail");
    const MkVector points[] = {{-4, 0, 0}, {-1, 0, 2}, {1, 0, -1}, {4, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        CKCurvePoint* point = context.CreateObjectOfClass<CKCurvePoint>(("Rail." + std::to_string(i)).c_str());
        rail->AddControlPoint(point);
        point->SetPosition(points[i], rail); // in the rail's frame
    }
    CK3dEntity* tram = context.CreateObjectOfClass<CK3dEntity>("Tram");

    // The behaviours, made from the module's declarations and attached to their owners.
    CKBehavior* ride = scene->AddBehavior("Curve Follow", "ride", tram);
    CKBehavior* watch = scene->AddBehavior("Look At", "watch", camera);
    if (!ride || !watch) {
        std::fprintf(stderr, "the module lacks Curve Follow or Look At\n");
        return 1;
    }
    bool set = SetInput(ride, "Curve to cover", rail) && SetInput(ride, "Duration", "0m 1s 0ms") &&
               SetInput(watch, "Referential", tram) && SetInput(watch, "Position", "0,0,0") &&
               SetInput(watch, "Following Speed", "100");
    // Curve Follow plays one step per call and asks to be called again through Loop Out.
    bool linked = scene->Link(ride, "Loop Out", ride, "Loop In") && scene->Start(ride, "In") &&
                  scene->EveryFrame(watch, "In");
    if (!set || !linked) {
        std::fprintf(stderr, "an input, output or link was not found\n");
        return 1;
    }

    // A second at 16 ms a frame, and a few frames more.
    for (int frame = 0; frame < 70; ++frame) {
        scene->Step();
        if (frame % 10 == 9 || frame == 69) {
            MkVector at;
            tram->GetPosition(&at);
            std::printf("frame %2d: tram at (%6.3f, %6.3f, %6.3f), %5.2f degrees from the camera's view\n", frame,
                        at.x, at.y, at.z, ViewAngle(*camera, *tram));
        }
    }
    MkVector end;
    tram->GetPosition(&end);
    bool arrived = (end - points[3]).Magnitude() < 1e-3f;
    bool seen = ViewAngle(*camera, *tram) < 0.5f;
    std::printf("%s\n", arrived && seen ? "the tram reached the rail's end in the camera's view"
                                        : "the tram did not end where it should");
    return arrived && seen ? 0 : 1;
}
