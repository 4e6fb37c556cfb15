// Malformed scenes: each is refused with exit code 2 and a message naming the file, the JSON
// path and what is wrong, and nothing is played.
#include "tests/support/Scenario.h"

#include <filesystem>

namespace {

// Runs faulty scene texts through Scenario and checks the exit code, the error text and the frame
// count that come back. Two constant tables hold most of the scenes; a test loops over each table,
// runs every entry under the name bad.json, and passes the reported message and the wanted one to
// Matches. Matches compares whole messages, or just the start where the wanted one ends in three
// dots. Two more tests build their own scenes: one plays a link whose behaviour name holds a dot
// and must succeed, the other points a mesh at model files that give no mesh.
struct ErrorCase {
    // Shown through SCOPED_TRACE when a check fails, and compared with nothing. The checks sit on
    // the same source lines for every entry, so this text is what tells one failing entry from
    // another; keep it distinct within the table.
    const char* name;
    const char* scene;
    // Starts with "bad.json: ", the name the test gives to the scene, so a change to that name in
    // the test breaks every entry. Dots elsewhere than at the very end are plain text: the message
    // for the mesh "sphere" holds {"file": ...} but ends in a bracket, so it is compared whole.
    const char* message; // the whole message, or its start when it ends with "..."
};

const ErrorCase ERROR_CASES[] = {
    // The file itself.
    {"syntax error gives line and column", "{\n  \"kinemora_scene\": 1,\n  \"frames\" 3\n}",
     "bad.json: line 3, column 12: syntax error while parsing object separator..."},
    {"empty file", "", "bad.json: line 1, column 1: syntax error while parsing value..."},
    {"number beyond a double", R"({"kinemora_scene": 1, "frame_ms": 1e999})",
     "bad.json: number overflow parsing '1e999'"},
    {"top is not an object", "[1, 2]", "bad.json: expected a JSON object at the top, got an array"},
    {"key given twice", R"({"kinemora_scene": 1, "objects": [{"name": "A"}, {"name": "B", "name": "C"}]})",
     "bad.json: objects[1]: the key \"name\" is given twice"},
    {"no version", R"({"frames": 1})",
     "bad.json: kinemora_scene: missing: a scene starts with \"kinemora_scene\": 1"},
    {"unknown version", R"({"kinemora_scene": 2})",
     "bad.json: kinemora_scene: version 2 is not known to this player (it reads version 1)"},
    {"unknown top field", R"({"kinemora_scene": 1, "frame": 3})",
     "bad.json: unknown field \"frame\" (did you mean \"frames\"?) (the fields of a scene are: kinemora_scene, description, frames, ..."},

    // Frames.
    {"negative frames", R"({"kinemora_scene": 1, "frames": -1})",
     "bad.json: frames: -1 is out of range (0 to 10000000)"},
    {"fractional frames", R"({"kinemora_scene": 1, "frames": 2.5})",
     "bad.json: frames: expected a whole number, got 2.5"},
    {"frame time as text", R"({"kinemora_scene": 1, "frame_ms": "16"})",
     "bad.json: frame_ms: expected a number, got a string"},
    {"negative frame time", R"({"kinemora_scene": 1, "frame_times_ms": [16, -1]})",
     "bad.json: frame_times_ms[1]: -1 is out of range (0 or more)"},
    {"both frame clocks", R"({"kinemora_scene": 1, "frame_ms": 16, "frame_times_ms": [16]})",
     "bad.json: frame_times_ms: give either frame_ms or frame_times_ms, not both"},
    {"playing as text", R"({"kinemora_scene": 1, "playing": "yes"})",
     "bad.json: playing: expected true or false, got a string"},

    // Objects.
    {"objects not a list", R"({"kinemora_scene": 1, "objects": {"name": "A"}})",
     "bad.json: objects: expected an array, got an object"},
    {"object without name", R"({"kinemora_scene": 1, "objects": [{"position": [0, 0, 0]}]})",
     "bad.json: objects[0]: missing \"name\""},
    {"empty name", R"({"kinemora_scene": 1, "objects": [{"name": ""}]})",
     "bad.json: objects[0].name: expected a name, got an empty string"},
    {"duplicate object names", R"({"kinemora_scene": 1, "objects": [{"name": "A"}, {"name": "A"}]})",
     "bad.json: objects[1].name: \"A\" is already the name of objects[0]"},
    {"unknown class", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "Lamp"}]})",
     "bad.json: objects[0].class: unknown class \"Lamp\" (classes: \"3dEntity\", \"3dObject\", ..."},
    {"curve steps out of range", R"({"kinemora_scene": 1, "objects": [{"name": "C", "class": "Curve", "steps": 0}]})",
     "bad.json: objects[0].steps: 0 is out of range (1 to 1000)"},
    {"unknown curve point field",
     R"({"kinemora_scene": 1, "objects": [{"name": "C", "class": "Curve", "points": [{"pos": [0, 0, 0]}]}]})",
     "bad.json: objects[0].points[0]: unknown field \"pos\" (the fields of a curve point are: name, position, ..."},
    {"curve point name taken",
     R"({"kinemora_scene": 1, "objects": [{"name": "C.0"}, {"name": "C", "class": "Curve", "points": [{}]}]})",
     "bad.json: objects[1].points[0].name: \"C.0\" is already the name of objects[0]"},
    {"curve points not a list", R"({"kinemora_scene": 1, "objects": [{"name": "C", "class": "Curve", "points": {}}]})",
     "bad.json: objects[0].points: expected an array, got an object"},
    {"unknown object field", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "FlatEntity", "sise": [1, 1]}]})",
     "bad.json: objects[0]: unknown field \"sise\" (did you mean \"size\"?) (the fields of a FlatEntity are: name, class, parent, ..."},
    {"field of another class", R"({"kinemora_scene": 1, "objects": [{"name": "G", "class": "Group", "position": [0, 0, 0]}]})",
     "bad.json: objects[0]: unknown field \"position\" (the fields of a Group are: name, class, members, active, "
     "attributes)"},
    {"short position", R"({"kinemora_scene": 1, "objects": [{"name": "A"}, {"name": "B"}, {"name": "C"},
                            {"name": "D", "position": [1, 2]}]})",
     "bad.json: objects[3].position: expected 3 numbers, got 2"},
    {"position item not a number", R"({"kinemora_scene": 1, "objects": [{"name": "A", "position": [1, "2", 3]}]})",
     "bad.json: objects[0].position[1]: expected a number, got a string"},
    {"position beyond a float", R"({"kinemora_scene": 1, "objects": [{"name": "A", "position": [1e39, 0, 0]}]})",
     "bad.json: objects[0].position[0]: 1e+39 is out of range for a float"},
    {"dir without up", R"({"kinemora_scene": 1, "objects": [{"name": "A", "dir": [0, 0, 1]}]})",
     "bad.json: objects[0].up: missing: \"dir\" needs \"up\" too"},
    {"up parallel to dir", R"({"kinemora_scene": 1, "objects": [{"name": "A", "dir": [0, 0, 1], "up": [0, 0, -2]}]})",
     "bad.json: objects[0].up: \"up\" must not be parallel to \"dir\""},
    {"two orientations", R"({"kinemora_scene": 1, "objects": [{"name": "A", "euler": [0, 0, 0], "quaternion": [0, 0, 0, 1]}]})",
     "bad.json: objects[0]: give one orientation: \"dir\" and \"up\", \"euler\" or \"quaternion\""},
    {"zero quaternion", R"({"kinemora_scene": 1, "objects": [{"name": "A", "quaternion": [0, 0, 0, 0]}]})",
     "bad.json: objects[0].quaternion: a rotation quaternion must not be zero"},
    {"visible as number", R"({"kinemora_scene": 1, "objects": [{"name": "A", "visible": 1}]})",
     "bad.json: objects[0].visible: expected true or false, got a number"},
    {"unknown parent", R"({"kinemora_scene": 1, "objects": [{"name": "A", "parent": "Nobody"}]})",
     "bad.json: objects[0].parent: no object named \"Nobody\""},
    {"parent cycle", R"({"kinemora_scene": 1, "objects": [{"name": "A", "parent": "C"}, {"name": "B", "parent": "A"},
                         {"name": "C", "parent": "B"}]})",
     "bad.json: objects[0].parent: parent cycle: A -> C -> B -> A"},
    {"own parent", R"({"kinemora_scene": 1, "objects": [{"name": "A", "parent": "A"}]})",
     "bad.json: objects[0].parent: parent cycle: A -> A"},
    {"group as parent", R"({"kinemora_scene": 1, "objects": [{"name": "G", "class": "Group"}, {"name": "A", "parent": "G"}]})",
     "bad.json: objects[1].parent: \"G\" is a Group, not a 3D entity"},
    {"mesh on an entity that takes none", R"({"kinemora_scene": 1, "objects": [{"name": "A", "mesh": "box"}]})",
     "bad.json: objects[0]: unknown field \"mesh\" (the fields of a 3dEntity are: name, class, parent, ..."},
    {"unknown built-in mesh", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject", "mesh": "sphere"}]})",
     "bad.json: objects[0].mesh: unknown mesh \"sphere\" (built-in meshes: \"box\", \"quad\"; or an inline mesh, or "
     "{\"file\": ...})"},
    {"mesh as a number", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject", "mesh": 3}]})",
     "bad.json: objects[0].mesh: expected \"box\", \"quad\", an inline mesh or {\"file\": ...}, got a number"},
    {"inline mesh without faces", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                                      "mesh": {"positions": [[0, 0, 0]]}}]})",
     "bad.json: objects[0].mesh: missing \"faces\""},
    {"inline mesh field unknown", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                                      "mesh": {"positions": [[0, 0, 0]], "faces": [[0, 0, 0]], "normals": []}}]})",
     "bad.json: objects[0].mesh: unknown field \"normals\" (the fields of an inline mesh are: positions, faces, uvs, "
     "material)"},
    {"inline mesh of no positions", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                                        "mesh": {"positions": [], "faces": [[0, 0, 0]]}}]})",
     "bad.json: objects[0].mesh.positions: a mesh needs at least one position"},
    {"inline mesh of no faces", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                                    "mesh": {"positions": [[0, 0, 0]], "faces": []}}]})",
     "bad.json: objects[0].mesh.faces: a mesh needs at least one face"},
    {"position of two numbers", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                                    "mesh": {"positions": [[0, 0, 0], [1, 0]], "faces": [[0, 1, 1]]}}]})",
     "bad.json: objects[0].mesh.positions[1]: expected 3 numbers, got 2"},
    {"position beyond a float", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                                    "mesh": {"positions": [[0, 0, 0], [0, 1e39, 0]], "faces": [[0, 1, 1]]}}]})",
     "bad.json: objects[0].mesh.positions[1][1]: 1e+39 is out of range for a float"},
    {"face of two corners", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                                "mesh": {"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "faces": [[0, 1]]}}]})",
     "bad.json: objects[0].mesh.faces[0]: expected 3 vertex indices, got 2"},
    {"face as a number", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                             "mesh": {"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "faces": [7]}}]})",
     "bad.json: objects[0].mesh.faces[0]: expected 3 vertex indices, got a number"},
    {"face index past the last position", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                                              "mesh": {"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
                                                       "faces": [[0, 1, 2], [0, 2, 3]]}}]})",
     "bad.json: objects[0].mesh.faces[1][2]: 3 names no position (the mesh has 3, indexed from 0)"},
    {"negative face index", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                                "mesh": {"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "faces": [[0, -1, 2]]}}]})",
     "bad.json: objects[0].mesh.faces[0][1]: -1 names no position (the mesh has 3, indexed from 0)"},
    {"fractional face index", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                                  "mesh": {"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "faces": [[0, 1.5, 2]]}}]})",
     "bad.json: objects[0].mesh.faces[0][1]: expected a whole number, got 1.5"},
    {"face index as text", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                               "mesh": {"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "faces": [[0, "1", 2]]}}]})",
     "bad.json: objects[0].mesh.faces[0][1]: expected a whole number, got a string"},
    {"fewer uvs than positions", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                                     "mesh": {"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "faces": [[0, 1, 2]],
                                              "uvs": [[0, 0], [1, 0]]}}]})",
     "bad.json: objects[0].mesh.uvs: expected one [u, v] per position (3), got 2"},
    {"uv of three numbers", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                                "mesh": {"positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "faces": [[0, 1, 2]],
                                         "uvs": [[0, 0], [1, 0, 0], [0, 1]]}}]})",
     "bad.json: objects[0].mesh.uvs[1]: expected 2 numbers, got 3"},
    {"material not an object", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                                   "mesh": {"positions": [[0, 0, 0]], "faces": [[0, 0, 0]], "material": "red"}}]})",
     "bad.json: objects[0].mesh.material: expected an object, got a string"},
    {"texture without height", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                                   "mesh": {"positions": [[0, 0, 0]], "faces": [[0, 0, 0]],
                                            "material": {"texture": {"width": 64}}}}]})",
     "bad.json: objects[0].mesh.material.texture: missing \"height\""},
    {"texture too high", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                             "mesh": {"positions": [[0, 0, 0]], "faces": [[0, 0, 0]],
                                      "material": {"texture": {"width": 64, "height": 16385}}}}]})",
     "bad.json: objects[0].mesh.material.texture.height: 16385 is out of range (1 to 16384)"},
    {"fractional texture size", R"({"kinemora_scene": 1, "objects": [{"name": "F", "class": "FlatEntity",
                                    "material": {"texture": {"width": 64.5, "height": 64}}}]})",
     "bad.json: objects[0].material.texture.width: expected a whole number, got 64.5"},
    {"missing model file", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                               "mesh": {"file": "no-such-model.obj"}}]})",
     "bad.json: objects[0].mesh.file: model file 'no-such-model.obj': no such file"},
    {"model file of no name", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject", "mesh": {"file": ""}}]})",
     "bad.json: objects[0].mesh.file: expected a name, got an empty string"},
    {"model file with inline geometry", R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "3dObject",
                                            "mesh": {"file": "a.obj", "positions": []}}]})",
     "bad.json: objects[0].mesh: unknown field \"positions\" (the fields of a mesh from a model file are: file, "
     "material)"},
    {"unknown attribute", R"({"kinemora_scene": 1, "objects": [{"name": "A", "attributes": {"Shiny": {}}}]})",
     "bad.json: objects[0].attributes.Shiny: unknown attribute \"Shiny\" (attributes: \"Occluder\")"},
    {"attribute on an object it does not suit",
     R"({"kinemora_scene": 1, "objects": [{"name": "G", "class": "Group", "attributes": {"Occluder": {}}}]})",
     "bad.json: objects[0].attributes.Occluder: the attribute \"Occluder\" does not suit a Group"},
    {"unknown member of an attribute",
     R"({"kinemora_scene": 1, "objects": [{"name": "A", "attributes": {"Occluder": {"colour": 1}}}]})",
     "bad.json: objects[0].attributes.Occluder.colour: \"OccluderStruct\" has no member \"colour\" (members: "
     "\"Mesh\", \"Active?\")"},
    {"attribute member of the wrong type",
     R"({"kinemora_scene": 1, "objects": [{"name": "A", "attributes": {"Occluder": {"active": 3}}}]})",
     "bad.json: objects[0].attributes.Occluder.active: ..."},
    {"attribute naming no mesh",
     R"({"kinemora_scene": 1, "objects": [{"name": "A", "attributes": {"Occluder": {"mesh": "Nothing"}}}]})",
     "bad.json: objects[0].attributes.Occluder.mesh: ..."},
    {"negative flat size", R"({"kinemora_scene": 1, "objects": [{"name": "F", "class": "FlatEntity", "size": [1, -1]}]})",
     "bad.json: objects[0].size: a width and a height of 0 or more are expected"},
    {"malformed material", R"({"kinemora_scene": 1, "objects": [{"name": "F", "class": "FlatEntity", "material": {"texture": {"width": 0, "height": 4}}}]})",
     "bad.json: objects[0].material.texture.width: 0 is out of range (1 to 16384)"},
    {"field of view out of range", R"({"kinemora_scene": 1, "objects": [{"name": "C", "class": "Camera", "fov": 3.5}]})",
     "bad.json: objects[0].fov: 3.5 is out of range (radians, more than 0 and less than pi)"},
    {"far before near", R"({"kinemora_scene": 1, "objects": [{"name": "C", "class": "Camera", "near": 5, "far": 2}]})",
     "bad.json: objects[0].far: the far distance must be more than the near distance"},
    {"zero aspect", R"({"kinemora_scene": 1, "objects": [{"name": "C", "class": "Camera", "aspect": [4, 0]}]})",
     "bad.json: objects[0].aspect[1]: 0 is out of range (1 to 2147483647)"},
    {"unknown group member", R"({"kinemora_scene": 1, "objects": [{"name": "G", "class": "Group", "members": ["X"]}]})",
     "bad.json: objects[0].members[0]: no object named \"X\""},
    {"group member twice", R"({"kinemora_scene": 1, "objects": [{"name": "A"}, {"name": "G", "class": "Group", "members": ["A", "A"]}]})",
     "bad.json: objects[1].members[1]: \"A\" is listed twice"},

    // Behaviours.
    {"unknown behaviour", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Teleport"}]})",
     "bad.json: behaviors[0].behavior: unknown behaviour \"Teleport\" (`kinemora info` lists the module's "
     "behaviours)"},
    // A slip of the keyboard or of letter case names what was most likely meant.
    {"mistyped behaviour", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Look at"}]})",
     "bad.json: behaviors[0].behavior: unknown behaviour \"Look at\" (did you mean \"Look At\"?) (`kinemora info` "
     "lists the module's behaviours)"},
    {"mistyped input parameter", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "inputs": {"Translate Vektor": [1, 0, 0]}}]})",
     "bad.json: behaviors[0].inputs.Translate Vektor: \"Translate\" has no input parameter \"Translate Vektor\" (did "
     "you mean \"Translate Vector\"?) (input parameters: ..."},
    {"mistyped setting", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Look At", "settings": {"Time based": true}}]})",
     "bad.json: behaviors[0].settings.Time based: \"Look At\" has no setting \"Time based\" (did you mean \"Time "
     "Based\"?) (settings: ..."},
    {"mistyped owner", R"({"kinemora_scene": 1, "objects": [{"name": "Turret"}, {"name": "Drone"}], "behaviors": [{"name": "b", "behavior": "Translate", "owner": "Turet"}]})",
     "bad.json: behaviors[0].owner: no object named \"Turet\" (did you mean \"Turret\"?)"},
    {"mistyped behaviour in a link", R"({"kinemora_scene": 1, "behaviors": [{"name": "mover", "behavior": "Translate"}],
                                         "links": [{"from": "mover.Out", "to": "movr.In"}]})",
     "bad.json: links[0].to: no behaviour named \"movr\" (did you mean \"mover\"?)"},
    {"mistyped output in a link", R"({"kinemora_scene": 1, "behaviors": [{"name": "mover", "behavior": "Translate"}],
                                      "links": [{"from": "mover.Ott", "to": "mover.In"}]})",
     "bad.json: links[0].from: \"mover\" has no output \"Ott\" (did you mean \"Out\"?) (outputs: \"Out\")"},
    {"behaviour without declaration", R"({"kinemora_scene": 1, "behaviors": [{"name": "b"}]})",
     "bad.json: behaviors[0]: missing \"behavior\"..."},
    {"unknown behaviour field", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "input": {}}]})",
     "bad.json: behaviors[0]: unknown field \"input\" (did you mean \"inputs\"?) (the fields of a behaviour are: name, behavior, owner, inputs, ..."},
    {"behaviour named like an object", R"({"kinemora_scene": 1, "objects": [{"name": "A"}], "behaviors": [{"name": "A", "behavior": "Translate"}]})",
     "bad.json: behaviors[0].name: \"A\" is already the name of objects[0]"},
    {"unknown owner", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "owner": "Ghost"}]})",
     "bad.json: behaviors[0].owner: no object named \"Ghost\""},
    {"owner of the wrong class", R"({"kinemora_scene": 1, "objects": [{"name": "G", "class": "Group"}],
                                     "behaviors": [{"name": "b", "behavior": "Translate", "owner": "G"}]})",
     "bad.json: behaviors[0].owner: \"G\" is a Group, but \"Translate\" attaches to a 3dEntity"},
    {"unknown input parameter", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "inputs": {"Vector": [1, 0, 0]}}]})",
     "bad.json: behaviors[0].inputs.Vector: \"Translate\" has no input parameter \"Vector\" (input parameters: "
     "\"Translate Vector\", \"Referential\", \"Hierarchy\")"},
    {"text the type cannot read", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "inputs": {"Translate Vector": "1,2"}}]})",
     "bad.json: behaviors[0].inputs.Translate Vector: \"1,2\" is not a Vector value ([x, y, z] or \"1,2,3\")"},
    {"short vector", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "inputs": {"Translate Vector": [1, 2]}}]})",
     "bad.json: behaviors[0].inputs.Translate Vector: expected 3 numbers, got 2"},
    {"number for a boolean", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "inputs": {"Hierarchy": 2}}]})",
     "bad.json: behaviors[0].inputs.Hierarchy: a number is not a Boolean value (true, false or \"TRUE\")"},
    {"object of the wrong class", R"({"kinemora_scene": 1, "objects": [{"name": "G", "class": "Group"}],
                                      "behaviors": [{"name": "b", "behavior": "Translate", "inputs": {"Referential": "G"}}]})",
     "bad.json: behaviors[0].inputs.Referential: \"G\" is a Group, but a 3D Entity parameter takes a 3dEntity"},
    {"unknown object in an input", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "inputs": {"Referential": "Nobody"}}]})",
     "bad.json: behaviors[0].inputs.Referential: no object named \"Nobody\""},
    {"from an unknown behaviour", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "inputs": {"Translate Vector": {"from": "x.Out"}}}]})",
     "bad.json: behaviors[0].inputs.Translate Vector.from: no behaviour named \"x\""},
    {"from a missing output parameter", R"({"kinemora_scene": 1, "behaviors": [{"name": "a", "behavior": "Translate"},
                                            {"name": "b", "behavior": "Translate", "inputs": {"Translate Vector": {"from": "a.Progression"}}}]})",
     "bad.json: behaviors[1].inputs.Translate Vector.from: \"a\" has no output parameter \"Progression\" (output "
     "parameters: none)"},
    {"unknown setting", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "settings": {"Time Based": true}}]})",
     "bad.json: behaviors[0].settings.Time Based: \"Translate\" has no setting \"Time Based\" (settings: none)"},
    {"local index out of range", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "locals": {"0": 1}}]})",
     "bad.json: behaviors[0].locals.0: \"Translate\" has 0 local parameters: \"locals\" is keyed by their index, "
     "from \"0\""},
    {"unknown explicit type", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate",
                                   "inputs": {"Translate Vector": {"type": "Vektor", "value": [1, 0, 0]}}}]})",
     "bad.json: behaviors[0].inputs.Translate Vector.type: unknown parameter type \"Vektor\" (types: \"Boolean\", ..."},
    {"malformed input layout", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "input_layout": [["Position"]]}]})",
     "bad.json: behaviors[0].input_layout[0]: expected [name, type], got an array"},
    {"version out of range", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "version": -1}]})",
     "bad.json: behaviors[0].version: -1 is out of range (0 to 4294967295)"},
    {"share with an unknown input", R"({"kinemora_scene": 1, "behaviors": [{"name": "a", "behavior": "Translate"},
                                        {"name": "b", "behavior": "Translate", "inputs": {"Translate Vector": {"share": "a.Vector"}}}]})",
     "bad.json: behaviors[1].inputs.Translate Vector.share: \"a\" has no input parameter \"Vector\" (input parameters: "
     "\"Translate Vector\", \"Referential\", \"Hierarchy\")"},
    {"share with itself", R"({"kinemora_scene": 1, "behaviors": [{"name": "a", "behavior": "Translate",
                              "inputs": {"Translate Vector": {"share": "a.Translate Vector"}}}]})",
     "bad.json: behaviors[0].inputs.Translate Vector.share: an input cannot share its own value"},
    {"shares in a loop", R"({"kinemora_scene": 1, "behaviors": [
                             {"name": "a", "behavior": "Translate", "inputs": {"Translate Vector": {"share": "b.Translate Vector"}}},
                             {"name": "b", "behavior": "Translate", "inputs": {"Translate Vector": {"share": "a.Translate Vector"}}}]})",
     "bad.json: behaviors[1].inputs.Translate Vector.share: \"a.Translate Vector\" shares this input's value already: "
     "the shares would go round in a loop"},
    {"share with another field", R"({"kinemora_scene": 1, "behaviors": [{"name": "a", "behavior": "Translate"},
                                     {"name": "b", "behavior": "Translate", "inputs": {"Translate Vector": {"share": "a.Translate Vector", "from": "a.Out"}}}]})",
     "bad.json: behaviors[1].inputs.Translate Vector: unknown field \"share\" (the fields of an input fed by an output are: "
     "from)"},
    {"start with an unknown input", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "start": ["Go"]}]})",
     "bad.json: behaviors[0].start[0]: \"b\" has no input \"Go\" (inputs: \"In\")"},

    // Links, render, portals.
    {"link to a missing input", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate"}],
                                    "links": [{"from": "b.Out", "to": "b.Loop In"}]})",
     "bad.json: links[0].to: \"b\" has no input \"Loop In\" (inputs: \"In\")"},
    {"link from a missing output", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate"}],
                                       "links": [{"from": "b.Done", "to": "b.In"}]})",
     "bad.json: links[0].from: \"b\" has no output \"Done\" (outputs: \"Out\")"},
    {"link to an unknown behaviour", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate"}],
                                         "links": [{"from": "b.Out", "to": "c.In"}]})",
     "bad.json: links[0].to: no behaviour named \"c\""},
    {"link without a dot", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate"}],
                               "links": [{"from": "b", "to": "b.In"}]})",
     "bad.json: links[0].from: expected \"behaviour.Output\", got \"b\""},
    {"negative delay", R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate"}],
                           "links": [{"from": "b.Out", "to": "b.In", "delay": -1}]})",
     "bad.json: links[0].delay: -1 is out of range (0 to 10000000)"},
    {"render through a non-camera", R"({"kinemora_scene": 1, "objects": [{"name": "A"}], "render": {"camera": "A"}})",
     "bad.json: render.camera: \"A\" is a 3dEntity, not a Camera"},
    {"render of no size", R"({"kinemora_scene": 1, "render": {"width": 0}})",
     "bad.json: render.width: 0 is out of range (1 to 16384)"},
    {"portal from no object", R"({"kinemora_scene": 1, "portals": [{"from": "A", "to": "B"}]})",
     "bad.json: portals[0].from: no object named \"A\""},
    {"portal from an entity that is no place",
     R"({"kinemora_scene": 1, "objects": [{"name": "A"}, {"name": "B", "class": "Place"}],
         "portals": [{"from": "A", "to": "B"}]})",
     "bad.json: portals[0].from: \"A\" is a 3dEntity, not a Place"},
    {"portal without its second place",
     R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "Place"}], "portals": [{"from": "A"}]})",
     "bad.json: portals[0]: missing \"to\""},
    {"portal from a place to itself",
     R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "Place"}], "portals": [{"from": "A", "to": "A"}]})",
     "bad.json: portals[0].to: a portal links two different places"},
    {"portal through a group",
     R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "Place"}, {"name": "B", "class": "Place"},
         {"name": "G", "class": "Group"}], "portals": [{"from": "A", "to": "B", "entity": "G"}]})",
     "bad.json: portals[0].entity: \"G\" is a Group, not a 3D entity"},
    {"portal with an unknown field",
     R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "Place"}, {"name": "B", "class": "Place"}],
         "portals": [{"from": "A", "to": "B", "door": "D"}]})",
     "bad.json: portals[0]: unknown field \"door\"..."},
    {"portal both ways as text",
     R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "Place"}, {"name": "B", "class": "Place"}],
         "portals": [{"from": "A", "to": "B", "both_ways": "yes"}]})",
     "bad.json: portals[0].both_ways: expected true or false, got a string"},
    {"place with a field of another class",
     R"({"kinemora_scene": 1, "objects": [{"name": "A", "class": "Place", "fov": 1}]})",
     "bad.json: objects[0]: unknown field \"fov\"..."},
};

