// Reading numbers from command lines and scripts the same way on every build, and quoting what
// was read back into a message with nothing but text in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/shared/option_text.h"

namespace {

TEST(SimOptionText, DecimalsReadAsPeopleWriteThem) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"0", 0.0},       {"1", 1.0},
      {"-0.25", -0.25}, {".5", 0.5},
      {"2.", 2.0},      {"1e1", 10.0},
      {"1E-2", 0.01},   {"1e+3", 1000.0},
      {"0.1", 0.1},     {"1079.99999", 1079.99999},
      {"-0", -0.0},     {"1.7976931348623157e308", 1.7976931348623157e308},
  };
  for (const auto& c : cases) {
    double v = -123.0;
    ASSERT_TRUE(shared::parseDecimal(c.text, v)) << c.text;
    // The same bits as the correctly rounded value.
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(SimOptionText, TextThatIsNoPlainDecimalIsRefused) {
  for (const char* text :
       {"",       "+1",     " 1",        "1 ",  "-",    ".",    "e5",       "1e",    "1e+",
        "1.5s",   "0x10",   "0x1p3",     "inf", "-inf", "nan",  "infinity", "1e400", "-1e400",
        "1e-400", "1e-310", "-2.5e-320", "1,5", "--1",  "1..2", "1e5.5"}) {
    double v = 7.0;
    EXPECT_FALSE(shared::parseDecimal(text, v)) << "\"" << text << "\"";
    EXPECT_EQ(v, 7.0) << "a refused text must leave the value alone: " << text;
  }
}

TEST(SimOptionText, QuotedEscapesEverythingThatIsNotText) {
  struct Case {
    std::string raw;
    std::string shown;
  };
  const Case cases[] = {
      {"play", "\"play\""},
      {"a b", "\"a b\""},
      {std::string("\0", 1), "\"\\x00\""},
      {"\x1b[31mred", "\"\\x1b[31mred\""},
      {"tab\there", "\"tab\\x09here\""},
      {"\x7f", "\"\\x7f\""},
      {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
      // UTF-8 text stays; broken, overlong and surrogate sequences and C1 controls do not.
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"\xe2\x82\xac \xf0\x9f\x90\x9c", "\"\xe2\x82\xac \xf0\x9f\x90\x9c\""},
      {"\xc3", "\"\\xc3\""},
      {"\xc0\xaf", "\"\\xc0\\xaf\""},
      {"\xe0\x80\xaf", "\"\\xe0\\x80\\xaf\""},
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},
      {"\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},
      {"\xc2\x85", "\"\\xc2\\x85\""},
      {"\xff\xfe", "\"\\xff\\xfe\""},
  };
  for (const auto& c : cases) EXPECT_EQ(shared::quoted(c.raw), c.shown) << c.shown;
}

}  // namespace
