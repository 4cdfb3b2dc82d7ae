#pragma once

#include <string>

// A number as printf's "%g" writes it (six significant digits, the shorter of
// fixed and exponent form), always in the C locale: stored descriptions and
// reports must not change with the user's decimal separator.
std::string FormatG(double value);