// Hostile scenes that used to crash, hang, exhaust memory or pass silently: each is refused
// with its path and the bound or the reason.
struct HostileCase {
    // Used as in ErrorCase: a label for the failure trace. Entries that differ by a small detail,
    // such as a name holding NUL and a name of NUL alone, can only be told apart by it in the
    // test's output.
    const char* name;
    std::string scene;
    // Stays a pointer because every message in the table is a literal. Bounds are spelled out in
    // the text, so changing a limit in the player means changing it here as well: 10000000, for
    // instance, stands in the messages for frames and for a link's delay, in this table and in
    // ERROR_CASES.
    const char* message;
};

// Many entries pass a check on single values and fail on what they add up to. A curve point at
// 9e18 on two axes has each below 1e19, but the sum is 1.8e19; a child at 9e18 under a parent at
// 9e18 ends at 1.8e19 too; a point at 1e10 on a curve scaled by 1e10 lands at 1e20. A key's scale
// has the lower bound 5.7e18 because a turned axis can add up to the square root of 3 times its
// length: 6e18 becomes about 1.04e19. A picture of 16384 by 16384 has allowed sides but 268435456
// pixels, above 67108864.
const HostileCase HOSTILE_CASES[] = {
    // A retyped input the behaviour cannot read: the value would not fit what it reads there.
    {"a Matrix typed over a Vector input",
     R"({"kinemora_scene": 1, "objects": [{"name": "A"}], "behaviors": [{"name": "b", "behavior": "Translate",
         "owner": "A", "inputs": {"Translate Vector": {"type": "Matrix",
         "value": [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 15, 16]]}}, "start": ["In"]}]})",
     "bad.json: behaviors[0].inputs.Translate Vector.type: \"Translate\" reads input 0 (\"Translate Vector\") as a "
     "Vector, which a Matrix does not fit"},
    {"a Matrix in a layout where a Vector is read",
     R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate",
         "input_layout": [["Translate Vector", "Matrix"]]}]})",
     "bad.json: behaviors[0].input_layout[0][1]: \"Translate\" reads input 0 (\"Translate Vector\") as a Vector, "
     "which a Matrix does not fit"},
    {"Look At's position as a Matrix",
     R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Look At", "input_layout": [["Position", "Matrix"],
         ["Referential", "3D Entity"], ["Following Speed", "Percentage"], ["Hierarchy", "Boolean"]]}]})",
     "bad.json: behaviors[0].input_layout[0][1]: \"Look At\" reads input 0 (\"Position\") as a Vector, which a "
     "Matrix does not fit"},
    {"a curve where a number is read",
     R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate",
         "inputs": {"Hierarchy": {"type": "2D Curve"}}}]})",
     "bad.json: behaviors[0].inputs.Hierarchy.type: \"Translate\" reads input 2 (\"Hierarchy\") as a Boolean, which "
     "a 2D Curve does not fit"},
    {"a declared input moved where a smaller value is read",
     R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate",
         "input_layout": [["A", "Boolean"], ["B", "3D Entity"], ["Translate Vector", "Vector"]]}]})",
     "bad.json: behaviors[0].input_layout[2][1]: \"Translate\" reads input 2 (\"Translate Vector\") as a Boolean, "
     "which a Vector does not fit"},
    {"a number typed over an object input",
     R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate",
         "inputs": {"Referential": {"type": "Float", "value": 1}}}]})",
     "bad.json: behaviors[0].inputs.Referential.type: \"Referential\" of \"Translate\" is a 3D Entity, which cannot "
     "be read from a Float"},
    {"more inputs than the behaviour reads",
     R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "input_layout": [
         ["Translate Vector", "Vector"], ["Referential", "3D Entity"], ["Hierarchy", "Boolean"], ["Extra", "Float"]]}]})",
     "bad.json: behaviors[0].input_layout[3][1]: \"Translate\" reads no input 3 (\"Extra\"): the layout has more "
     "inputs than it reads"},

    // Placements beyond the engine's range are no longer dropped without a word.
    {"a position beyond the engine's range", R"({"kinemora_scene": 1, "objects": [{"name": "A", "position": [2e19, 0, 0]}]})",
     "bad.json: objects[0].position: beyond the engine's range (each axis and the position must add up to less than "
     "1e19 in size)"},
    {"a scale beyond the engine's range", R"({"kinemora_scene": 1, "objects": [{"name": "A", "scale": [1e30, 1, 1]}]})",
     "bad.json: objects[0].scale: beyond the engine's range..."},
    {"a placement in range that its parent takes out of it",
     R"({"kinemora_scene": 1, "objects": [{"name": "P", "position": [9e18, 0, 0]},
         {"name": "C", "parent": "P", "position": [9e18, 0, 0]}]})",
     "bad.json: objects[1]: under \"P\" it would be placed beyond the engine's range..."},
    // Curve points and animation keys have the same bound as objects: past it they sat at the
    // curve's origin, or were never applied.
    {"a curve point beyond the engine's range",
     R"({"kinemora_scene": 1, "objects": [{"name": "C", "class": "Curve",
         "points": [{"position": [9e18, 9e18, 0]}, {"position": [0, 0, 0]}]}]})",
     "bad.json: objects[0].points[0].position: beyond the engine's range (each axis and the position must add up to "
     "less than 1e19 in size)"},
    {"a curve point in range that the curve's scale takes out of it",
     R"({"kinemora_scene": 1, "objects": [{"name": "C", "class": "Curve", "scale": [1e10, 1e10, 1e10],
         "points": [{"position": [1e10, 0, 0]}, {"position": [0, 0, 0]}]}]})",
     "bad.json: objects[0].points[0].position: on \"C\" it would be placed beyond the engine's range..."},
    {"an animation key's position beyond the engine's range",
     R"({"kinemora_scene": 1, "objects": [{"name": "A"}, {"name": "Anim", "class": "EntityAnimation", "entity": "A",
         "length": 10, "keys": [{"frame": 0, "position": [0, 0, 0]}, {"frame": 10, "position": [2e19, 0, 0]}]}]})",
     "bad.json: objects[1].keys[1].position: beyond the engine's range (the position must add up to less than 1e19 "
     "in size)"},
    {"an animation key's scale that a turn takes beyond the engine's range",
     R"({"kinemora_scene": 1, "objects": [{"name": "A"}, {"name": "Anim", "class": "EntityAnimation", "entity": "A",
         "length": 10, "keys": [{"frame": 0, "scale": [1, 6e18, 1]}]}]})",
     "bad.json: objects[1].keys[0].scale: beyond the engine's range (each scale must be less than 5.7e18 in size, so "
     "that an axis turned any way adds up to less than 1e19)"},

    // Names are printed and written as keys: no control characters.
    {"a name holding NUL", "{\"kinemora_scene\": 1, \"objects\": [{\"name\": \"A\\u0000x\"}]}",
     "bad.json: objects[0].name: a name must not hold control characters (U+0000 at byte 1)"},
    {"a name of NUL alone", "{\"kinemora_scene\": 1, \"objects\": [{\"name\": \"\\u0000\"}]}",
     "bad.json: objects[0].name: a name must not hold control characters (U+0000 at byte 0)"},
    {"a name holding ESC", "{\"kinemora_scene\": 1, \"behaviors\": [{\"name\": \"b\\u001b[2J\", \"behavior\": \"Translate\"}]}",
     "bad.json: behaviors[0].name: a name must not hold control characters (U+001B at byte 1)"},

    // Numbers that become integers are checked before they are converted.
    {"a version of 2^63", R"({"kinemora_scene": 9.223372036854775807e18})",
     "bad.json: kinemora_scene: 9.223372036854776e+18 is out of range (-9223372036854775808 to 9223372036854775807)"},
    {"frames of 1e300", R"({"kinemora_scene": 1, "frames": 1e300})",
     "bad.json: frames: 1e+300 is out of range (0 to 10000000)"},

    // Every size has a bound.
    {"a delay of a billion frames",
     R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate"}],
         "links": [{"from": "b.Out", "to": "b.In", "delay": 1000000000}]})",
     "bad.json: links[0].delay: 1000000000 is out of range (0 to 10000000)"},
    {"frames past the limit", R"({"kinemora_scene": 1, "frames": 10000001})",
     "bad.json: frames: 10000001 is out of range (0 to 10000000)"},
    {"JSON nested too deep", std::string(R"({"kinemora_scene": 1, "description": )") + std::string(70, '[') +
                                 std::string(70, ']') + "}",
     "bad.json: description[0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0][0]..."},
    {"a picture of too many pixels", R"({"kinemora_scene": 1, "render": {"width": 16384, "height": 16384}})",
     "bad.json: render: 16384 x 16384 pixels are too many (at most 67108864)"},
    {"an input layout of too many inputs",
     (std::string(R"({"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "Translate", "input_layout": [)") +
      [] {
          // Collects the layout's items without the brackets around them, which the literals on
          // either side of the lambda supply. The lambda captures nothing and is called on the
          // spot, once, while the table is initialised.
          std::string items;
          // 65 is one more than the 64 the message allows, so the entry tests the edge of the
          // bound and not just some large number. If the limit is raised, this count has to go
          // above it again. Translate reads three inputs, so this layout also breaks the rule
          // tested by "more inputs than the behaviour reads"; the expected message requires the
          // count to be reported first.
          for (int i = 0; i < 65; ++i)
              items += (i ? "," : "") + std::string("[\"I") + std::to_string(i) + "\", \"Float\"]";
          // Holds ["I0", "Float"] to ["I64", "Float"], with a comma put before each item except
          // the first. Putting it after each item would leave one at the end of the array, which
          // JSON does not allow, and the scene would then be refused for its syntax and not for
          // its size. The text that follows closes the layout, the behaviour, the list of
          // behaviours and the scene, in that order.
          return items;
      }() + "]}]}"),
     "bad.json: behaviors[0].input_layout: 65 inputs are too many (at most 64)"},
};

