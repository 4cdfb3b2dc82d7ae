#pragma once

#include <cstddef>

// String functions shared by the whole scan-file library. Texts are
// NUL-terminated; a buffer size always includes the terminator.

// Copies characters of text while more than one byte remains, terminates,
// stores the remaining size and returns the new end (where the NUL is). With
// no room at all (remaining 0) nothing is written and dst is returned.
char* sfu_append_bounded(char* dst, std::size_t* remaining, const char* text);

// strncmp, with null texts: both null 0, only the first null -1, only the
// second null 1.
int sfu_strncmp_null(const char* a, const char* b, std::size_t count);
// Case-insensitive comparison (difference of the lower-cased characters),
// with the same null rules.
int sfu_stricmp(const char* a, const char* b);
int sfu_strnicmp(const char* a, const char* b, std::size_t count);

// Copies at most size - 1 characters and terminates (a null text gives an
// empty buffer; a null buffer or size 0 does nothing). With the ellipsis flag,
// when the text was cut and size is above 5, "..." ends the copy and blanks
// just before it are dropped (never below 5 characters).
void sfu_copy_ellipsis(char* buffer, const char* text, std::size_t size, bool ellipsis);

// True when every character is a letter (an empty or null text is true).
bool sfu_is_alpha(const char* text);
// True when the text holds only white space and no byte of 0x80 or above
// (an empty or null text is true).
bool sfu_is_blank(const char* text);

// The default user name "pcuser", also copied into the buffer when one is
// given (cut to its size).
const char* sfu_default_user(char* buffer = nullptr, std::size_t size = 0);

// Skips white space, copies the following run of non-white characters into
// word (cut to wordSize - 1), stores the run's full length and returns the
// offset just after the run.
std::size_t sfu_next_word(const char* text, char* word, std::size_t wordSize, std::size_t* length);

// Fills output (outSize bytes) with text wrapped to lines of width characters.
// A line ends before a word when it has reached width - margin characters or
// the word would make it reach width. After a word, while the line is shorter
// than width - margin, one blank follows, two after a full stop. With a starts
// array (slots entries) each line is NUL-terminated and its offset stored in
// the next slot (slot 0 holds 0); without one a newline separates the lines.
// Returns the number of lines, or -1 when there are more lines than slots. A
// text that does not fit into the output is cut at a word.
int sfu_word_wrap(char* output, std::size_t outSize, int* starts, int slots, const char* text, int width,
                  int margin);
