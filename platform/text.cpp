// Wide (UTF-16) text helpers: formatting, comparing, parsing, converting.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

// Appends while there is room, always leaving space for the terminator.
struct Out {
  // len counts the units written so far and never reaches cap, so buf[len] always has room for the
  // terminator that FormatWideN writes after its loop.
  char16_t* buf;
  size_t cap;
  size_t len = 0;
  // With cap 4 only three characters are kept; a fourth and every later one is dropped without
  // notice, so output is cut short rather than overrunning buf.
  void Put(char16_t c) {
    if (len + 1 < cap) buf[len++] = c;
  }
  // Each byte is widened as an unsigned char, so a byte above 0x7F becomes the unit of the same
  // value and is not decoded as UTF-8.
  void PutAscii(const char* s) {
    for (; *s; ++s) Put(static_cast<char16_t>(static_cast<unsigned char>(*s)));
  }
};

}  // namespace

// Returns the number of units actually written, not the number the full text would need, so
// truncated output returns capacity minus one. A null buffer or zero capacity returns 0 before any
// argument is read.
int FormatWideN(char16_t* buffer, size_t capacity, const char16_t* format, ...) {
  if (!buffer || capacity == 0) return 0;
  Out out{buffer, capacity};
  va_list args;
  va_start(args, format);
  for (const char16_t* f = format; f && *f; ++f) {
    if (*f != u'%') {
      out.Put(*f);
      continue;
    }
    // Collect one conversion: %[flags][width][.precision][length]conv
    std::string spec = "%";
    ++f;
    while (*f == u'-' || *f == u'0' || *f == u'+' || *f == u' ' || *f == u'#') spec += char(*f++);
    int width = -1, precision = -1;
    // A '*' width is read from the next int argument, ahead of the value itself; a negative one
    // ends up as no width at all.
    if (*f == u'*') {
      width = va_arg(args, int);
      ++f;
    } else {
      while (*f >= u'0' && *f <= u'9') width = (width < 0 ? 0 : width * 10) + (*f++ - u'0');
    }
    // A bare '.' means precision 0, so "%.s" copies none of the string.
    if (*f == u'.') {
      ++f;
      precision = 0;
      if (*f == u'*') {
        precision = va_arg(args, int);
        ++f;
      } else {
        while (*f >= u'0' && *f <= u'9') precision = precision * 10 + (*f++ - u'0');
      }
    }
    // One 'l' reads a long, and two or more read a long long.
    int longs = 0;
    while (*f == u'l') {
      ++longs;
      ++f;
    }
    if (*f == u'h') ++f;  // short values arrive promoted to int
    const char16_t conv = *f;
    // A format that ends in the middle of a conversion stops the output there, and the partial
    // conversion is dropped.
    if (conv == 0) break;
    char tmp[128];
    // The narrow spec is rebuilt for snprintf and rendered into tmp, which holds at most 127
    // characters: "%-8.3lx" becomes "%-", then "8", ".3", "l" and 'x'.
    auto fmt = [&](char c, auto value) {
      std::string s = spec;
      if (width >= 0) s += std::to_string(width);
      if (precision >= 0) s += "." + std::to_string(precision);
      if (longs == 1) s += "l";
      if (longs >= 2) s += "ll";
      s += c;
      std::snprintf(tmp, sizeof tmp, s.c_str(), value);
      out.PutAscii(tmp);
    };
    switch (conv) {
      case u'd':
      case u'i':
        if (longs >= 2)
          fmt('d', va_arg(args, long long));
        else if (longs == 1)
          fmt('d', va_arg(args, long));
        else
          fmt('d', va_arg(args, int));
        break;
      case u'u':
      case u'x':
      case u'X':
        if (longs >= 2)
          fmt(char(conv), va_arg(args, unsigned long long));
        else if (longs == 1)
          fmt(char(conv), va_arg(args, unsigned long));
        else
          fmt(char(conv), va_arg(args, unsigned int));
        break;
      case u'c': {
        out.Put(static_cast<char16_t>(va_arg(args, int)));
        break;
      }
      // The argument is a char16_t string, which snprintf cannot take, so padding is done here:
      // "abc" at width 6 gets three leading spaces. Padding is always spaces, even with the '0'
      // flag.
      case u's': {
        const char16_t* s = va_arg(args, const char16_t*);
        if (!s) s = u"(null)";
        size_t n = 0;
        while (s[n] && (precision < 0 || n < static_cast<size_t>(precision))) ++n;
        const bool left = spec.find('-') != std::string::npos;
        size_t pad = 0;
        if (width > 0 && static_cast<size_t>(width) > n) pad = static_cast<size_t>(width) - n;
        if (!left)
          for (size_t i = 0; i < pad; ++i) out.Put(u' ');
        for (size_t i = 0; i < n; ++i) out.Put(s[i]);
        if (left)
          for (size_t i = 0; i < pad; ++i) out.Put(u' ');
        break;
      }
      case u'%':
        out.Put(u'%');
        break;
      default:
        // Unknown conversion: shown as a bare character, no argument taken.
        out.Put(conv);
        break;
    }
  }
  va_end(args);
  buffer[out.len] = 0;
  return static_cast<int>(out.len);
}

// Compares by 16-bit unit value, with no locale or case folding, and returns -1, 0 or 1. A null
// argument counts as an empty string.
int CompareWide(const char16_t* a, const char16_t* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return (*a > *b) - (*a < *b);
}

// Skips spaces and tabs, takes one optional sign, then reads digits up to the first non-digit: "
// -12ab" gives -12, and text with no digits gives 0.
int ParseWideInt(const char16_t* text) {
  if (!text) return 0;
  while (*text == u' ' || *text == u'\t') ++text;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  // Digits beyond the range of int wrap around, as 32-bit arithmetic does.
  uint32_t value = 0;
  while (*text >= u'0' && *text <= u'9')
    value = value * 10u + static_cast<uint32_t>(*text++ - u'0');
  return static_cast<int>(negative ? 0u - value : value);
}

size_t WideToUtf8(const char16_t* text, char* out, size_t capacity) {
  std::string s;
  for (const char16_t* p = text; p && *p; ++p) {
    uint32_t c = *p;
    // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. A terminator after a high surrogate fails the range test, so
    // nothing past the end is read.
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(p[1]) - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate
    }
    // One to four bytes are used by range: U+00E9 becomes 0xC3 0xA9.
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else if (c < 0x800) {
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      s += static_cast<char>(0xE0 | (c >> 12));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (c >> 18));
      s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // The full UTF-8 length is returned even when out is null or too small, so a caller can detect
  // truncation when the result is at least capacity.
  if (out && capacity > 0) {
    const size_t n = s.size() < capacity - 1 ? s.size() : capacity - 1;
    std::memcpy(out, s.data(), n);
    out[n] = 0;
  }
  return s.size();
}
