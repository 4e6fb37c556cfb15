// Software rasterizer and PNG output.
#include "player/Raster.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <png.h>
#include <stb/stb_easy_font.h>

namespace {

// Draws shaded triangles, lines, flat shapes and text into a picture held in memory, and writes
// that picture out as a PNG. A Canvas keeps two buffers of one entry per pixel, colour and depth,
// both indexed row by row from the top. FillTriangle and DrawLine test and update the depth
// buffer, so their order matters little where depths differ. The flat shapes go through Blend,
// which ignores depth and paints over what is there, so they belong after the 3D drawing.
// Coordinates are in pixels, with pixel x covering x to x + 1 and its centre at x + 0.5.
constexpr float LINE_DEPTH_BIAS = 1e-4f;

// Twice the signed area of (a, b, p): which side of the edge a -> b the point p is on.
inline float Edge(float ax, float ay, float bx, float by, float px, float py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Cuts the segment a -> b (z carried along) to the picture grown by one pixel (Liang-Barsky).
// false when nothing of it is inside.
bool ClipToPicture(MkVector& a, MkVector& b, int width, int height)
{
    // t0 and t1 bound the part kept: a side the segment enters through (p < 0) raises t0, one it
    // leaves through lowers t1. With width 100 and x going from -51 to 149, t0 is -50 / -200 =
    // 0.25 and t1 is 152 / 200 = 0.76, which gives x = -1 and x = 101.
    float t0 = 0.0f, t1 = 1.0f;
    float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {a.x + 1.0f, width + 1.0f - a.x, a.y + 1.0f, height + 1.0f - a.y};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: it is either wholly outside, or this side does
        // not limit it. Handling it here also avoids a division by zero.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f)
                return false;
            continue;
        }
        float t = q[i] / p[i];
        if (p[i] < 0.0f)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return false;
    // Both ends are computed from the old a, so a is overwritten last.
    MkVector from(a.x + dx * t0, a.y + dy * t0, a.z + dz * t0);
    b = MkVector(a.x + dx * t1, a.y + dy * t1, a.z + dz * t1);
    a = from;
    return true;
}

// The fraction is cut off, not rounded: 127.9 gives 127.
unsigned char ClampByte(float value) { return static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f)); }

} // namespace

// Brightness above 1 lightens until a channel reaches its limit: 200 * 1.5 = 300 is stored as 255.
Rgb Shade(Rgb color, float brightness)
{
    return {ClampByte(color.R * brightness), ClampByte(color.G * brightness), ClampByte(color.B * brightness)};
}

// t = 0 gives color and t = 1 gives other; 100 towards 200 at 0.25 gives 125. A t outside 0 to 1
// goes past the two colours and is then clamped.
Rgb Mix(Rgb color, Rgb other, float t)
{
    return {ClampByte(color.R + (other.R - color.R) * t), ClampByte(color.G + (other.G - color.G) * t),
            ClampByte(color.B + (other.B - color.B) * t)};
}

// A side below 1 becomes 1, so there is at least one pixel. The buffers are sized from the clamped
// members, so Width and Height must stay declared before Pixels and Depth. Depth starts at
// infinity, so the first finite depth of 0 or more drawn at a pixel passes.
Canvas::Canvas(int width, int height, Rgb background)
    : Width(std::max(width, 1)), Height(std::max(height, 1)),
      Pixels(static_cast<size_t>(Width) * Height * 3),
      Depth(static_cast<size_t>(Width) * Height, std::numeric_limits<float>::infinity())
{
    for (size_t i = 0; i < Pixels.size(); i += 3) {
        Pixels[i] = background.R;
        Pixels[i + 1] = background.G;
        Pixels[i + 2] = background.B;
    }
}

// The coordinates are not checked here: x must be in 0 to Width - 1 and y in 0 to Height - 1.
Rgb Canvas::GetPixel(int x, int y) const
{
    const unsigned char* p = &Pixels[(static_cast<size_t>(y) * Width + x) * 3];
    return {p[0], p[1], p[2]};
}

