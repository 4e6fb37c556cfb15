// Every bound on what a scene file, a model file or the command line can ask of the player, in
// one place. Past any of them the player stops with exit 2 and a message naming the file, the
// JSON path and the limit; docs/scene-format.md ("Limits") lists them for users. They are far
// beyond any hand-made scene, and small enough that a scene can neither exhaust memory nor keep
// the player busy for long before it plays: 1,000,000 entities, the most a scene holds, take
// about 1.3 GB to play and 2.9 GB with the trace, the map and the replay page (whose record
// stops at HtmlReplay::MAX_DATA_BYTES).
#pragma once

#include <cstddef>

// The scene file and its JSON.
constexpr size_t MAX_SCENE_FILE_BYTES = size_t(256) << 20; // 256 MiB
constexpr int MAX_JSON_DEPTH = 64;                           // arrays and objects inside each other
constexpr size_t MAX_JSON_VALUES = 10000000;                 // values of every kind, containers included
constexpr size_t MAX_NAME_BYTES = 1024;                      // a name, a reference, a type or a file name
constexpr size_t MAX_DESCRIPTION_BYTES = 65536;
constexpr size_t MAX_WARNINGS = 100; // told one by one; the rest are counted in one more line

// What a scene builds and plays.
constexpr size_t MAX_OBJECTS = 1000000; // entries of "objects", curve points not counted
constexpr size_t MAX_BEHAVIORS = 1000000;
constexpr size_t MAX_LINKS = 1000000;
constexpr size_t MAX_PORTALS = 1000000;
constexpr long long MAX_FRAMES = 10000000; // "frames" and --frames
constexpr long long MAX_LINK_DELAY = MAX_FRAMES;
constexpr size_t MAX_FRAME_TIMES = 1000000;
constexpr size_t MAX_CURVE_POINTS = 10000;
constexpr float MAX_ANIMATION_FRAMES = 1e6f; // an entity animation's length
constexpr size_t MAX_ANIMATION_KEYS = 100000;
constexpr size_t MAX_INPUT_LAYOUT = 64; // inputs of an "input_layout"

// Meshes, inline or from model files.
constexpr size_t MAX_MESH_VERTICES = 1000000;
constexpr size_t MAX_MESH_TRIANGLES = 2000000; // after a model's node tree is flattened
constexpr size_t MAX_SCENE_VERTICES = 4000000;  // in all the meshes of a scene
constexpr size_t MAX_SCENE_TRIANGLES = 4000000;
constexpr size_t MAX_MODEL_FILE_BYTES = size_t(256) << 20; // 256 MiB, its buffers included
constexpr int MAX_MODEL_NODE_DEPTH = 1000;                   // levels of a model's node tree
constexpr size_t MAX_IMPORTED_NODES = 100000;                // nodes of a file an object imports
// The time one model file's import (reading and post-processing) may take before it is stopped.
// The slowest files within the limits above take 10 s in an optimised build on a busy 2-core
// machine (a 256 MiB glTF whose buffers are base64 text; a 255 MB ASCII PLY of 1,000,000
// vertices and 2,000,000 triangles takes 5 s): six times that leaves room for a slower machine.
constexpr int MAX_MODEL_IMPORT_MS = 60000;

// Pictures: each side of the render context, and its area (what the snapshot allocates).
constexpr int MAX_PICTURE_SIDE = 16384;
constexpr long long MAX_PICTURE_PIXELS = 8192LL * 8192LL;
constexpr long long MAX_TEXTURE_SIZE = 16384; // texels, each side
