/*
 * Checks the wide-text helpers. FormatWide does printf-style conversions into a fixed char16_t
 * array and cuts the result to fit. CompareWide returns a sign for equal and ordered strings,
 * ParseWideInt reads a leading integer, and WideToUtf8 returns a byte count and cuts to the
 * buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

// Formats three integers into a 64-element array and returns the text; every format used here
// stays well below that length.
std::u16string Format3(const char16_t* fmt, int a, int b, int c) {
  char16_t buf[64];
  FormatWide(buf, fmt, a, b, c);
  return buf;
}

TEST(TextFormat, IntegerConversions) {
  // The argument 0 prints as 0, so "3:00" is 3 and then two zeros. Zero padding, left alignment,
  // width, both hex cases, %% and %c are also covered.
  struct Case {
    const char16_t* fmt;
    int a, b, c;
    const char16_t* expected;
  } cases[] = {
      {u"%d:%d%d", 3, 0, 0, u"3:00"},         {u".%d", 9, 0, 0, u".9"},
      {u"%d", -250, 0, 0, u"-250"},           {u"%05d|%-4d|%4d", 42, 7, -7, u"00042|7   |  -7"},
      {u"%x %X %u", 255, 255, 7, u"ff FF 7"}, {u"100%% %c", 'A', 0, 0, u"100% A"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format3(c.fmt, c.a, c.b, c.c), c.expected) << (int)c.a;
}

TEST(TextFormat, WideStringsAndCutting) {
  char16_t buf[32];
  FormatWide(buf, u"./map/mapchips/%s.png", u"stones");
  EXPECT_EQ(std::u16string(buf), u"./map/mapchips/stones.png");

  char16_t small[5];
  // A five-element array keeps four characters and the terminator, and FormatWide returns 4.
  EXPECT_EQ(FormatWide(small, u"%d", 1234567), 4);
  EXPECT_EQ(std::u16string(small), u"1234");
}

TEST(TextCompare, EqualAndOrdered) {
  EXPECT_EQ(CompareWide(u"stones", u"stones"), 0);
  EXPECT_LT(CompareWide(u"abc", u"abd"), 0);
  // Of two strings with the same start, the longer one orders after.
  EXPECT_GT(CompareWide(u"abcd", u"abc"), 0);
  EXPECT_EQ(CompareWide(u"", u""), 0);
}

TEST(TextParse, SignsDigitsAndJunk) {
  // Leading spaces and one sign are read, and reading stops at the first non-digit. Text with no
  // digits gives 0, and the largest int is read exactly.
  struct Case {
    const char16_t* text;
    int value;
  } cases[] = {
      {u"12", 12}, {u"+5", 5},        {u"-3", -3}, {u"  -3", -3}, {u"", 0},
      {u"abc", 0}, {u"12#width", 12}, {u"-", 0},   {u"007", 7},   {u"2147483647", 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(ParseWideInt(c.text), c.value);
}

TEST(TextUtf8, ConvertsAndCuts) {
  char out[16];
  // Returns the bytes written, not counting the terminator.
  EXPECT_EQ(WideToUtf8(u"Data_b", out, sizeof out), 6u);
  EXPECT_STREQ(out, "Data_b");
  EXPECT_EQ(WideToUtf8(u"\u00e9\u3042", out, sizeof out), 5u);  // 2 + 3 bytes
  EXPECT_STREQ(out, "\xc3\xa9\xe3\x81\x82");
  char tiny[3];
  // A three-byte buffer keeps two bytes and the terminator.
  WideToUtf8(u"abcdef", tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "ab");
}

}  // namespace