// Tests the centre of each pixel in the triangle's bounding box, cut to the picture, against the
// three edges.
void Canvas::FillTriangle(const MkVector& a, const MkVector& b, const MkVector& c, Rgb color)
{
    if (!IsFinite(a) || !IsFinite(b) || !IsFinite(c))
        return;
    float area = Edge(a.x, a.y, b.x, b.y, c.x, c.y);
    if (std::fabs(area) < 1e-12f)
        return; // seen edge-on: nothing to fill
    // The area's sign tells the winding. Multiplying the edge values by it makes both windings
    // pass the same test, so back faces are filled too.
    float sign = area > 0.0f ? 1.0f : -1.0f;
    float inverseArea = 1.0f / area;
    int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    int x1 = std::min(Width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    int y1 = std::min(Height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y) {
        float py = y + 0.5f;
        for (int x = x0; x <= x1; ++x) {
            float px = x + 0.5f;
            // Each weight belongs to the corner opposite its edge, and the three add up to area.
            // For (0,0), (4,0), (0,4) the area is 16, and the centre (0.5, 0.5) gives 12, 2 and 2,
            // so z is 0.75, 0.125 and 0.125 of the corner depths. A centre on an edge counts as
            // inside.
            float w0 = Edge(b.x, b.y, c.x, c.y, px, py);
            float w1 = Edge(c.x, c.y, a.x, a.y, px, py);
            float w2 = Edge(a.x, a.y, b.x, b.y, px, py);
            if (w0 * sign < 0.0f || w1 * sign < 0.0f || w2 * sign < 0.0f)
                continue;
            // Depth after the perspective divide is affine on the screen: plain barycentric
            // interpolation is exact.
            float z = (w0 * a.z + w1 * b.z + w2 * c.z) * inverseArea;
            size_t at = static_cast<size_t>(y) * Width + x;
            // Written as a negation so that a NaN depth is refused as well. A negative depth is
            // dropped, and at equal depth the pixel drawn first stays.
            if (!(z >= 0.0f && z < Depth[at]))
                continue;
            Depth[at] = z;
            unsigned char* p = &Pixels[at * 3];
            p[0] = color.R;
            p[1] = color.G;
            p[2] = color.B;
        }
    }
}

void Canvas::DrawLine(const MkVector& a, const MkVector& b, Rgb color, float width)
{
    if (!IsFinite(a) || !IsFinite(b))
        return;
    // Clipped first, so that an end far outside costs nothing.
    MkVector from = a, to = b;
    if (!ClipToPicture(from, to, Width, Height))
        return;
    // One step per pixel along the longer axis, a square of `width` pixels at each step. Depth
    // after the perspective divide is affine along a projected line.
    float sx = to.x - from.x, sy = to.y - from.y, sz = to.z - from.z;
    int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(sx), std::fabs(sy)))));
    int size = std::max(1, static_cast<int>(std::lround(width)));
    // An odd size is centred on the line; an even one reaches one pixel further right and down.
    // Size 3 covers -1 to +1, size 4 covers -1 to +2.
    int offset = (size - 1) / 2;
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        int cx = static_cast<int>(std::floor(from.x + sx * t)) - offset;
        int cy = static_cast<int>(std::floor(from.y + sy * t)) - offset;
        // The bias brings the line slightly nearer, so that it wins the strict depth test against
        // a surface it lies on. The result is held at 0, whereas FillTriangle drops negative
        // depths.
        float z = std::max(0.0f, from.z + sz * t - LINE_DEPTH_BIAS);
        for (int y = cy; y < cy + size; ++y)
            for (int x = cx; x < cx + size; ++x) {
                if (x < 0 || y < 0 || x >= Width || y >= Height)
                    continue;
                size_t at = static_cast<size_t>(y) * Width + x;
                if (!(z < Depth[at]))
                    continue;
                Depth[at] = z;
                unsigned char* pixel = &Pixels[at * 3];
                pixel[0] = color.R;
                pixel[1] = color.G;
                pixel[2] = color.B;
            }
    }
}

// Drops pixels outside the picture, so the shape methods may pass coordinates beyond its edges.
void Canvas::Blend(int x, int y, Rgb color, float opacity)
{
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return;
    unsigned char* p = &Pixels[(static_cast<size_t>(y) * Width + x) * 3];
    if (opacity >= 1.0f) {
        p[0] = color.R;
        p[1] = color.G;
        p[2] = color.B;
        return;
    }
    p[0] = ClampByte(p[0] + (color.R - p[0]) * opacity);
    p[1] = ClampByte(p[1] + (color.G - p[1]) * opacity);
    p[2] = ClampByte(p[2] + (color.B - p[2]) * opacity);
}

// Takes the corners in either order and rounds outwards to whole pixels: x from 1.2 to 3.7 fills
// pixels 1, 2 and 3 at full opacity, without softened edges.
void Canvas::FillRect(float x0, float y0, float x1, float y1, Rgb color, float opacity)
{
    int ix0 = std::max(0, static_cast<int>(std::floor(std::min(x0, x1))));
    int ix1 = std::min(Width, static_cast<int>(std::ceil(std::max(x0, x1))));
    int iy0 = std::max(0, static_cast<int>(std::floor(std::min(y0, y1))));
    int iy1 = std::min(Height, static_cast<int>(std::ceil(std::max(y0, y1))));
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x)
            Blend(x, y, color, opacity);
}

// A pixel is filled when its centre is within the radius: radius 1 around (2, 2) fills the four
// pixels that meet there.
void Canvas::FillDisc(float cx, float cy, float radius, Rgb color, float opacity)
{
    int x0 = static_cast<int>(std::floor(cx - radius)), x1 = static_cast<int>(std::ceil(cx + radius));
    int y0 = static_cast<int>(std::floor(cy - radius)), y1 = static_cast<int>(std::ceil(cy + radius));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            if (dx * dx + dy * dy <= radius * radius)
                Blend(x, y, color, opacity);
        }
}

