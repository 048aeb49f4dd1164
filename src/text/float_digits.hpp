#pragma once
// The shortest decimal digits that read back to a double, and Go's ways of
// laying them out (strconv's 'f', 'e' and 'g' with precision -1).

#include <string>

namespace monitoring::text {

struct FloatDigits {
  bool negative = false;
  std::string digits;  // significant digits without leading zeros, "0" for zero
  int exponent = 0;    // decimal exponent of the first digit (d.ddd x 10^exponent)
};

FloatDigits ShortestDigits(double value);

// Plain decimal notation, as Go's strconv 'f' with precision -1.
std::string LayoutFixed(const FloatDigits& d);
// Exponent notation with at least two exponent digits, as Go's 'e'.
std::string LayoutExponent(const FloatDigits& d);
// Go's %v of a float64 (strconv 'g', precision -1): exponent form when the
// exponent is below -4 or at least 6, else plain ("1e+06", "123456", "1e-05").
std::string FormatGoFloat(double value);

}  // namespace monitoring::text
