// Texts of the system are bytes of the Western code page (1252).
#pragma once

#include <cstdint>
#include <string>

uint32_t cp1252_to_unicode(unsigned char c);
std::string cp1252_to_utf8(const char* text);
// Characters that the code page has no byte for are dropped.
std::string utf8_to_cp1252(const char* text);