// Compares a reported message with a wanted one, where three dots at the end of the wanted one
// stand for any remaining text, none included. The two arguments are not interchangeable: the dots
// are looked for in the second one only. With the wanted text "bad.json: objects[0].scale: beyond
// the engine's range...", whatever follows "range" is accepted, but a different path or object
// index is not.
bool Matches(const std::string& message, const std::string& expected)
{
    // Its length is written again as the literal 3 in the lines below, so a marker of another
    // length needs those changed too.
    const std::string ellipsis = "...";
    // The size test has to come first. For a wanted text shorter than three characters, size() - 3
    // would wrap round to a huge unsigned position and compare would throw std::out_of_range.
    // Being strict, it also keeps a wanted text of just "..." from matching every message: that
    // one is compared literally. When the reported message is shorter than the prefix, compare
    // uses the characters there are, finds a difference and the result is false, without an
    // exception.
    if (expected.size() > ellipsis.size() && expected.compare(expected.size() - 3, 3, ellipsis) == 0)
        return message.compare(0, expected.size() - 3, expected, 0, expected.size() - 3) == 0;
    // The whole text must agree, so an entry without closing dots also proves that nothing was
    // added. "Teleport" is expected without a "did you mean" hint, while "Look at" is expected
    // with one; a hint that began to appear for "Teleport" would fail here.
    return message == expected;
}

} // namespace

