// Software rasterizer and PNG output.
#include "player/outputs/pictures/Raster.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <png.h>
#include <stb/stb_easy_font.h>

namespace {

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
    float t0 = 0.0f, t1 = 1.0f;
    float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {a.x + 1.0f, width + 1.0f - a.x, a.y + 1.0f, height + 1.0f - a.y};
    for (int i = 0; i < 4; ++i) {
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
    MkVector from(a.x + dx * t0, a.y + dy * t0, a.z + dz * t0);
    b = MkVector(a.x + dx * t1, a.y + dy * t1, a.z + dz * t1);
    a = from;
    return true;
}

unsigned char ClampByte(float value) { return static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f)); }

// A pixel coordinate from a float, held within [lo, hi] before it is converted (a float past the
// range of int has no int value); NaN gives lo.
int ToPixel(float value, int lo, int hi)
{
    if (!(value > static_cast<float>(lo)))
        return lo;
    if (value >= static_cast<float>(hi))
        return hi;
    return static_cast<int>(value);
}

// The font draws the printable ASCII characters 32 to 126 only: every other character (one
// UTF-8 sequence, or one byte that is not valid UTF-8) is drawn as a question mark.
std::string FontText(const char* text)
{
    std::string out;
    for (const auto* s = reinterpret_cast<const unsigned char*>(text ? text : ""); *s;) {
        unsigned char c = *s;
        if (c >= 32 && c <= 126) {
            out.push_back(static_cast<char>(c));
            ++s;
            continue;
        }
        out.push_back('?');
        int length = c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
        int i = 1;
        while (i < length && (s[i] & 0xC0) == 0x80)
            ++i;
        s += i;
    }
    return out;
}

} // namespace

Rgb Shade(Rgb color, float brightness)
{
    return {ClampByte(color.R * brightness), ClampByte(color.G * brightness), ClampByte(color.B * brightness)};
}

Rgb Mix(Rgb color, Rgb other, float t)
{
    return {ClampByte(color.R + (other.R - color.R) * t), ClampByte(color.G + (other.G - color.G) * t),
            ClampByte(color.B + (other.B - color.B) * t)};
}

Canvas::Canvas(int width, int height, Rgb background)
    : Width(std::max(width, 1)), Height(std::max(height, 1)),
      Pixels(static_cast<size_t>(Width) * Height * 3),
      Depth(static_cast<size_t>(Width) * Height, std::numeric_limits<float>::infinity()),
      TilesX((Width + TILE - 1) / TILE), TilesY((Height + TILE - 1) / TILE),
      TileCovered(static_cast<size_t>(TilesX) * TilesY, 0), TileFarthest(static_cast<size_t>(TilesX) * TilesY, 0.0f)
{
    for (size_t i = 0; i < Pixels.size(); i += 3) {
        Pixels[i] = background.R;
        Pixels[i + 1] = background.G;
        Pixels[i + 2] = background.B;
    }
}

Rgb Canvas::GetPixel(int x, int y) const
{
    const unsigned char* p = &Pixels[(static_cast<size_t>(y) * Width + x) * 3];
    return {p[0], p[1], p[2]};
}

void Canvas::SetPixel(int x, int y, Rgb color)
{
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return;
    unsigned char* p = &Pixels[(static_cast<size_t>(y) * Width + x) * 3];
    p[0] = color.R, p[1] = color.G, p[2] = color.B;
}

void Canvas::FillTriangle(const MkVector& a, const MkVector& b, const MkVector& c, Rgb color)
{
    if (!IsFinite(a) || !IsFinite(b) || !IsFinite(c))
        return;
    float area = Edge(a.x, a.y, b.x, b.y, c.x, c.y);
    if (std::fabs(area) < 1e-12f)
        return; // seen edge-on: nothing to fill
    float sign = area > 0.0f ? 1.0f : -1.0f;
    float inverseArea = 1.0f / area;
    float minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    float minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    if (maxX < 0.0f || maxY < 0.0f || minX > static_cast<float>(Width) || minY > static_cast<float>(Height))
        return; // off the picture
    int x0 = ToPixel(std::floor(minX), 0, Width - 1), x1 = ToPixel(std::ceil(maxX), 0, Width - 1);
    int y0 = ToPixel(std::floor(minY), 0, Height - 1), y1 = ToPixel(std::ceil(maxY), 0, Height - 1);
    float nearest = std::min({a.z, b.z, c.z});
    // Tile by tile: a tile whose every pixel is already nearer than the whole triangle is passed
    // over at once, which keeps a pile of large triangles drawn front to back near linear.
    for (int ty = y0 / TILE; ty <= y1 / TILE; ++ty) {
        for (int tx = x0 / TILE; tx <= x1 / TILE; ++tx) {
            size_t tile = static_cast<size_t>(ty) * TilesX + tx;
            int tileX0 = tx * TILE, tileY0 = ty * TILE;
            int tileX1 = std::min(tileX0 + TILE, Width), tileY1 = std::min(tileY0 + TILE, Height);
            if (TileCovered[tile] == TileArea(tile) && TileFarthest[tile] <= nearest)
                continue;
            for (int y = std::max(y0, tileY0); y <= std::min(y1, tileY1 - 1); ++y) {
                float py = y + 0.5f;
                for (int x = std::max(x0, tileX0); x <= std::min(x1, tileX1 - 1); ++x) {
                    float px = x + 0.5f;
                    float w0 = Edge(b.x, b.y, c.x, c.y, px, py);
                    float w1 = Edge(c.x, c.y, a.x, a.y, px, py);
                    float w2 = Edge(a.x, a.y, b.x, b.y, px, py);
                    if (w0 * sign < 0.0f || w1 * sign < 0.0f || w2 * sign < 0.0f)
                        continue;
                    // Depth after the perspective divide is affine on the screen: plain
                    // barycentric interpolation is exact.
                    float z = (w0 * a.z + w1 * b.z + w2 * c.z) * inverseArea;
                    size_t at = static_cast<size_t>(y) * Width + x;
                    if (z >= 0.0f && z < Depth[at])
                        Store(at, tile, z, color);
                }
            }
        }
    }
}

