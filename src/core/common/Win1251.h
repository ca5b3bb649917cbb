#pragma once
// Configuration names are stored as Windows-1251 bytes in records, pages and
// files; these convert them to and from UTF-8 for display and editing.
#include <string>
#include <string_view>

namespace calderix {

// Every byte maps to one Unicode character (0x98, unassigned in the code page,
// maps to U+0098 so that any byte string survives a round trip).
std::string Win1251ToUtf8(std::string_view bytes);

// Characters without a Windows-1251 byte become '?'; malformed UTF-8 bytes
// also become '?'.
std::string Utf8ToWin1251(std::string_view utf8);

// Number of characters (code points) of a UTF-8 text.
std::size_t Utf8Length(std::string_view utf8);

}  // namespace calderix
