// The price text of every price and counter: scales, halves to even, and no locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "ui/DigitsToCharPriceConverter.h"

using game::DigitsToCharPriceConverter;

TEST(DigitsToCharPriceConverter, ScalesRoundsAndWrites) {
    struct Case {
        float value;
        bool free;
        const char* text;
    } cases[] = {
        {0, true, "FREE"},       {0, false, "0"},       {999, false, "999"},        {1000, false, "1K"},
        {1250, false, "1.2K"},   {1350, false, "1.4K"}, {999999, false, "1000K"},   {1e6f, false, "1M"},
        {2.5e9f, false, "2.5B"}, {1e15f, false, "1AA"}, {12.34f, false, "12.3"},    {-5000, false, "-5000"},
        {5, true, "5"},          {1e12f, false, "1T"},  {3.76e21f, false, "3.8AC"}, {2e24f, false, "2AD"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DigitsToCharPriceConverter::Convert(c.value, c.free), c.text) << c.value;
}

TEST(DigitsToCharPriceConverter, ThePointStaysAPointInAnyLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // A comma locale when the machine has one; the text must not change either way.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) std::setlocale(LC_ALL, "fr_FR.UTF-8");
    EXPECT_EQ(DigitsToCharPriceConverter::Convert(1250, false), "1.2K");
    EXPECT_EQ(DigitsToCharPriceConverter::Convert(12.34f, false), "12.3");
    std::setlocale(LC_ALL, before.c_str());
}
