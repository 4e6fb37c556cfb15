// Screen rectangles: left, top, right, bottom, with y growing downward.
#pragma once

struct MkRect {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;

    MkRect() = default;
    constexpr MkRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

    float GetWidth() const { return right - left; }
    float GetHeight() const { return bottom - top; }
    // Empty when it has no area (right <= left or bottom <= top).
    bool IsEmpty() const { return !(right > left) || !(bottom > top); }
    bool IsNull() const { return left == 0.0f && top == 0.0f && right == 0.0f && bottom == 0.0f; }

    // Smallest rectangle holding both.
    void Merge(const MkRect& r)
    {
        left = r.left < left ? r.left : left;
        top = r.top < top ? r.top : top;
        right = r.right > right ? r.right : right;
        bottom = r.bottom > bottom ? r.bottom : bottom;
    }
    // Common part; false (and this left as the empty overlap) when they do not overlap.
    bool Intersect(const MkRect& r)
    {
        left = r.left > left ? r.left : left;
        top = r.top > top ? r.top : top;
        right = r.right < right ? r.right : right;
        bottom = r.bottom < bottom ? r.bottom : bottom;
        return !IsEmpty();
    }
    bool IsInside(float x, float y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

inline bool operator==(const MkRect& a, const MkRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Screen rectangles as the portal pass gathers and narrows them.
// Grows `target` to hold `other` too.
inline void RectUnion(MkRect& target, const MkRect& other)
{
    target.left = other.left < target.left ? other.left : target.left;
    target.top = other.top < target.top ? other.top : target.top;
    target.right = other.right > target.right ? other.right : target.right;
    target.bottom = other.bottom > target.bottom ? other.bottom : target.bottom;
}

// Clips `target` to `other` and answers whether they overlap. The edges do not count alike: a
// rectangle touching `target` only on its left or top edge is disjoint (false, and `target` is
// left as it was), one touching it only on its right or bottom edge overlaps (true, and `target`
// becomes a strip of no width or no height). Rectangles of no area follow the same rule: a point
// on the right edge overlaps, a point on the left edge does not. Unlike MkRect::Intersect, a
// disjoint pair leaves `target` untouched.
inline bool RectIntersect(MkRect& target, const MkRect& other)
{
    if (other.right <= target.left || other.left > target.right || other.bottom <= target.top ||
        other.top > target.bottom)
        return false;
    target.left = other.left > target.left ? other.left : target.left;
    target.top = other.top > target.top ? other.top : target.top;
    target.right = other.right < target.right ? other.right : target.right;
    target.bottom = other.bottom < target.bottom ? other.bottom : target.bottom;
    return true;
}
