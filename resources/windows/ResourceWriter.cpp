/*
 * Values are appended to a growing byte vector low byte first, and Put16 and Put32 are built from
 * Put8. The string writers add a length byte or a terminator, then pad relative to the string's
 * own start. Patch16 and Patch32 overwrite bytes already written.
 */
#include "ResourceWriter.h"

#include <stdexcept>

namespace resources {

void ResourceWriter::Put16(unsigned value)
{
    Put8(value & 0xFF);
    Put8((value >> 8) & 0xFF);
}

void ResourceWriter::Put32(std::uint32_t value)
{
    Put16(value & 0xFFFF);
    Put16(value >> 16);
}

void ResourceWriter::PutCode(const char (&code)[5])
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(code[i]);
    Put32(value);
}

void ResourceWriter::PutCounted(const std::string& text)
{
    if (text.size() > 255) throw std::length_error("counted string longer than 255 characters");
    Put8(static_cast<unsigned>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void ResourceWriter::PutPaddedCounted(const std::string& text)
{
    const std::size_t start = bytes_.size();
    PutCounted(text);
    PadStringFrom(start);
}

void ResourceWriter::PutPaddedTerminated(const std::string& text)
{
    const std::size_t start = bytes_.size();
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    Put8(0);
    PadStringFrom(start);
}

void ResourceWriter::PadStringFrom(std::size_t start)
{
    // There is always at least one extra zero, then padding until the string's length is a
    // multiple of four. For example, a counted "abc" takes 4 bytes, grows to 5 with this zero, and
    // is padded to 8.
    Put8(0);
    while ((bytes_.size() - start) % 4 != 0) Put8(0);
}

void ResourceWriter::PutWide(const std::string& text)
{
    for (unsigned char c : text) {
        // A byte of 0x80 or more is not ASCII, and widening it alone would not give its UTF-16
        // character.
        if (c >= 0x80) throw std::invalid_argument("only ASCII texts are widened here");
        Put16(c);
    }
    Put16(0);
}

void ResourceWriter::PadTo4()
{
    while (bytes_.size() % 4 != 0) Put8(0);
}

void ResourceWriter::Patch16(std::size_t offset, unsigned value)
{
    // at() throws std::out_of_range for an offset past the bytes written, so only earlier output
    // can be patched.
    bytes_.at(offset) = static_cast<unsigned char>(value & 0xFF);
    bytes_.at(offset + 1) = static_cast<unsigned char>((value >> 8) & 0xFF);
}

void ResourceWriter::Patch32(std::size_t offset, std::uint32_t value)
{
    Patch16(offset, value & 0xFFFF);
    Patch16(offset + 2, value >> 16);
}

}  // namespace resources
