#include "scanfile/CMVException.h"

#include "scanfile/SfErrors.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A heap copy of text, or null when there is no text or no memory.
std::unique_ptr<char[]> CopyText(const char* text)
{
    if (!text)
        return nullptr;
    const std::size_t n = std::strlen(text) + 1;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[n]);
    if (copy)
        std::memcpy(copy.get(), text, n);
    return copy;
}

}  // namespace

CMVException::CMVException(const char* text) : message_(CopyText(text)) {}

CMVException::CMVException(const std::string& text) : message_(CopyText(text.c_str())) {}

CMVException::CMVException(const CMVException& other) : message_(CopyText(other.message_.get())) {}

CMVException& CMVException::operator=(const CMVException& other)
{
    if (this != &other)
        message_ = CopyText(other.message_.get());
    return *this;
}

CMVException::~CMVException() = default;

void CMVException::SetMessage(const char* text)
{
    if (text)
        message_ = CopyText(text);
}

CMVSFileException::CMVSFileException(int code) : CMVException(sf_error_text(code)), code_(code) {}

std::string CMVSFileException::Detail() const
{
    return std::string(detail_.data());
}

void CMVSFileException::SetDetail(const char* bytes, std::size_t count)
{
    detail_.fill('\0');
    if (bytes)
        std::memcpy(detail_.data(), bytes, std::min(count, kDetailSize));
}
