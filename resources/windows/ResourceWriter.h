// Little-endian byte writer for the module's binary resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace resources {

using Bytes = std::vector<unsigned char>;

class ResourceWriter {
public:
    void Put8(unsigned value) { bytes_.push_back(static_cast<unsigned char>(value)); }
    void Put16(unsigned value);
    void Put32(std::uint32_t value);

    // A four-character code is an integer whose most significant byte is the
    // first character; stored little-endian its characters appear reversed.
    void PutCode(const char (&code)[5]);

    // Length byte, then the characters, nothing after.
    void PutCounted(const std::string& text);

    // Property-list strings: the characters with their length byte (counted)
    // or terminator (zero-terminated), at least one more zero byte, then zeros
    // up to the next multiple of four bytes of the string.
    void PutPaddedCounted(const std::string& text);
    void PutPaddedTerminated(const std::string& text);

    // UTF-16 characters of an ASCII text followed by a zero character.
    void PutWide(const std::string& text);

    void PadTo4();
    void Append(const Bytes& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
    void Patch16(std::size_t offset, unsigned value);
    void Patch32(std::size_t offset, std::uint32_t value);

    std::size_t Size() const { return bytes_.size(); }
    const Bytes& Data() const { return bytes_; }

private:
    void PadStringFrom(std::size_t start);

    Bytes bytes_;
};

}  // namespace resources