// Covers ERROR_CASES, with a separate Scenario for each entry, so one refusal cannot hide the
// next. A new kind of refusal needs only a new row, as long as it is to be reported under the name
// bad.json with exit code 2.
TEST(SceneErrors, EachMalformedSceneIsRefusedWithItsPathAndNothingPlays)
{
    // Taken by reference, as an entry is only read. The checks in the loop are EXPECT and not
    // ASSERT, so a failing entry is recorded and the ones after it still run; one run then lists
    // every message that has changed.
    for (const ErrorCase& c : ERROR_CASES) {
        // Must stay inside the loop body: the trace lasts until the end of the enclosing scope, so
        // it is dropped before the next entry sets its own. Declared ahead of the Scenario, it
        // also labels failures recorded while that is being set up.
        SCOPED_TRACE(c.name);
        // The last argument is the name that the messages must begin with. The scene is run by the
        // time the constructor returns, as the checks below read its results without a further
        // call.
        Scenario s(c.scene, -1, "bad.json");
        // Tests for exactly 2, not merely for something other than 0, so a scene that ends in a
        // different kind of failure does not count as refused.
        EXPECT_EQ(s.ExitCode(), 2);
        // Both texts are printed in full because EXPECT_TRUE on a bool would report only that it
        // was false. The reported message goes first: swapped, the closing dots of a wanted text
        // would be compared as ordinary characters and every entry that uses them would fail.
        EXPECT_TRUE(Matches(s.Error(), c.message)) << "message: " << s.Error() << "\nexpected: " << c.message;
        // The exit code alone would not show this: a scene could play some frames and then end
        // with 2. Zero frames means the fault was found before the first one, even where it lies
        // in a link or a portal at the end of the scene.
        EXPECT_EQ(s.FrameCount(), 0);
    }
}