void Canvas::Store(size_t at, size_t tile, float z, Rgb color)
{
    bool first = Depth[at] == std::numeric_limits<float>::infinity();
    // Depths only come nearer: the farthest ever written bounds the tile's.
    TileFarthest[tile] = std::max(TileFarthest[tile], z);
    Depth[at] = z;
    unsigned char* p = &Pixels[at * 3];
    p[0] = color.R;
    p[1] = color.G;
    p[2] = color.B;
    if (first && ++TileCovered[tile] == TileArea(tile)) {
        // Covered at last: the bound becomes the tile's farthest depth now, which what was
        // drawn over earlier, far things (a grid line) no longer holds up.
        int x0 = static_cast<int>(tile % TilesX) * TILE, y0 = static_cast<int>(tile / TilesX) * TILE;
        float farthest = 0.0f;
        for (int y = y0; y < std::min(y0 + TILE, Height); ++y)
            for (int x = x0; x < std::min(x0 + TILE, Width); ++x)
                farthest = std::max(farthest, Depth[static_cast<size_t>(y) * Width + x]);
        TileFarthest[tile] = farthest;
    }
}

int Canvas::TileArea(size_t tile) const
{
    int x0 = static_cast<int>(tile % TilesX) * TILE, y0 = static_cast<int>(tile / TilesX) * TILE;
    return (std::min(x0 + TILE, Width) - x0) * (std::min(y0 + TILE, Height) - y0);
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
    int offset = (size - 1) / 2;
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;
        int cx = static_cast<int>(std::floor(from.x + sx * t)) - offset;
        int cy = static_cast<int>(std::floor(from.y + sy * t)) - offset;
        float z = std::max(0.0f, from.z + sz * t - LINE_DEPTH_BIAS);
        for (int y = cy; y < cy + size; ++y)
            for (int x = cx; x < cx + size; ++x) {
                if (x < 0 || y < 0 || x >= Width || y >= Height)
                    continue;
                size_t at = static_cast<size_t>(y) * Width + x;
                if (z < Depth[at])
                    Store(at, static_cast<size_t>(y / TILE) * TilesX + x / TILE, z, color);
            }
    }
}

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

void Canvas::FillRect(float x0, float y0, float x1, float y1, Rgb color, float opacity)
{
    int ix0 = ToPixel(std::floor(std::min(x0, x1)), 0, Width);
    int ix1 = ToPixel(std::ceil(std::max(x0, x1)), 0, Width);
    int iy0 = ToPixel(std::floor(std::min(y0, y1)), 0, Height);
    int iy1 = ToPixel(std::ceil(std::max(y0, y1)), 0, Height);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x)
            Blend(x, y, color, opacity);
}

void Canvas::FillDisc(float cx, float cy, float radius, Rgb color, float opacity)
{
    int x0 = ToPixel(std::floor(cx - radius), 0, Width), x1 = ToPixel(std::ceil(cx + radius), -1, Width - 1);
    int y0 = ToPixel(std::floor(cy - radius), 0, Height), y1 = ToPixel(std::ceil(cy + radius), -1, Height - 1);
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
    int y0 = ToPixel(std::floor(top), 0, Height);
    int y1 = ToPixel(std::ceil(bottom), -1, Height - 1);
    // Each row through a convex polygon is one span: from the leftmost to the rightmost
    // crossing of its edges.
    for (int y = y0; y <= y1; ++y) {
        float py = y + 0.5f;
        float left = FLT_MAX, right = -FLT_MAX;
        for (int i = 0; i < count; ++i) {
            const MkVector2& a = points[i];
            const MkVector2& b = points[(i + 1) % count];
            if ((a.y <= py) == (b.y <= py))
                continue;
            float x = a.x + (py - a.y) / (b.y - a.y) * (b.x - a.x);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (left > right)
            continue;
        int x0 = ToPixel(std::ceil(left - 0.5f), 0, Width);
        int x1 = ToPixel(std::floor(right - 0.5f), -1, Width - 1);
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
    std::string drawn = FontText(text);
    int quads = stb_easy_font_print(0.0f, 0.0f, drawn.data(), nullptr, buffer, sizeof buffer);
    for (int q = 0; q < quads; ++q) {
        const float* v = reinterpret_cast<const float*>(buffer + q * 64);
        // Vertices 0 and 2 are opposite corners.
        float qx0 = v[0], qy0 = v[1], qx1 = v[8], qy1 = v[9];
        FillRect(x + qx0 * scale, y + qy0 * scale, x + qx1 * scale, y + qy1 * scale, color);
    }
}

int Canvas::TextWidth(const char* text, int scale)
{
    std::string drawn = FontText(text);
    return stb_easy_font_width(drawn.data()) * scale;
}

int Canvas::TextHeight(int scale) { return 8 * scale; }

bool Canvas::WritePng(FILE* file, std::string& error) const
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(Width);
    image.height = static_cast<png_uint_32>(Height);
    image.format = PNG_FORMAT_RGB;
    errno = 0;
    if (!png_image_write_to_stdio(&image, file, 0, Pixels.data(), 0, nullptr)) {
        // The system's reason when a write failed (a full device), else the library's.
        error = errno ? std::strerror(errno) : image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}
