// PNG pictures as tests read them back: width, height and 8-bit RGB pixels, read with libpng.
#pragma once

#include "player/outputs/pictures/Raster.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

struct Picture {
    int Width = 0, Height = 0;
    std::vector<unsigned char> Rgb8;
    Rgb At(int x, int y) const
    {
        const unsigned char* p = &Rgb8[(static_cast<size_t>(y) * Width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

// The picture in the PNG file at `path`; a file that cannot be read is a test failure.
inline Picture ReadPng(const std::string& path)
{
    Picture picture;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "cannot read " << path << ": " << image.message;
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    picture.Width = static_cast<int>(image.width);
    picture.Height = static_cast<int>(image.height);
    picture.Rgb8.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.Rgb8.data(), 0, nullptr))
        ADD_FAILURE() << "cannot decode " << path << ": " << image.message;
    return picture;
}
