// The trace: one JSON object per frame, one per line (JSON Lines):
//   {"frame":0,"time_ms":16,"behaviors":{...},"objects":{...},"places":{...},"console":[]}
// Floats are written as the shortest text that reads back as the same float.
// The record is built in a buffer that is kept from frame to frame, so that once it has grown
// to the scene's size, writing a frame allocates nothing.
#pragma once

#include "host/CKDefines.h"

#include <cstdio>
#include <string>
#include <vector>

class CKContext;
class CKObject;
class CKParameter;
class FramePlayer;
class SceneView;
struct ViewEntity;
struct MkVector;
struct Scene;

class TraceWriter {
public:
    // Writes to `file` when it is not null, otherwise appends to `memory`. The objects are the
    // view's, under their keys; `objects`, when not null, narrows them to those ids (in that
    // order).
    TraceWriter(CKContext& context, const Scene& scene, const FramePlayer& player, SceneView& view, FILE* file,
                std::string* memory, const std::vector<CK_ID>* objects);

    // The record of the frame the player has just played.
    void WriteFrame();
    // false once a write to the file failed; the system's reason for the first failure.
    bool IsGood() const { return Good; }
    std::string GetErrorText() const;

private:
    void WriteBehaviors();
    void WriteObjects();
    void WriteObject(const ViewEntity& object);
    void WritePlaces();
    void WriteConsole();

    void Raw(const char* text);
    void Char(char c) { Line.push_back(c); }
    void Key(const char* key);
    void String(const char* text);
    void Number(double value);
    void Float(float value);
    void Integer(long long value);
    void Vector(const MkVector& v);
    void Floats(const float* values, int count);
    void ObjectName(CK_ID id);

    CKContext& Context;
    const Scene& TheScene;
    const FramePlayer& Player;
    SceneView& View;
    FILE* File;
    std::string* Memory;
    const std::vector<CK_ID>* Objects;
    std::string Line;
    bool Good = true;
    int Error = 0; // errno of the first failed write
};
