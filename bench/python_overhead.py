#!/usr/bin/python3
"""What a call costs through the Python module beside the same call in C++, on 10,000 entities:
step() on a scene without behaviours (the frame loop and the calls alone) and with a "Rotate" on
every entity, world_matrices(), positions() and world_matrix(name). The C++ figures come from
kinemora_embed_bench (EmbedBench.cpp, the same scenes), run by this script. From the bench folder,
after building kinemora_python and kinemora_embed_bench in build/dev:

    PYTHONPATH=../build/dev/python /usr/bin/python3 python_overhead.py

Times are the process's CPU time per call, in microseconds, so that other work on the machine
does not count; the overhead is the Python figure less the C++ one."""
import argparse
import json
import os
import subprocess
import time

import kinemora

ENTITIES = 10000


def generated_scene(count, moving):
    """The scene EmbedBench.cpp's GeneratedScene writes."""
    objects = [{"name": "E%d" % i, "position": [i % 100, 0, i // 100]} for i in range(count)]
    behaviors = []
    if moving:
        behaviors = [{"name": "R%d" % i, "behavior": "Rotate", "owner": "E%d" % i,
                      "inputs": {"Axis Of Rotation": [0, 1, 0], "Angle Of Rotation": 0.01},
                      "every_frame": ["In"]} for i in range(count)]
    return json.dumps({"kinemora_scene": 1, "objects": objects, "behaviors": behaviors})


def per_call(call, seconds=1.0):
    """CPU microseconds per call, over batches until `seconds` of CPU time have passed."""
    call()
    calls, begin = 0, time.process_time()
    batch = 1
    while time.process_time() - begin < seconds:
        for _ in range(batch):
            call()
        calls += batch
        batch = min(batch * 2, 4096)
    return (time.process_time() - begin) / calls * 1e6


def cpp_figures(program):
    if not os.path.exists(program):
        return {}
    run = subprocess.run([program, "--benchmark_format=json"], check=True, capture_output=True, text=True)
    figures = {}
    for bench in json.loads(run.stdout)["benchmarks"]:
        figures[bench["name"].split("/process_time")[0]] = bench["cpu_time"]  # microseconds
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cpp", default=os.path.join("..", "build", "dev", "bin", "kinemora_embed_bench"),
                        help="the C++ benchmark to run beside (default: %(default)s)")
    args = parser.parse_args()

    still = kinemora.loads(generated_scene(ENTITIES, False))
    moving = kinemora.loads(generated_scene(ENTITIES, True))
    moving.step()
    rows = [
        ("step(), no behaviours", "BM_Step/moving:0", per_call(still.step)),
        ("step(), 10,000 Rotate", "BM_Step/moving:1", per_call(moving.step)),
        ("world_matrices()", "BM_WorldMatrices", per_call(moving.world_matrices)),
        ("world_matrix(name)", "BM_WorldMatrixByName", per_call(lambda: moving.world_matrix("E5000"))),
        ("positions()", None, per_call(moving.positions)),
    ]
    cpp = cpp_figures(args.cpp)
    print("%-24s %12s %12s %12s" % ("call (10,000 entities)", "Python us", "C++ us", "overhead us"))
    for label, name, python in rows:
        if name in cpp:
            print("%-24s %12.3f %12.3f %12.3f" % (label, python, cpp[name], python - cpp[name]))
        else:
            print("%-24s %12.3f %12s %12s" % (label, python, "-", "-"))


if __name__ == "__main__":
    main()
