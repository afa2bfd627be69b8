// Files through DOS (int 21h), for the helper: whole files in, whole files out.
#pragma once

#include <stdint.h>

// Reads up to size bytes of the file name; the count read, or -1.
int ReadWholeFile(const char* name, void* into, uint16_t size);
// Creates (or empties) the file name with count bytes; false on a failure.
bool WriteWholeFile(const char* name, const void* bytes, uint16_t count);
