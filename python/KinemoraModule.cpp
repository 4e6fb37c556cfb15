// The Python module `kinemora`: kinemora::Scene (kinemora/Kinemora.h) with numpy arrays for its
// matrices. A scene is guarded by its own lock, so that threads sharing one take turns; playing
// releases the interpreter's lock meanwhile. A closed scene raises ValueError, as a closed file
// does, and nothing a caller passes reaches the host unchecked.
#include "kinemora/Kinemora.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace py = pybind11;

namespace {

// The error a bad scene raises, created when the module is imported.
py::handle SceneErrorType;

[[noreturn]] void RaiseSceneError(const std::string& message)
{
    // Sets the pending Python error first, because error_already_set takes its type and message
    // from it when constructed. Both steps need the interpreter's lock, so callers must leave any
    // released section before coming here.
    PyErr_SetString(SceneErrorType.ptr(), message.c_str());
    throw py::error_already_set();
}

py::object ParseJson(const std::string& text) { return py::module_::import("json").attr("loads")(text); }

// (N, 4, 4) float32 array over a vector of N * 16 floats, which the array then owns.
py::array_t<float> MatrixArray(std::vector<float>&& values, bool single)
{
    // The vector moves to the heap because the array only points at its floats. The capsule below
    // becomes the array's base object and deletes the vector once nothing in Python refers to it.
    // Without that base, pybind11 would copy the data instead.
    auto* owned = new std::vector<float>(std::move(values));
    py::capsule free(owned, [](void* p) { delete static_cast<std::vector<float>*>(p); });
    // Three matrices arrive as 48 floats and give the shape (3, 4, 4); an empty vector gives (0,
    // 4, 4).
    py::ssize_t count = static_cast<py::ssize_t>(owned->size() / 16);
    // The single form drops the leading dimension and needs at least 16 floats behind the pointer.
    if (single)
        return py::array_t<float>({4, 4}, owned->data(), free);
    return py::array_t<float>({count, py::ssize_t(4), py::ssize_t(4)}, owned->data(), free);
}

class PyScene {
public:
    explicit PyScene(std::unique_ptr<kinemora::Scene> scene) : Scene(std::move(scene)) {}

    // Waits for a call in progress on another thread, then empties the member, which marks the
    // scene as closed. A second call moves a null pointer and does nothing.
    void Close()
    {
        std::unique_ptr<kinemora::Scene> closing;
        {
            py::gil_scoped_release release;
            std::lock_guard<std::mutex> guard(Lock);
            closing = std::move(Scene);
            // Destroys the scene here, while the interpreter's lock is still released. Left to the
            // end of the function, the destructor would run with that lock held and stall other
            // Python threads.
            closing.reset();
        }
    }
    bool IsClosed()
    {
        std::lock_guard<std::mutex> guard(Lock);
        return !Scene;
    }

    void Play(int frames)
    {
        // Refused before either lock is touched; 0 is accepted and passed on.
        if (frames < 0)
            throw py::value_error("frames must be 0 or more, not " + std::to_string(frames));
        bool closed = false;
        {
            // The order of these two objects matters. They are destroyed in reverse, so the
            // scene's lock is given up before the interpreter's is taken back. Swapped, this
            // thread could hold the scene while waiting for the interpreter, and another could
            // hold the interpreter while waiting for the scene, a deadlock.
            py::gil_scoped_release release;
            std::lock_guard<std::mutex> guard(Lock);
            // Tested under the lock, since another thread may close the scene while this one
            // waits. The result is kept in a local so that the error is raised after the block,
            // with the interpreter's lock held again.
            closed = !Scene;
            if (!closed)
                Scene->Play(frames);
        }
        if (closed)
            RaiseClosed();
    }

    int Frame() { return With([](kinemora::Scene& s) { return s.Frame(); }); }
    int SceneFrames() { return With([](kinemora::Scene& s) { return s.SceneFrames(); }); }
    std::vector<std::string> Names() { return With([](kinemora::Scene& s) { return s.Names(); }); }

    py::array_t<float> WorldMatrix(const std::string& name)
    {
        // Two kinds of absence stay apart here: a closed scene raises inside With, while an empty
        // optional coming back means the name is unknown and becomes a KeyError.
        std::optional<kinemora::Matrix> matrix = With([&](kinemora::Scene& s) { return s.WorldMatrix(name); });
        if (!matrix)
            throw py::key_error(name);
        return MatrixArray(std::vector<float>(matrix->begin(), matrix->end()), true);
    }
    py::array_t<float> WorldMatrices()
    {
        // The vector is moved all the way into the array, so no floats are copied here. It is a
        // snapshot: later frames do not change it, and writing to it does not move the scene.
        return MatrixArray(With([](kinemora::Scene& s) { return s.WorldMatrices(); }), false);
    }
    py::array_t<float> Positions()
    {
        std::vector<float> all = With([](kinemora::Scene& s) { return s.WorldMatrices(); });
        py::ssize_t count = static_cast<py::ssize_t>(all.size() / 16);
        py::array_t<float> positions({count, py::ssize_t(3)});
        auto out = positions.mutable_unchecked<2>();
        // Elements 12 to 14 of each 16-float matrix are the first three of row 3, the position.
        // For i = 2 and c = 1 the index is 32 + 12 + 1 = 45, the y of the third entity.
        for (py::ssize_t i = 0; i < count; ++i)
            for (py::ssize_t c = 0; c < 3; ++c)
                out(i, c) = all[static_cast<size_t>(16 * i + 12 + c)];
        return positions;
    }
    py::object Record()
    {
        // Only the text is fetched under the scene's lock. Parsing creates Python objects, so it
        // waits until With has taken the interpreter's lock back.
        std::string text = With([](kinemora::Scene& s) { return s.Record(); });
        return text.empty() ? py::object(py::none()) : ParseJson(text);
    }

private:
    [[noreturn]] static void RaiseClosed() { throw py::value_error("the scene is closed"); }

