// stNALiteralSpan: where one parameter's literal lies in a formatted SQL text, so that a server
// that takes its values apart from the text can be sent the text with placeholders and the values
// beside it.
#pragma once

#include <cstddef>

struct stNALiteralSpan {
    // Byte offset and length of the literal in the 8-bit text.
    size_t nAt;
    size_t nLength;
    // The parameter is compared with a column the server holds as text: any text the literal holds
    // is a value of the column's type.
    bool bTextColumn;
    // The literal holds the value of the row a browse goes on from, read in that field of the
    // result (the select list's place of its column); -1 for any other value (a bound, a value
    // sought).
    int nRowField = -1;
};
