// The player's software rasterizer: an RGB picture with a depth buffer, filled triangles, thick
// lines, and overlays (discs, rectangles, text) drawn on top without depth. Screen points are
// pixels with (0, 0) at the top left and y growing downward; a pixel's centre is at +0.5; z is
// the depth, 0 nearest and 1 farthest, as the render context projects it.
#pragma once

#include "math/MkVector.h"
#include "player/view/Palette.h"

#include <cstdio>
#include <string>
#include <vector>

// The colour scaled by a brightness factor (clamped to the byte range).
Rgb Shade(Rgb color, float brightness);
// The colour moved toward `other` by t (0 keeps it, 1 gives `other`).
Rgb Mix(Rgb color, Rgb other, float t);

class Canvas {
public:
    Canvas(int width, int height, Rgb background);

    int GetWidth() const { return Width; }
    int GetHeight() const { return Height; }

    // Depth-tested: a pixel is written when it is nearer than what is there.
    void FillTriangle(const MkVector& a, const MkVector& b, const MkVector& c, Rgb color);
    // A line about `width` pixels wide, depth-tested. Lines are pulled slightly toward the
    // viewer so that an edge drawn on a surface shows.
    void DrawLine(const MkVector& a, const MkVector& b, Rgb color, float width = 1.0f);

    // Overlays, without depth. Opacity blends with what is there.
    void FillRect(float x0, float y0, float x1, float y1, Rgb color, float opacity = 1.0f);
    void FillDisc(float x, float y, float radius, Rgb color, float opacity = 1.0f);
    // A convex polygon, blended.
    void FillConvex(const MkVector2* points, int count, Rgb color, float opacity);
    void DrawFlatLine(float x0, float y0, float x1, float y1, Rgb color, float width = 1.0f, float opacity = 1.0f);
    // Text whose top left is (x, y); each font pixel becomes scale x scale pixels. The font has
    // the printable ASCII characters: any other character shows as a question mark.
    void DrawText(float x, float y, const char* text, Rgb color, int scale = 1);
    static int TextWidth(const char* text, int scale = 1);
    static int TextHeight(int scale = 1);

    Rgb GetPixel(int x, int y) const;
    // Writes the pixel as it is, without depth; outside the picture nothing.
    void SetPixel(int x, int y, Rgb color);
    float GetDepth(int x, int y) const { return Depth[static_cast<size_t>(y) * Width + x]; }

    // 8-bit RGB PNG.
    bool WritePng(FILE* file, std::string& error) const;

private:
    void Blend(int x, int y, Rgb color, float opacity);
    // Writes pixel `at` (in tile `tile`) at depth z, which passed the depth test.
    void Store(size_t at, size_t tile, float z, Rgb color);
    int TileArea(size_t tile) const; // pixels in the tile (fewer at the right and bottom edges)

    int Width, Height;
    std::vector<unsigned char> Pixels; // RGB rows, top to bottom
    std::vector<float> Depth;
    // Per square tile of TILE pixels a side: how many of its pixels hold a depth, and the
    // farthest depth ever written there, which bounds its depths once all are covered.
    static constexpr int TILE = 32;
    int TilesX, TilesY;
    std::vector<int> TileCovered;
    std::vector<float> TileFarthest;
};