void Canvas::FillConvex(const MkVector2* points, int count, Rgb color, float opacity)
{
    if (count < 3)
        return;
    float top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    int y0 = std::max(0, static_cast<int>(std::floor(top)));
    int y1 = std::min(Height - 1, static_cast<int>(std::ceil(bottom)));
    // Each row through a convex polygon is one span: from the leftmost to the rightmost
    // crossing of its edges.
    for (int y = y0; y <= y1; ++y) {
        float py = y + 0.5f;
        float left = FLT_MAX, right = -FLT_MAX;
        for (int i = 0; i < count; ++i) {
            const MkVector2& a = points[i];
            const MkVector2& b = points[(i + 1) % count];
            // An edge counts when exactly one of its ends is at or above the row's centre line.
            // This skips horizontal edges, so the division below is never by zero, and counts a
            // corner lying on the line consistently.
            if ((a.y <= py) == (b.y <= py))
                continue;
            float x = a.x + (py - a.y) / (b.y - a.y) * (b.x - a.x);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (left > right)
            continue;
        // Keeps the pixels whose centres lie in the span: left 1.2 and right 3.7 give pixels 1 to
        // 3.
        int x0 = std::max(0, static_cast<int>(std::ceil(left - 0.5f)));
        int x1 = std::min(Width - 1, static_cast<int>(std::floor(right - 0.5f)));
        for (int x = x0; x <= x1; ++x)
            Blend(x, y, color, opacity);
    }
}

void Canvas::DrawFlatLine(float x0, float y0, float x1, float y1, Rgb color, float width, float opacity)
{
    MkVector from(x0, y0, 0.0f), to(x1, y1, 0.0f);
    if (!IsFinite(from) || !IsFinite(to) || !ClipToPicture(from, to, Width, Height))
        return;
    float sx = to.x - from.x, sy = to.y - from.y;
    int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(sx), std::fabs(sy)))));
    int size = std::max(1, static_cast<int>(std::lround(width)));
    int offset = (size - 1) / 2;
    // Squares at neighbouring steps overlap: a translucent line blends each pixel once.
    int boxX = static_cast<int>(std::floor(std::min(from.x, to.x))) - offset - 1;
    int boxY = static_cast<int>(std::floor(std::min(from.y, to.y))) - offset - 1;
    int boxW = static_cast<int>(std::ceil(std::fabs(sx))) + size + 3;
    int boxH = static_cast<int>(std::ceil(std::fabs(sy))) + size + 3;
    // One flag per pixel of the line's bounding box, with spare room at its sides. It stays empty
    // for an opaque line, where painting a pixel twice changes nothing.
    std::vector<unsigned char> covered;
    if (opacity < 1.0f)
        covered.assign(static_cast<size_t>(boxW) * boxH, 0);
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        int cx = static_cast<int>(std::floor(from.x + sx * t)) - offset;
        int cy = static_cast<int>(std::floor(from.y + sy * t)) - offset;
        for (int y = cy; y < cy + size; ++y)
            for (int x = cx; x < cx + size; ++x) {
                if (!covered.empty()) {
                    unsigned char& seen = covered[static_cast<size_t>(y - boxY) * boxW + (x - boxX)];
                    if (seen)
                        continue;
                    seen = 1;
                }
                Blend(x, y, color, opacity);
            }
    }
}

void Canvas::DrawText(float x, float y, const char* text, Rgb color, int scale)
{
    // The font gives each glyph as small rectangles (quads of four vertices, 16 bytes each).
    static char buffer[99999];
    int quads = stb_easy_font_print(0.0f, 0.0f, const_cast<char*>(text), nullptr, buffer, sizeof buffer);
    for (int q = 0; q < quads; ++q) {
        const float* v = reinterpret_cast<const float*>(buffer + q * 64);
        // Vertices 0 and 2 are opposite corners.
        float qx0 = v[0], qy0 = v[1], qx1 = v[8], qy1 = v[9];
        FillRect(x + qx0 * scale, y + qy0 * scale, x + qx1 * scale, y + qy1 * scale, color);
    }
}

int Canvas::TextWidth(const char* text, int scale) { return stb_easy_font_width(const_cast<char*>(text)) * scale; }

int Canvas::TextHeight(int scale) { return 8 * scale; }

// Writes to the caller's open file and leaves it open. libpng's simplified interface needs the
// structure zeroed and its version set first; the row stride of 0 means rows packed without
// padding, as Pixels holds them. On failure, error gets libpng's message.
bool Canvas::WritePng(FILE* file, std::string& error) const
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(Width);
    image.height = static_cast<png_uint_32>(Height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_stdio(&image, file, 0, Pixels.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}