// Makes the same checks on HOSTILE_CASES, whose entries own their text and mostly concern sizes,
// ranges and types. There is no time limit in the test itself: a scene that made the player hang
// would hold up the whole run at its entry and not fail a check.
TEST(SceneErrors, HostileScenesAreRefusedWithTheirPathAndTheBound)
{
    // The reference matters more here than in the table of literals, since a copy of an entry
    // would copy its scene text as well.
    for (const HostileCase& c : HOSTILE_CASES) {
        // Set before the Scenario is built, so the entry's label is already in place for a failure
        // reported from within its setup.
        SCOPED_TRACE(c.name);
        // Goes through the same name, bad.json, so messages in both tables have the same beginning
        // and an entry can be moved from one to the other without changing it.
        Scenario s(c.scene, -1, "bad.json");
        // An oversized or out-of-range scene has to end as an ordinary load error, with the same
        // code as a plain slip in the JSON.
        EXPECT_EQ(s.ExitCode(), 2);
        // For a bound, the numbers are part of what is compared. The version written as
        // 9.223372036854775807e18 is read as a double, which rounds to 2^63, one above the largest
        // 64-bit signed integer; the message must show the rounded 9.223372036854776e+18 next to
        // the exact range.
        EXPECT_TRUE(Matches(s.Error(), c.message)) << "message: " << s.Error() << "\nexpected: " << c.message;
        // Shows that the bounds are applied while loading. The scene asking for 10000001 frames,
        // for example, must not play the 10000000 that are allowed and stop there; it plays none.
        EXPECT_EQ(s.FrameCount(), 0);
    }
}

