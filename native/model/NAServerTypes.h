// What SQL generation must know of a column's PostgreSQL type (the type's code, pg_type.oid, that
// the catalogue and the result sets give; 0 when none is known): the types that must be compared
// as their text, and the types read and written through another type than their own.
#pragma once

class INAItemDescription;

// A type the server compares as text itself: text, varchar, bpchar, name, and an unknown type.
bool NA_bServerTypeIsText(unsigned nServerType);
// A type with no equality of its own (json, xml and their arrays): any comparison of such a
// column is one of its text.
bool NA_bServerTypeComparedAsText(unsigned nServerType);
// The type a column is selected as, when its own text is not to be read (money, whose text
// follows lc_monetary, is read as the number it holds); null when the column is read as it is.
const wchar_t* NA_pszServerTypeReadAs(unsigned nServerType);
// The type a literal written for the column is cast to (a number for a money column is money
// whatever lc_monetary says); null when the literal stands as it is.
const wchar_t* NA_pszServerTypeWrittenAs(unsigned nServerType);
// A date-time or time of day the server holds to the microsecond, or as an instant of a zone:
// timestamp, timestamptz, time and timetz. The host holds such a value to the millisecond and
// without its zone, so its copy may stand for several values of the server's.
bool NA_bServerTypeFinerThanHost(unsigned nServerType);
// timestamptz: an instant, which the session's time zone writes and reads as a local time.
bool NA_bServerTypeIsInstant(unsigned nServerType);
// A type the server can sort (a btree ordering of its own or of a type it reads as): false for
// the geometric types, xid and cid, json and xml, which an ORDER BY refuses.
bool NA_bServerTypeOrders(unsigned nServerType);
// The characters a text item holds: the declared length of a char(n) or varchar(n) the server
// described, whose slot on a Unicode connection takes n characters of any plane (4n + 4 bytes);
// the logical size of any other item.
unsigned NA_nItemCharacters(const INAItemDescription* piItem);
// A type held as a memo whose values the server sorts as the host compares them: text, the
// character strings without a length, bytea, the bit strings, interval and jsonb.
bool NA_bServerMemoTypeOrders(unsigned nServerType);
