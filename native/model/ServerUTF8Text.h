// A server's UTF-8 text straight into the UTF-16 units of a record slot, without the platform's
// conversion and its wide copy: one pass, no allocation. Only well-formed UTF-8 is read here
// (shortest forms, no surrogates, nothing above U+10FFFF); any other text is left to the
// platform's conversion, whose rules for damaged text then apply.
#pragma once

// The n bytes at psz decoded into at most nRoom UTF-16 units at pbyDestination (any byte
// alignment, native byte order): a character beyond U+FFFF takes a surrogate pair, and the first
// character that does not fit ends the units written, as the platform's conversion ends them. The
// units written, or -1 when the text is not well-formed UTF-8 (what was written then means
// nothing).
int NA_nServerUTF8ToUTF16(const char* psz, unsigned long n, unsigned char* pbyDestination, int nRoom);

// The n bytes at psz widened into n wide characters at pszOut when they are all ASCII (which UTF-8
// writes as itself); false at the first byte that is not, pszOut then meaning nothing.
bool NA_bServerASCIIToWide(const char* psz, unsigned long n, wchar_t* pszOut);

// Whether the n bytes at psz are well-formed UTF-8 whose characters are, one for one, the nChars
// 32-bit characters at pszWide: what the platform's conversion would make of them, found without
// making it. False at the first difference and for any text that is not well-formed.
bool NA_bServerUTF8EqualsWide(const char* psz, unsigned long n, const wchar_t* pszWide, unsigned long nChars);

// Whether the n bytes at psz are well-formed UTF-8, as the readings above take it.
bool NA_bServerUTF8WellFormed(const char* psz, unsigned long n);