    // Runs `call` on the open scene with the scene's lock held (and the interpreter's released);
    // raises ValueError when the scene is closed.
    template <class Call> auto With(Call call) -> decltype(call(std::declval<kinemora::Scene&>()))
    {
        using Result = decltype(call(std::declval<kinemora::Scene&>()));
        // Stays empty only when the scene is closed, so an empty list or an empty inner optional
        // still counts as an answer.
        std::optional<Result> result;
        {
            py::gil_scoped_release release;
            std::lock_guard<std::mutex> guard(Lock);
            // The call runs without the interpreter's lock and must not touch Python objects. Its
            // result is stored by value, so it must not point into the scene, which may be closed
            // once the lock is gone.
            if (Scene)
                result.emplace(call(*Scene));
        }
        if (!result)
            RaiseClosed();
        return std::move(*result);
    }

    // Guards the pointer below as well as the scene it points to; hold it for every use of either.
    std::mutex Lock;
    // Null means closed. Nothing sets it again after construction, so a closed scene never
    // reopens.
    std::unique_ptr<kinemora::Scene> Scene;
};

// Turns a null scene into SceneError, so a PyScene always starts open. Call it with the
// interpreter's lock held.
std::unique_ptr<PyScene> Loaded(std::unique_ptr<kinemora::Scene> scene, const std::string& error)
{
    if (!scene)
        RaiseSceneError(error);
    return std::make_unique<PyScene>(std::move(scene));
}

} // namespace

PYBIND11_MODULE(kinemora, m)
{
    m.doc() = "Kinemora scenes played frame by frame, as `kinemora play` plays them, with their world matrices "
              "as numpy arrays.";
    // The handle does not count references, so the one returned here is never dropped and the type
    // outlives the module's attribute.
    SceneErrorType = PyErr_NewExceptionWithDoc("kinemora.SceneError",
                                               "A scene that cannot be read or built; the message is the player's.",
                                               PyExc_Exception, nullptr);
    m.attr("SceneError") = py::handle(SceneErrorType);

    // No constructor is bound, so Python obtains scenes only through load and loads. Returning
    // false from `__exit__` lets an exception raised in the `with` block carry on after the scene
    // is closed.
    py::class_<PyScene>(m, "Scene",
                        "A scene loaded in its own host context. Use it in a `with` block, or close() it, to free it "
                        "at once; a closed scene raises ValueError.")
        .def("step", [](PyScene& s) { s.Play(1); }, "Plays one frame.")
        .def("play", &PyScene::Play, py::arg("frames"),
             "Plays `frames` frames, without holding the interpreter's lock meanwhile.")
        .def_property_readonly("frame", &PyScene::Frame, "Frames played so far.")
        .def_property_readonly("scene_frames", &PyScene::SceneFrames,
                               "The frames the scene asks for, what `kinemora play` plays by default.")
        .def_property_readonly("names", &PyScene::Names,
                               "The named 3D entities in the trace's order, under the trace's keys.")
        .def("world_matrix", &PyScene::WorldMatrix, py::arg("name"),
             "The entity's world matrix, a (4, 4) float32 array of row vectors: rows 0-2 the scaled X, Y and Z "
             "axes, row 3 the position. KeyError for a name that `names` does not list.")
        .def("world_matrices", &PyScene::WorldMatrices, "Every world matrix, (N, 4, 4), in the order of `names`.")
        .def("positions", &PyScene::Positions, "Every position, (N, 3), in the order of `names`.")
        .def("record", &PyScene::Record,
             "The last frame's trace record as a dict (None before the first frame).")
        .def("close", &PyScene::Close, "Frees the scene; later calls raise ValueError. Closing twice is allowed.")
        .def_property_readonly("closed", &PyScene::IsClosed)
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](PyScene& s, py::args) { s.Close(); return false; });

    m.def(
        "load",
        [](const std::string& path) {
            std::string error;
            std::unique_ptr<kinemora::Scene> scene;
            {
                // Lets other Python threads run during loading. The error and the scene are
                // declared outside the block because Loaded needs both after the interpreter's
                // lock is back.
                py::gil_scoped_release release;
                scene = kinemora::Scene::Load(path, &error);
            }
            return Loaded(std::move(scene), error);
        },
        py::arg("path"), "Loads the scene file at `path`; SceneError with the player's message on failure.");
    m.def(
        "loads",
        [](const std::string& text, const std::string& name) {
            std::string error;
            std::unique_ptr<kinemora::Scene> scene;
            {
                py::gil_scoped_release release;
                scene = kinemora::Scene::Load(kinemora::SceneText{text, name}, &error);
            }
            return Loaded(std::move(scene), error);
        },
        py::arg("text"), py::arg("name") = "scene.json",
        "Loads a scene from its JSON text; `name` is what messages call it.");
    m.def(
        "behaviors",
        []() {
            std::string error;
            std::string text = kinemora::DescribeBehaviors(&error);
            // Empty text is the sign of failure; pybind11 turns the exception into a RuntimeError,
            // not a SceneError, as no scene is involved.
            if (text.empty())
                throw std::runtime_error(error);
            return ParseJson(text);
        },
        "What the module declares, as `kinemora info --json` gives it.");
}
