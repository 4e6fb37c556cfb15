// Loading model files (OBJ, glTF 2.0 and the other formats the importer reads) into a host mesh.
//
// Model files are right-handed: +x right, +y up, +z toward the viewer, faces counter-clockwise
// seen from their front, texture v growing up the image. The host is left-handed with faces
// clockwise seen from their front and v growing down the image. The conversion mirrors the
// depth axis and keeps everything else:
//     position (x, y, z)   -> (x, y, -z)
//     face (i0, i1, i2)    -> (i0, i2, i1)   (the mirror reverses winding: the front stays front)
//     texture (u, v)       -> (u, 1 - v)
// so a model that faces its viewer along +z in the file faces a host camera looking along +z
// from in front of it (its front normal points along -z), and its texture stays upright.
// The whole node hierarchy is flattened into one mesh in the file's root frame; points and
// lines are dropped; only the first texture-coordinate channel is kept.
#pragma once

#include "player/scene/Limits.h"

#include <functional>
#include <string>

class CKMesh;

//
// A model file is outside input: before the importer reads it, the file's size and what it
// promises (a glTF's node tree and buffer sizes, a GLB's chunks, a PLY's element counts and the
// header of any file that begins like a PLY) are checked against the file itself and against
// the limits of player/scene/Limits.h; the importer then reads it only with a reader of its
// extension; the node tree it gave is checked again (depth, and the vertices and triangles it
// expands to) before it is flattened. The import runs on a thread of its own with a large
// stack, since the importer follows node trees recursively.
//
// The importer cannot be stopped from outside once it reads, so by default that thread runs in
// a child process: the player waits for the child's arrays with a deadline, kills the child
// past it, and reports a child that crashed or was killed as an error like any other.

// How one model file is imported.
struct MeshFileOptions {
    // Past this the child is killed and the load fails; the player uses the limit, tests a
    // smaller budget to reach the timeout quickly.
    int ImportBudgetMs = MAX_MODEL_IMPORT_MS;
    // Imports in this process, with no budget: for the model fuzz target, whose coverage
    // counters would not see a child's work (libFuzzer keeps a time-out of its own).
    bool InProcess = false;
};

// Replaces the geometry of `mesh` by the triangles of the file at `path`. On failure returns
// false, fills `error` with a message naming the file and what is wrong with it (missing,
// unreadable, no triangles, non-finite coordinates, too large, too slow to import, the import
// crashed) and leaves the mesh as it was.
bool LoadMeshFile(const std::string& path, CKMesh* mesh, std::string* error, const MeshFileOptions& options = {});

// Runs `work` in a child process and takes the bytes it returns, waiting at most `budgetMs` and
// at most `maxBytes`: the model files' import (here) and the node trees of imported scenes
// (SceneImport) read outside input so, where a reader that hangs is stopped and one that
// crashes is only an error. False only when no child could be started. Otherwise `what` is
// empty with the child's `bytes`, or says why there are none (past the budget, too many bytes,
// killed, crashed, failed).
bool RunInChildProcess(const std::function<std::string()>& work, int budgetMs, size_t maxBytes, std::string& bytes,
                       std::string& what);
