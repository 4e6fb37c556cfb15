// The player's colours, in one place: the palette the scene's named entities take their colours
// from (the view gives each its own, SceneView.h), and the colours the pictures and the replay
// page draw everything else in. The page reads its colours from its data (PAGE_COLORS), so that
// a colour changed here changes in the pictures and on the page alike.
#pragma once

struct Rgb {
    unsigned char R = 0, G = 0, B = 0;
};

// Entities take these in turn, in the order they joined the view.
inline constexpr Rgb ENTITY_PALETTE[] = {{86, 180, 233}, {230, 159, 0},   {0, 158, 115},  {204, 121, 167},
                                         {240, 228, 66},  {213, 94, 0},    {160, 160, 255}, {170, 220, 120}};
inline constexpr int ENTITY_PALETTE_SIZE = sizeof ENTITY_PALETTE / sizeof ENTITY_PALETTE[0];

constexpr Rgb PaletteColor(int index)
{
    return ENTITY_PALETTE[index % ENTITY_PALETTE_SIZE];
}

inline constexpr Rgb BACKGROUND{26, 30, 38};
inline constexpr Rgb GRID{52, 58, 70};
inline constexpr Rgb GRID_AXIS{84, 92, 108};
inline constexpr Rgb LABEL{226, 230, 236};
inline constexpr Rgb CAMERA_COLOR{250, 204, 72};
inline constexpr Rgb AXIS_RIGHT{232, 76, 76};
inline constexpr Rgb AXIS_UP{96, 210, 96};
inline constexpr Rgb AXIS_DIR{88, 140, 255};
inline constexpr Rgb CURVE_COLOR{64, 214, 200};
inline constexpr Rgb PLACE_SHOWN{120, 200, 140};
inline constexpr Rgb PLACE_HIDDEN{120, 124, 132};
inline constexpr Rgb PORTAL_OPEN{250, 160, 60};
inline constexpr Rgb PORTAL_CLOSED{200, 70, 70};
inline constexpr Rgb OCCLUDER_COLOR{196, 132, 255}; // the map's occluder hulls
// What surfaces' colours are softened toward, so that markers and labels stand out on them.
inline constexpr Rgb SURFACE_SOFT{140, 144, 150};
// The page's own: its bars, its occluder hulls and their shadows.
inline constexpr Rgb PAGE_BARS{16, 19, 26};
inline constexpr Rgb PAGE_HULL{208, 112, 255};
inline constexpr Rgb PAGE_SHADOW{138, 92, 176};

// The colours the replay page draws with, by the names its script reads them under.
struct NamedColor {
    const char* Name;
    Rgb Color;
};
inline constexpr NamedColor PAGE_COLORS[] = {
    {"background", BACKGROUND},    {"bars", PAGE_BARS},          {"grid", GRID},
    {"gridAxis", GRID_AXIS},       {"label", LABEL},             {"camera", CAMERA_COLOR},
    {"right", AXIS_RIGHT},         {"up", AXIS_UP},              {"dir", AXIS_DIR},
    {"curve", CURVE_COLOR},        {"placeShown", PLACE_SHOWN},  {"placeHidden", PLACE_HIDDEN},
    {"portalOpen", PORTAL_OPEN},   {"portalClosed", PORTAL_CLOSED}, {"hull", PAGE_HULL},
    {"shadow", PAGE_SHADOW},       {"select", CAMERA_COLOR},     {"soft", SURFACE_SOFT}};
