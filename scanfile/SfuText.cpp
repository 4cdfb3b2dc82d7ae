/*
 * Provides bounded copying, null-tolerant comparison, character tests and word wrapping on
 * NUL-terminated text. Characters pass through unsigned char before the C classification
 * functions, which are undefined for negative values other than EOF. sfu_word_wrap is built on
 * sfu_next_word, which it uses only to measure words, and assembles its result in a std::string
 * before copying it out.
 */
#include "scanfile/SfuText.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

int Lower(char c)
{
    return std::tolower(static_cast<unsigned char>(c));
}

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

// The remaining size still counts the byte under the terminator, so the returned end and size can
// be passed straight to the next call, which overwrites the NUL. Appending "pcuser" with 4 bytes
// left writes "pcu" and leaves 1; further calls then add nothing.
char* sfu_append_bounded(char* dst, std::size_t* remaining, const char* text)
{
    if (!dst || !remaining || *remaining == 0)
        return dst;
    std::size_t left = *remaining;
    if (text) {
        while (left > 1 && *text) {
            *dst++ = *text++;
            --left;
        }
    }
    *dst = '\0';
    *remaining = left;
    return dst;
}

int sfu_strncmp_null(const char* a, const char* b, std::size_t count)
{
    if (!a)
        return b ? -1 : 0;
    if (!b)
        return 1;
    return std::strncmp(a, b, count);
}

int sfu_strnicmp(const char* a, const char* b, std::size_t count)
{
    if (!a)
        return b ? -1 : 0;
    if (!b)
        return 1;
    for (std::size_t i = 0; i < count; ++i) {
        const int d = Lower(a[i]) - Lower(b[i]);
        // Equal characters that are both NUL end the comparison, which is why sfu_stricmp can pass
        // the largest size_t as its count. If only one text ends, the difference is already
        // nonzero.
        if (d != 0 || a[i] == '\0')
            return d;
    }
    return 0;
}

int sfu_stricmp(const char* a, const char* b)
{
    return sfu_strnicmp(a, b, static_cast<std::size_t>(-1));
}

void sfu_copy_ellipsis(char* buffer, const char* text, std::size_t size, bool ellipsis)
{
    if (!buffer || size == 0)
        return;
    if (!text) {
        buffer[0] = '\0';
        return;
    }
    const std::size_t length = std::strlen(text);
    if (length < size) {
        std::memcpy(buffer, text, length + 1);
        return;
    }
    std::memcpy(buffer, text, size - 1);
    buffer[size - 1] = '\0';
    if (!ellipsis || size <= 5)
        return;
    // The dots replace the last three characters kept. With size 11, "abcdef ghijkl" is first cut
    // to "abcdef ghi"; cut starts at 7, steps back over the blank to 6, and the result is
    // "abcdef...".
    std::size_t cut = size - 1 - 3;
    while (cut > 5 && buffer[cut - 1] == ' ')
        --cut;
    std::memcpy(buffer + cut, "...", 4);
}

bool sfu_is_alpha(const char* text)
{
    if (!text)
        return true;
    for (; *text; ++text)
        if (!std::isalpha(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

bool sfu_is_blank(const char* text)
{
    if (!text)
        return true;
    for (; *text; ++text) {
        const auto c = static_cast<unsigned char>(*text);
        if (c >= 0x80 || !std::isspace(c))
            return false;
    }
    return true;
}

const char* sfu_default_user(char* buffer, std::size_t size)
{
    static constexpr const char* kUser = "pcuser";
    if (buffer && size > 0) {
        std::size_t left = size;
        sfu_append_bounded(buffer, &left, kUser);
    }
    return kUser;
}

std::size_t sfu_next_word(const char* text, char* word, std::size_t wordSize, std::size_t* length)
{
    std::size_t pos = 0;
    if (!text) {
        if (word && wordSize)
            word[0] = '\0';
        if (length)
            *length = 0;
        return 0;
    }
    while (text[pos] && IsSpace(text[pos]))
        ++pos;
    const std::size_t start = pos;
    while (text[pos] && !IsSpace(text[pos]))
        ++pos;
    const std::size_t n = pos - start;
    if (word && wordSize) {
        const std::size_t copy = n < wordSize - 1 ? n : wordSize - 1;
        std::memcpy(word, text + start, copy);
        word[copy] = '\0';
    }
    if (length)
        *length = n;
    return pos;
}

// With width 10 and margin 2, "aaaa bbbb cc" takes "aaaa" and a blank (length 5), then "bbbb"
// (length 9). That has reached the soft limit of 8, so no blank follows and "cc" opens a second
// line.
int sfu_word_wrap(char* output, std::size_t outSize, int* starts, int slots, const char* text, int width,
                  int margin)
{
    if (!output || outSize == 0)
        return 0;
    output[0] = '\0';
    if (!text)
        return 0;
    if (starts && slots > 0)
        starts[0] = 0;
    std::string out;
    int lines = 0;
    int lineLength = 0;
    std::size_t pos = 0;
    const int soft = width - margin;
    for (;;) {
        std::size_t n = 0;
        const std::size_t next = sfu_next_word(text + pos, nullptr, 0, &n);
        if (n == 0)
            break;
        // next is the offset just after the word and n its length, so the word starts at next - n,
        // past any leading white space.
        const std::string word(text + pos + next - n, n);
        pos += next;
        const int wordLength = static_cast<int>(n);
        if (lines == 0) {
            lines = 1;
        } else if (lineLength >= soft || lineLength + wordLength >= width) {
            if (starts) {
                // Giving up here leaves output as the empty string set at the start, because the
                // assembled text is copied only after the loop. Offsets already stored in starts
                // remain.
                if (lines >= slots)
                    return -1;
                out.push_back('\0');
                starts[lines] = static_cast<int>(out.size());
            } else {
                out.push_back('\n');
            }
            ++lines;
            lineLength = 0;
        }
        // A word that would overflow the output ends the text there.
        if (out.size() + word.size() + 3 > outSize) {
            break;
        }
        out += word;
        lineLength += wordLength;
        if (lineLength < soft) {
            out.push_back(' ');
            ++lineLength;
            if (word.back() == '.') {
                out.push_back(' ');
                ++lineLength;
            }
        }
    }
    // The 3 spare bytes in the fit test cover two blanks and the terminator. A separator added
    // before a word that then does not fit can still bring out up to outSize, so the copy is
    // clamped.
    const std::size_t copy = out.size() < outSize - 1 ? out.size() : outSize - 1;
    std::memcpy(output, out.data(), copy);
    output[copy] = '\0';
    return lines;
}