// The counterpart to the refusals: a dot both separates behaviour from output in a link and may be
// part of a name. Cutting "a.b.Out" at its first dot would look for a behaviour "a" with an output
// "b.Out", and this valid scene would be refused.
TEST(SceneErrors, NamesContainingDotsStillResolveInLinks)
{
    // "a.b" is a behaviour whose name holds a dot; its output is still found.
    Scenario s(R"({"kinemora_scene": 1, "frames": 2, "objects": [{"name": "A"}],
        "behaviors": [{"name": "a.b", "behavior": "Translate", "owner": "A", "start": ["In"]},
                      {"name": "c", "behavior": "Translate", "owner": "A"}],
        "links": [{"from": "a.b.Out", "to": "c.In"}]})");
    // ASSERT, not EXPECT: if the scene was refused there is no run to ask about, so the test stops
    // here and prints the player's message, which names the link that failed to resolve.
    ASSERT_TRUE(s.Played()) << s.Error();
    // Behaviour "c" has no "start" of its own, so the link from "a.b.Out" is the one thing in the
    // scene that can set it off. Having run therefore proves that the link was joined to the right
    // output, which a successful load alone would not.
    EXPECT_TRUE(s.Ran(1, "c"));
}

// Needs the files in tests/data, unlike the tables, whose scenes are complete in themselves. It
// covers the ways in which a path can yield no mesh: nothing there, contents that cannot be read,
// a readable model without triangles, and a path that is not a file. All are reported at
// objects[0].mesh.file, the field that names the model.
TEST(SceneErrors, AModelFileThatGivesNoMeshIsALoadErrorNamingIt)
{
    // Model paths are read from the folder of the scene file, here tests/data.
    const std::string folder = TestSourcePath() + "/tests/data/";
    // An unnamed local type, as only the loop below uses it. The expected messages are put
    // together in the loop and not written out, because they contain the folder of the source
    // tree, which differs from one machine to another.
    const struct {
        // Relative to the folder above, and pasted into the JSON between quotes without escaping,
        // so a name added here must not hold a quote or a backslash. The entry "." names the
        // folder itself, which exists but is not a regular file.
        const char* file;
        // Closing dots work as in the tables, because this part ends the expected message. They
        // are used for the files that cannot be read, where only "cannot be read: " is fixed and
        // the reason after it is left open.
        const char* what; // the message after the file's name
    } cases[] = {
        {"does-not-exist.obj", "no such file"},
        {"broken.gltf", "cannot be read: ..."},
        {"bad-index.obj", "cannot be read: ..."},
        {"line-only.obj", "holds no triangles"},
        {".", "not a regular file"},
    };
    // One file per Scenario, each scene holding a single object, so the index in objects[0] is the
    // same for every entry.
    for (const auto& c : cases) {
        // The file name serves as the label, so no separate name is needed in the entries.
        SCOPED_TRACE(c.file);
        // Three pieces make the scene: the first raw literal ends just after the quote that opens
        // the file name, and the last begins with the quote that closes it. For "broken.gltf" the
        // middle reads "mesh": {"file": "broken.gltf"}. The std::string around the first piece is
        // needed, since two character pointers cannot be added.
        Scenario s(std::string(R"({"kinemora_scene": 1, "objects": [{"name": "M", "class": "3dObject",
                                   "mesh": {"file": ")") + c.file + R"("}}]})",
                   -1, folder + "scene.json");
        // A model that cannot be used counts as a fault of the scene, so the code is the same as
        // for malformed JSON.
        EXPECT_EQ(s.ExitCode(), 2);
        // The player is expected to report the model's path in normal form. lexically_normal works
        // on the text alone and does not touch the disk, so it also serves for the file that does
        // not exist. For "." it turns ".../tests/data/." into ".../tests/data/", keeping the slash
        // at the end.
        std::string path = std::filesystem::path(folder + c.file).lexically_normal().string();
        // Two forms of path meet here: the scene's own is repeated exactly as it was given to
        // Scenario, while the model's is the normalised one. For line-only.obj this gives the
        // folder and "scene.json: objects[0].mesh.file: model file '", then the path, then "':
        // holds no triangles".
        std::string expected = folder + "scene.json: objects[0].mesh.file: model file '" + path + "': " + c.what;
        // Even where the reason is left open, everything ahead of it is compared, so a message
        // that names the wrong file or field still fails.
        EXPECT_TRUE(Matches(s.Error(), expected)) << "message: " << s.Error() << "\nexpected: " << expected;
        // The object is not merely left without a mesh: an unusable model stops the whole scene
        // before its first frame.
        EXPECT_EQ(s.FrameCount(), 0);
    }
}
