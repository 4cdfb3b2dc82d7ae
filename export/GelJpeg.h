#pragma once

#include <string>

class Gel;

// Writes the gel as the views show it (its display range, grey) into a new
// JPEG file in the temporary folder ($TMPDIR, else /tmp) named
// "tessarune-XXXXXX.jpg" with a unique part, created only for this call so
// that no other user can have prepared or can guess it. Quality 0-100.
// Returns the file's path; empty when the gel image cannot be read or the
// file cannot be written (a partial file is removed).
std::string WriteGelJpeg(Gel& gel, int quality);
