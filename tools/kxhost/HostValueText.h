// The host program's texts of values: an item's value as psql prints it in its unaligned form
// (booleans as t and f, dates "YYYY-MM-DD", times "HH:MM:SS.mmm" and timestamps
// "YYYY-MM-DD HH:MM:SS.mmm" without trailing zeros of the fraction, reals as the shortest text that
// reads back to the same number, decimals with their scale, binary as \x hexadecimal), and a value
// written in a script in those same forms made into a variant of the item's own type.
#pragma once

#include <string>
#include <string_view>

#include "native/model/NAItemType.h"

class CAny;
class INAItemDescription;

// The text of a value that is not NULL; an item description gives the decimals of a fixed-point
// value (may be null).
std::wstring g_wsValueText(const CAny& clValue, const INAItemDescription* piItem);
// A value the driver's SQL functions gave for a column of item type eType, as a browse prints the
// same value of such an item: booleans t and f, binary as \x hexadecimal, dates and times (given
// without their separators, "20200108101112123456+02") as "2020-01-08 10:11:12.123", cut to the
// millisecond and without the zone, as a record holds them. Any other value as its text.
std::wstring g_wsSQLValueText(const CAny& clValue, eNA_ITEMTYPE eType);
// The text made into a value of type nVQType (bNull: a NULL value of that type); false with the
// reason when the text is not a value of that type or out of its range. Types the program does not
// read itself are given as text, which the host's conversion turns into the item's type.
bool g_bValueFromText(CAny* pclValue, unsigned short nVQType, std::wstring_view wsText, bool bNull,
                      std::wstring* pwsError);
// \x and pairs of hexadecimal digits (UTF-8 text) made into a binary value; false with the reason.
bool g_bBytesFromHexa(CAny* pclValue, std::string_view sText, std::wstring* pwsError);
// Text of well-formed UTF-8 made into a wide text value, decoded straight into the host's string;
// false (nothing done) for malformed or empty text.
bool g_bWideTextFromUtf8(CAny* pclValue, std::string_view sText);
