// PNG files of every colour type and bit depth into 0xAARRGGBB surfaces.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/internal.h"
#include "platform/os.h"

namespace plat {

namespace {

// Pictures larger than the game can use are refused rather than allocated
// on the word of a possibly corrupt header.
constexpr png_uint_32 kMaxSide = kMaxImageSide;

// The decoded picture as 8-bit RGBA in malloc memory: libpng reports errors
// with longjmp, which must not skip any C++ destructor, so the decoder keeps
// everything it allocates here and the caller frees it.
struct Decoded {
  png_bytep rgba = nullptr;
  png_bytepp rows = nullptr;
  png_uint_32 w = 0, h = 0;
  bool hasAlpha = false;
  char warning[96] = "";
  char error[200] = "not a readable PNG image";
};

// libpng's first warning explains the error that may follow it ("Image width
// exceeds user limit in IHDR" before "Invalid IHDR data").
void Warn(png_structp png, png_const_charp message) {
  auto* d = static_cast<Decoded*>(png_get_error_ptr(png));
  if (d->warning[0] == 0) std::snprintf(d->warning, sizeof d->warning, "%s", message);
}
[[noreturn]] void Fail(png_structp png, png_const_charp message) {
  auto* d = static_cast<Decoded*>(png_get_error_ptr(png));
  if (d->warning[0] != 0)
    std::snprintf(d->error, sizeof d->error, "%s (%s)", message, d->warning);
  else
    std::snprintf(d->error, sizeof d->error, "%s", message);
  png_longjmp(png, 1);
}

bool Decode(FILE* f, Decoded* d) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d, Fail, Warn);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  d->hasAlpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // Palette to RGB, grey below 8 bits to 8, tRNS to an alpha channel, 16 bits
  // scaled to 8 (rounded), grey to RGB, and opaque alpha where there is none.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  d->w = png_get_image_width(png, info);
  d->h = png_get_image_height(png, info);
  const size_t stride = static_cast<size_t>(d->w) * 4;
  if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected row layout");
  d->rgba = static_cast<png_bytep>(std::malloc(stride * d->h));
  d->rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * d->h));
  if (!d->rgba || !d->rows) png_error(png, "out of memory");
  for (png_uint_32 y = 0; y < d->h; ++y) d->rows[y] = d->rgba + stride * y;
  png_read_image(png, d->rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool ReadPng(const std::string& path, Surface* out, std::string* why) {
  std::string ignored;
  if (why == nullptr) why = &ignored;
  FILE* f = OpenRegularFileStream(path.c_str(), nullptr, why);
  if (!f) return false;
  const int64_t size = os::RegularFileSize(f);
  if (size < 0) {
    *why = std::strerror(errno);
    std::fclose(f);
    return false;
  }
  if (size > kMaxImageFileBytes) {
    std::fclose(f);
    *why = "larger than " + std::to_string(kMaxImageFileBytes >> 20) + " MiB";
    return false;
  }
  Decoded d;
  const bool ok = Decode(f, &d);
  std::fclose(f);
  if (!ok) *why = d.error;
  if (ok) {
    out->w = static_cast<int>(d.w);
    out->h = static_cast<int>(d.h);
    out->hasAlpha = d.hasAlpha;
    out->px.resize(static_cast<size_t>(d.w) * d.h);
    const png_bytep b = d.rgba;
    for (size_t i = 0; i < out->px.size(); ++i) {
      out->px[i] = static_cast<uint32_t>(b[4 * i + 3]) << 24 |
                   static_cast<uint32_t>(b[4 * i]) << 16 |
                   static_cast<uint32_t>(b[4 * i + 1]) << 8 | b[4 * i + 2];
    }
  }
  std::free(d.rows);
  std::free(d.rgba);
  return ok;
}

}  // namespace plat
