#pragma once
// Writing a one-bit picture as an image file: PNG (one bit per pixel, greyscale, 1 = white, so
// that a set pixel looks lit as on the screen) and binary PBM (P4, where 1 is black by the
// format's definition, so the bits are inverted to keep set pixels white).
// The picture is given as packed rows: (width + 7) / 8 bytes a row, top row first, the leftmost
// pixel in the most significant bit, 1 a set pixel.
// The file takes its name only when it is complete; false when it could not be written.

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rows, int width,
              int height);
bool WritePbm(const std::string& path, const std::vector<std::uint8_t>& rows, int width,
              int height);

// Reads a PNG back into packed rows (any bit depth or colour type: a pixel is set when its
// luminance is above half); false when the file is not a readable PNG.
bool ReadPng(const std::string& path, std::vector<std::uint8_t>& rows, int& width, int& height);

}  // namespace kit
