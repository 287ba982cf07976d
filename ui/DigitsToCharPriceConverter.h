#pragma once
// DigitsToCharPriceConverter: the short text of every price, profit and counter: at most one
// decimal and a letter suffix from a thousand on ("1.2K", "2.5B", "1AA"). Stateless.
//
// The scale is the largest threshold the value reaches (single-precision thresholds 1e3 ... 1e24;
// "K" and "M" divide in single precision, the larger ones in double); then the scaled value is
// rounded to one decimal, halves to the even neighbour, and written in the shortest form with a
// point, no grouping and no trailing ".0", whatever the process locale. Negative values and
// values below 1000 keep no suffix. 0 with availableFree reads "FREE".

#include <string>

namespace game {

class DigitsToCharPriceConverter {
public:
    static std::string Convert(float value, bool availableFree);
};

}  // namespace game
