// The animations that the animation benchmarks play, and what playing them costs at the limit:
// the looping step, the default progression curve (the straight line from (0, 0) to (1, 1)), the
// three tracks at the step's frame and the local matrix they make, on contiguous arrays of keys
// and matrices with no host calls.
#pragma once

#include "math/MkMatrix.h"
#include "math/MkQuaternion.h"
#include "math/MkVector.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

constexpr int ANIMATION_KEYS = 5;         // per track, as a hand-made animation has
constexpr float ANIMATION_LENGTH = 40.0f; // frames of each timeline

// `count` animations of ANIMATION_KEYS position, rotation and scale keys at evenly spread
// frames, drawn at random (the same for a given count), with a duration each, and the hand
// loop's state: each animation's step and its entity's local matrix.
struct HandAnimations {
    std::vector<float> Durations, Steps, Frames;
    std::vector<MkVector> Positions, Scales;
    std::vector<MkQuaternion> Rotations; // unit
    std::vector<MkMatrix> Matrices;

    // Durations are whole milliseconds from 1,000 to 5,000.
    explicit HandAnimations(int count)
    {
        std::mt19937 random(12345);
        std::uniform_real_distribution<float> place(-100.0f, 100.0f), angle(-3.0f, 3.0f), size(0.5f, 2.0f);
        std::uniform_int_distribution<int> duration(1000, 5000);
        for (int k = 0; k < ANIMATION_KEYS; ++k)
            Frames.push_back(ANIMATION_LENGTH * static_cast<float>(k) / (ANIMATION_KEYS - 1));
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < ANIMATION_KEYS; ++k) {
                Positions.emplace_back(place(random), place(random), place(random));
                Rotations.push_back(
                    MkQuaternion::FromRotation(MkVector(angle(random), angle(random), 1.0f), angle(random)).Normalize());
                Scales.emplace_back(size(random), size(random), size(random));
            }
            Durations.push_back(static_cast<float>(duration(random)));
            Steps.push_back(0.0f);
            Matrices.push_back(MkMatrix::Identity());
        }
    }

    // One frame of every animation.
    void Run(float frameMs)
    {
        for (size_t i = 0; i < Matrices.size(); ++i) {
            float step = Steps[i] + frameMs / Durations[i];
            if (step > 1.0f)
                step -= std::trunc(step);
            Steps[i] = step;
            float y = step <= 0.0f ? 0.0f : step >= 1.0f ? 1.0f : step;
            float frame = y * ANIMATION_LENGTH;
            size_t keys = i * ANIMATION_KEYS;
            MkVector position = Sample(&Positions[keys], frame, Lerp);
            MkQuaternion rotation = Sample(&Rotations[keys], frame, Slerp);
            MkVector scale = Sample(&Scales[keys], frame, Lerp);
            MkMatrix& m = Matrices[i];
            MkQuaternionToMatrix(m, rotation);
            for (int axis = 0; axis < 3; ++axis)
                m.SetRow(axis, m.GetRow(axis) * scale[axis]);
            m.SetRow(3, position);
        }
    }

private:
    static MkVector Lerp(float t, const MkVector& a, const MkVector& b) { return a + (b - a) * t; }

    // The same interpolation as the host's, on one track.
    template <class T, class Blend> T Sample(const T* values, float frame, Blend blend) const
    {
        const float* frames = Frames.data();
        if (!(frame > frames[0]))
            return values[0];
        if (frame >= frames[ANIMATION_KEYS - 1])
            return values[ANIMATION_KEYS - 1];
        int next = static_cast<int>(std::upper_bound(frames, frames + ANIMATION_KEYS, frame) - frames);
        float t = (frame - frames[next - 1]) / (frames[next] - frames[next - 1]);
        return blend(t, values[next - 1], values[next]);
    }
};
