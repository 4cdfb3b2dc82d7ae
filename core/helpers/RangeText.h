#pragma once

#include <string>

// The text of a range field of the analysis dialogs applied to its current
// value, limited to [minimum, maximum] (the minimum wins when both apply):
// "" keeps the current value (not limited); ">" gives the maximum, "<" the
// minimum; "*=2", "+=2", "-=2", "/=2" apply the number to the current value
// (a division by 0 leaves it; when the number is not entirely numeric, the
// value read replaces the current one; another first character gives the
// number itself); anything else is read as a number. A number is the
// longest numeric beginning of its text, 0 when there is none.
double EvaluateValueExpression(const std::string& text, double minimum, double maximum, double current);

// The decimal integer between the first `open` and the next `close` after
// it ("gel (12)" gives 12); -1 when either is missing, nothing lies between
// them, or that part is not a complete decimal number.
int ParseIntBetween(const std::string& text, char open, char close);
