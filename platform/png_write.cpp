/*
 * Writes a surface of 0xAARRGGBB pixels to a PNG file as 8-bit RGB, or as RGBA when the surface
 * has alpha. WritePng checks the surface, opens the file, makes libpng's structs and converts
 * every row into a byte array first. Only then does it hand over to WriteRows, which makes the
 * libpng calls under setjmp. WritePng always destroys the structs and closes the file itself, on
 * success and on failure.
 */
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/internal.h"
#include "platform/os.h"

namespace plat {
namespace {

// libpng reports errors by longjmp, so this part holds no C++ objects.
bool WriteRows(png_structp png, png_infop info, FILE* f, int w, int h, bool alpha,
               png_bytepp rows) {
  // A libpng error longjmps back here and the function returns false; the caller still frees the
  // structs and closes the file.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const Surface& s) {
  // Pixels past w x h are ignored; a shorter buffer is refused before any file is created.
  if (s.w <= 0 || s.h <= 0 || s.px.size() < static_cast<size_t>(s.w) * s.h) return false;
  FILE* f = os::OpenFile(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  // Rows are converted before setjmp so that no C++ object lives across it.
  const int channels = s.hasAlpha ? 4 : 3;
  std::vector<png_byte> bytes(static_cast<size_t>(s.w) * s.h * channels);
  std::vector<png_bytep> rows(s.h);
  for (int y = 0; y < s.h; ++y) {
    png_bytep row = bytes.data() + static_cast<size_t>(y) * s.w * channels;
    rows[y] = row;
    const uint32_t* src = s.Row(y);
    for (int x = 0; x < s.w; ++x) {
      const uint32_t p = src[x];
      // Red, green and blue come from bits 16, 8 and 0 of each pixel; alpha (bits 24) is written
      // fourth only for RGBA.
      row[x * channels + 0] = static_cast<png_byte>(p >> 16);
      row[x * channels + 1] = static_cast<png_byte>(p >> 8);
      row[x * channels + 2] = static_cast<png_byte>(p);
      if (channels == 4) row[x * channels + 3] = static_cast<png_byte>(p >> 24);
    }
  }
  const bool ok = WriteRows(png, info, f, s.w, s.h, s.hasAlpha, rows.data());
  png_destroy_write_struct(&png, &info);
  // fclose runs even when writing failed, and a failed final flush also turns the result false.
  return std::fclose(f) == 0 && ok;
}

}  // namespace plat
