"""The Python module against the command: scenes played both ways, errors, closed scenes, threads
and memory. Run with Debian's /usr/bin/python3 -m pytest; KINEMORA_PLAYER names the `kinemora`
command to compare with and PYTHONPATH the folder the module is imported from (the build tree's
python/ or an installed prefix's lib/python3/dist-packages)."""
import json
import os
import subprocess
import threading
import time

import numpy as np
import pytest

import kinemora

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PLAYER = os.environ.get("KINEMORA_PLAYER", "kinemora")


def scene_path(name):
    return os.path.join(SOURCE, "scenes", name)


def command_trace(path, frames, tmp_path):
    out = tmp_path / "trace.jsonl"
    subprocess.run([PLAYER, "play", path, "--quiet", "--frames", str(frames), "--trace", str(out)], check=True)
    return [json.loads(line) for line in out.read_text().splitlines()]


def command_error(path):
    run = subprocess.run([PLAYER, "play", path, "--quiet"], capture_output=True, text=True)
    assert run.returncode == 2
    return run.stderr.strip()


def entities_scene(count, frames=1):
    """`count` entities, each turned every frame about its own axis by a behaviour of its own, the
    odd ones children of the one before, the first of each pair unevenly scaled."""
    objects, behaviors = [], []
    for i in range(count):
        entity = {"name": "E%d" % i, "position": [i % 10, (i // 10) % 10, i // 100]}
        if i % 2:
            entity["parent"] = "E%d" % (i - 1)
        else:
            entity["scale"] = [1, 2, 0.5]
        objects.append(entity)
        behaviors.append({"name": "turn%d" % i, "behavior": "Rotate", "owner": "E%d" % i,
                          "inputs": {"Axis Of Rotation": [0, 1, 0], "Angle Of Rotation": 0.01},
                          "every_frame": ["In"]})
    return json.dumps({"kinemora_scene": 1, "frames": frames, "objects": objects, "behaviors": behaviors})


def rss_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_module_is_the_one_asked_for():
    expected = os.environ.get("KINEMORA_PYTHON_DIR")
    if expected:
        assert os.path.dirname(os.path.realpath(kinemora.__file__)) == os.path.realpath(expected)


@pytest.mark.parametrize("name", ["referential.json", "hierarchy.json", "curves.json", "turret.json",
                                  "orientations.json"])
def test_matrices_and_records_are_the_traces(name, tmp_path):
    path = scene_path(name)
    with kinemora.load(path) as scene:
        frames = min(scene.scene_frames, 30)
        trace = command_trace(path, frames, tmp_path)
        assert scene.record() is None
        for frame in range(frames):
            scene.step()
            assert scene.frame == frame + 1
            record = trace[frame]
            assert scene.record() == record
            names = scene.names
            assert names == list(record["objects"])
            matrices = scene.world_matrices()
            assert matrices.shape == (len(names), 4, 4) and matrices.dtype == np.float32
            np.testing.assert_array_equal(scene.positions(), matrices[:, 3, :3])
            for i, key in enumerate(names):
                traced = record["objects"][key]
                m = scene.world_matrix(key)
                np.testing.assert_array_equal(m, matrices[i])
                np.testing.assert_allclose(m[3, :3], traced["position"], rtol=0, atol=1e-6)
                np.testing.assert_array_equal(m[:, 3], [0, 0, 0, 1])
                lengths = np.linalg.norm(m[:3, :3], axis=1)
                if lengths.min() < 1e-6:
                    continue  # an axis scaled to nothing: only the unit axes tell its way
                for row, axis in enumerate(("right", "up", "dir")):
                    np.testing.assert_allclose(m[row, :3] / lengths[row], traced[axis], rtol=0, atol=1e-6)
                if traced["parent"] is None:
                    np.testing.assert_allclose(lengths, traced["scale"], rtol=1e-6, atol=1e-6)


def test_generated_scene_matches_the_trace(tmp_path):
    path = tmp_path / "entities.json"
    path.write_text(entities_scene(40, frames=12))
    trace = command_trace(str(path), 12, tmp_path)
    scene = kinemora.loads(path.read_text(), str(path))
    scene.play(12)
    assert scene.record() == trace[-1]
    for key, traced in trace[-1]["objects"].items():
        np.testing.assert_allclose(scene.world_matrix(key)[3, :3], traced["position"], rtol=0, atol=1e-6)
    # A child of a turned, unevenly scaled parent: its axes are the trace's too.
    m = scene.world_matrix("E1")
    for row, axis in enumerate(("right", "up", "dir")):
        np.testing.assert_allclose(m[row, :3] / np.linalg.norm(m[row, :3]), trace[-1]["objects"]["E1"][axis],
                                   rtol=0, atol=1e-6)


@pytest.mark.parametrize("text", [
    '{"kinemora_scene": 1, "objects": [',
    '{"kinemora_scene": 1, "objects": [{"name": "A", "position": [1, 2]}]}',
    '{"kinemora_scene": 1, "behaviors": [{"name": "b", "behavior": "No Such"}]}',
])
def test_a_bad_scene_raises_the_players_message(text, tmp_path):
    path = tmp_path / "bad.json"
    path.write_text(text)
    expected = command_error(str(path))
    with pytest.raises(kinemora.SceneError) as raised:
        kinemora.load(str(path))
    assert str(raised.value) == expected
    with pytest.raises(kinemora.SceneError) as raised:
        kinemora.loads(text, str(path))
    assert str(raised.value) == expected
    assert str(raised.value).startswith(str(path) + ":")


def test_a_missing_file_raises_the_players_message(tmp_path):
    path = str(tmp_path / "missing.json")
    with pytest.raises(kinemora.SceneError) as raised:
        kinemora.load(path)
    assert str(raised.value) == command_error(path)
    assert "No such file or directory" in str(raised.value)


def test_stepping_and_unknown_names():
    scene = kinemora.loads(entities_scene(3))
    assert scene.frame == 0 and scene.scene_frames == 1
    scene.play(0)
    assert scene.frame == 0
    with pytest.raises(ValueError):
        scene.play(-1)
    scene.step()
    scene.play(4)
    assert scene.frame == 5  # past the scene's own frames
    assert scene.record()["frame"] == 4
    assert scene.names == ["E0", "E1", "E2"]
    for name in ["", "e0", "E0 ", "E3", "E0#1"]:
        with pytest.raises(KeyError):
            scene.world_matrix(name)
    with pytest.raises(TypeError):
        scene.world_matrix(None)


def test_a_closed_scene_raises():
    scene = kinemora.loads(entities_scene(2))
    with scene as same:
        assert same is scene
        scene.step()
    assert scene.closed
    calls = [scene.step, lambda: scene.play(3), lambda: scene.frame, lambda: scene.names,
             lambda: scene.world_matrix("E0"), scene.world_matrices, scene.positions, scene.record,
             lambda: scene.scene_frames]
    for call in calls:
        with pytest.raises(ValueError, match="closed"):
            call()
    scene.close()  # closing again is allowed
    # Arrays taken before closing outlive the scene.
    kept = kinemora.loads(entities_scene(2))
    matrices = kept.world_matrices()
    del kept
    assert matrices.shape == (2, 4, 4) and matrices[1, 3, 0] == 1


def test_behaviors_are_infos():
    run = subprocess.run([PLAYER, "info", "--json"], check=True, capture_output=True, text=True)
    ours, infos = kinemora.behaviors(), json.loads(run.stdout)
    # The same module file, named from the command's folder by the command (bin/../lib/...).
    assert os.path.realpath(ours.pop("module")) == os.path.realpath(infos.pop("module"))
    assert ours == infos
    assert "Curve Follow" in [declaration["name"] for declaration in ours["declarations"]]


def test_play_lets_other_threads_run():
    scene = kinemora.loads(entities_scene(1000))
    span = {}

    def play():
        span["begin"] = time.monotonic()
        scene.play(400)
        span["end"] = time.monotonic()

    worker = threading.Thread(target=play)
    ticks = []
    worker.start()
    while worker.is_alive():
        ticks.append(time.monotonic())
    worker.join()
    assert scene.frame == 400
    inside = [t for t in ticks if span["begin"] < t < span["end"]]
    assert len(inside) > 100, "the main thread did not run while the scene played"


def test_threads_sharing_a_scene_take_turns():
    scene = kinemora.loads(entities_scene(50))
    workers = [threading.Thread(target=lambda: [scene.step() for _ in range(200)]) for _ in range(4)]
    closer = threading.Thread(target=lambda: (time.sleep(0.01), scene.world_matrices()))
    for worker in workers + [closer]:
        worker.start()
    for worker in workers + [closer]:
        worker.join()
    assert scene.frame == 800


def test_ten_thousand_steps_of_a_thousand_entities_keep_memory():
    scene = kinemora.loads(entities_scene(1000))
    for _ in range(500):
        scene.step()
    scene.world_matrices(), scene.positions(), scene.record(), scene.names
    before = rss_bytes()
    for step in range(10000):
        scene.step()
        if step % 100 == 0:
            scene.world_matrices()
            scene.positions()
            scene.names
        if step % 1000 == 0:
            scene.record()
    grown = rss_bytes() - before
    assert scene.frame == 10500
    assert grown < 1 << 20, "memory grew by %d bytes over 10,000 steps" % grown
    # Scenes made and freed again and again give their memory back, closed or dropped.
    text = entities_scene(1000)
    for _ in range(3):
        kinemora.loads(text).play(2)
    before = rss_bytes()
    for _ in range(10):
        with kinemora.loads(text) as other:
            other.play(2)
        dropped = kinemora.loads(text)
        dropped.play(2)
        del dropped
    grown = rss_bytes() - before
    assert grown < 4 << 20, "memory grew by %d bytes over 20 scenes" % grown
