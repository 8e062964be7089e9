// PNG (libpng) and PBM files of one-bit pictures.
#include "kit/surface_image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>

namespace kit {

namespace {

std::size_t RowBytes(int width) {
    return static_cast<std::size_t>((width + 7) / 8);
}

bool Fits(const std::vector<std::uint8_t>& rows, int width, int height) {
    return width > 0 && height > 0 && rows.size() >= RowBytes(width) * height;
}

// libpng reports errors by a long jump back here; nothing with a destructor lives in this frame.
bool EncodePng(std::FILE* file, const std::uint8_t* rows, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // One bit per pixel, greyscale: 1 is white, and the leftmost pixel is the top bit, exactly
    // the layout of the packed rows.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rows + RowBytes(width) * y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes the file under a temporary name and gives it the real one only when it is complete.
template <typename Encode>
bool WriteFile(const std::string& path, Encode encode) {
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    const bool encoded = encode(file);
    const bool closed = std::fclose(file) == 0;
    if (!encoded || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rows, int width,
              int height) {
    if (!Fits(rows, width, height)) return false;
    return WriteFile(path,
                     [&](std::FILE* file) { return EncodePng(file, rows.data(), width, height); });
}

bool WritePbm(const std::string& path, const std::vector<std::uint8_t>& rows, int width,
              int height) {
    if (!Fits(rows, width, height)) return false;
    return WriteFile(path, [&](std::FILE* file) {
        const std::string header =
            "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
        if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return false;
        const std::size_t bytes = RowBytes(width);
        // In PBM 1 is black: the bits are inverted, and the unused bits of a row's last byte
        // stay 0.
        const auto lastMask = static_cast<std::uint8_t>(0xFF << ((8 - width % 8) % 8));
        std::vector<std::uint8_t> row(bytes);
        for (int y = 0; y < height; ++y) {
            for (std::size_t i = 0; i < bytes; ++i)
                row[i] = static_cast<std::uint8_t>(~rows[bytes * y + i]);
            row[bytes - 1] &= lastMask;
            if (std::fwrite(row.data(), 1, bytes, file) != bytes) return false;
        }
        return true;
    });
}

bool ReadPng(const std::string& path, std::vector<std::uint8_t>& rows, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> grey(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    const std::size_t bytes = RowBytes(width);
    rows.assign(bytes * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (grey[static_cast<std::size_t>(y) * width + x] > 127)
                rows[bytes * y + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return true;
}

}  // namespace kit
