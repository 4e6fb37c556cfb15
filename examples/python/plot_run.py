#!/usr/bin/python3
"""Plays a scene with the kinemora module and plots chosen entities' world positions over the
run's time to a PNG: one panel for each of x, y and z, one line per entity.

    PYTHONPATH=build/dev/python /usr/bin/python3 examples/python/plot_run.py \\
        scenes/demo.json Cart Tram Glider Bird --out docs/plot-run.png

Without --frames it plays the frames the scene asks for. Needs numpy and matplotlib
(python3-numpy, python3-matplotlib)."""
import argparse
import sys

import matplotlib

matplotlib.use("Agg")  # a file, no window
import matplotlib.pyplot as plt
import numpy as np

import kinemora


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("scene", help="the scene file")
    parser.add_argument("names", nargs="+", help="entities to plot, as the trace names them")
    parser.add_argument("--frames", type=int, help="frames to play (default: the scene's)")
    parser.add_argument("--out", default="run.png", help="the PNG to write (default: run.png)")
    args = parser.parse_args()

    try:
        scene = kinemora.load(args.scene)
    except kinemora.SceneError as error:
        sys.exit(str(error))
    with scene:
        missing = [name for name in args.names if name not in scene.names]
        if missing:
            sys.exit("%s has no entity named %s (it has: %s)" % (args.scene, ", ".join(missing),
                                                                 ", ".join(scene.names)))
        frames = args.frames if args.frames is not None else scene.scene_frames
        times, positions = [], []
        for _ in range(frames):
            scene.step()
            times.append(scene.record()["time_ms"] / 1000.0)
            # Names are looked up every frame: behaviours may add entities while the scene plays.
            index = {name: i for i, name in enumerate(scene.names)}
            every = scene.positions()
            positions.append([every[index[name]] for name in args.names])
    positions = np.array(positions)  # (frames, entities, 3)

    figure, axes = plt.subplots(3, 1, sharex=True, figsize=(8, 6.5))
    for axis, (panel, label) in enumerate(zip(axes, "xyz")):
        for entity, name in enumerate(args.names):
            panel.plot(times, positions[:, entity, axis], label=name)
        panel.set_ylabel(label)
        panel.grid(True, alpha=0.3)
    axes[0].legend(loc="upper left", ncol=len(args.names), fontsize="small")
    axes[0].set_title("%s: world positions over %d frames" % (args.scene, frames))
    axes[-1].set_xlabel("scene time (s)")
    figure.tight_layout()
    figure.savefig(args.out, dpi=90)
    print("wrote %s" % args.out)


if __name__ == "__main__":
    main()
