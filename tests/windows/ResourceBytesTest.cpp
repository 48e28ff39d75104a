// The generated binary resources against bytes and structures written
// independently here.
#include "ByteCompare.h"
#include "ExpectedResources.h"
#include "ResourceData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(ResourceBytes, PropertyListMatchesHandWrittenBytes)
{
    const resources::Bytes pipl = resources::PropertyList();
    EXPECT_TRUE(SameBytes(expected::kPropertyList, pipl.data(), pipl.size()));
}

TEST(ResourceBytes, TerminologyMatchesHandWrittenBytes)
{
    const resources::Bytes aete = resources::Terminology();
    EXPECT_TRUE(SameBytes(expected::kTerminology, aete.data(), aete.size()));
}

// A reader for the version resource's tree, written from the format and not
// from the generator: length, value length, type, key, padding to four bytes,
// value, then children each starting on four bytes, until length.
struct VersionNode {
    unsigned length = 0;
    unsigned valueLength = 0;
    unsigned type = 0;
    std::string key;
    std::vector<unsigned char> value;
    std::vector<VersionNode> children;
};

class VersionReader {
public:
    explicit VersionReader(const resources::Bytes& bytes) : bytes_(bytes) {}

    // Parses the node that begins at start and, by recursion, its children. Offsets are absolute
    // in the buffer, so alignment to four bytes is counted from the buffer's first byte.
    VersionNode Read(std::size_t start)
    {
        VersionNode node;
        node.length = Word(start);
        node.valueLength = Word(start + 2);
        node.type = Word(start + 4);
        std::size_t at = start + 6;
        // Reads the key as 16-bit characters up to a zero word. Each one is cut to char, so only
        // characters below 256 come through unchanged.
        for (unsigned c; (c = Word(at)) != 0; at += 2) node.key += static_cast<char>(c);
        // Skips the key's zero terminator, then pads to the next multiple of four.
        at = Align(at + 2);
        // Type 1 marks text, whose value length counts 16-bit characters: "15.0" with its
        // terminator has value length 5 and takes 10 bytes. Any other type counts bytes.
        const std::size_t valueBytes = node.type == 1 ? node.valueLength * 2u : node.valueLength;
        // Checked throws before either iterator can point past the buffer's end.
        node.value.assign(bytes_.begin() + Checked(at, valueBytes), bytes_.begin() + at + valueBytes);
        at = Align(at + valueBytes);
        const std::size_t end = start + node.length;
        // Children fill the rest of the node. Each starts on four bytes and is skipped by its own
        // length, so one wrong length shifts every later sibling.
        while (at < end) {
            node.children.push_back(Read(at));
            at = Align(at + node.children.back().length);
        }
        // The last child may end on the node's end or in its padding. Landing anywhere else, such
        // as past it, means the lengths disagree.
        if (at != Align(end)) throw std::runtime_error("children overrun their parent: " + node.key);
        return node;
    }

private:
    // Rounds up to a multiple of four: 30 gives 32, and 32 stays 32.
    static std::size_t Align(std::size_t at) { return (at + 3) & ~std::size_t{3}; }
    std::size_t Checked(std::size_t at, std::size_t size) const
    {
        if (at + size > bytes_.size()) throw std::runtime_error("read past the end");
        return at;
    }
    unsigned Word(std::size_t at) const
    {
        Checked(at, 2);
        // Little-endian: the bytes 0x34, 0x12 give 0x1234.
        return bytes_[at] | (bytes_[at + 1] << 8);
    }

    // Held by reference, so the buffer must outlive the reader.
    const resources::Bytes& bytes_;
};

// Turns ASCII text into the little-endian 16-bit form the resource stores, ending in a zero
// character: "15.0" gives 10 bytes.
std::vector<unsigned char> Wide(const std::string& text)
{
    std::vector<unsigned char> out;
    for (char c : text) {
        out.push_back(static_cast<unsigned char>(c));
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

TEST(ResourceBytes, VersionInfoTree)
{
    const resources::Bytes bytes = resources::VersionInfo();
    const VersionNode root = VersionReader(bytes).Read(0);
    // The root's length covers the whole resource, so no bytes trail the tree.
    EXPECT_EQ(root.length, bytes.size());
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    EXPECT_EQ(root.type, 0u);

    const std::uint32_t fixed[13] = {0xFEEF04BD, 0x00010000, 0x000F0000, 0, 0x000F0000, 0, 0x3F,
                                     0,          0x00040004, 2,          0, 0,          0};
    // The root is type 0, so its value length counts bytes: 13 words of four bytes give 52.
    ASSERT_EQ(root.valueLength, sizeof fixed);
    for (int i = 0; i < 13; ++i) {
        const unsigned char* p = &root.value[4 * i];
        // The top byte is widened before the shift by 24, so that a byte of 0x80 or more does not
        // overflow int.
        EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24, fixed[i]) << "fixed field " << i;
    }

    ASSERT_EQ(root.children.size(), 2u);
    const VersionNode& strings = root.children[0];
    EXPECT_EQ(strings.key, "StringFileInfo");
    ASSERT_EQ(strings.children.size(), 1u);
    const VersionNode& table = strings.children[0];
    EXPECT_EQ(table.key, "040904b0");

    const std::string company = "Dravolimex Project";
    const std::pair<const char*, std::string> keys[] = {
        {"Comments", ""},
        {"CompanyName", company},
        {"FileDescription", "Dravolimex"},
        {"FileVersion", "15.0"},
        {"InternalName", "Dravolimex"},
        {"LegalCopyright", "Copyright (C) 2026 Dravolimex Project. All rights reserved."},
        {"LegalTrademarks", ""},
        {"OriginalFilename", "Dravolimex"},
        {"PrivateBuild", ""},
        {"ProductName", company + " Dravolimex"},
        {"ProductVersion", "15.0"},
        {"SpecialBuild", ""},
    };
    // Children are matched by index, so the strings must appear in this order.
    ASSERT_EQ(table.children.size(), std::size(keys));
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        const VersionNode& s = table.children[i];
        SCOPED_TRACE(keys[i].first);
        EXPECT_EQ(s.key, keys[i].first);
        EXPECT_EQ(s.type, 1u);
        if (keys[i].second.empty()) {
            // No terminator either: the value is absent, not a zero character.
            EXPECT_EQ(s.valueLength, 0u);
            // The length is the header plus the key and its terminator, rounded up: "Comments"
            // gives 6 + 18 = 24, and "LegalTrademarks" gives 6 + 32 = 38, rounded up to 40.
            EXPECT_EQ(s.length, (6 + 2 * (s.key.size() + 1) + 3) & ~3u);
        } else {
            // The value length counts the terminator, and the value is compared with Wide's
            // output, terminator included.
            EXPECT_EQ(s.valueLength, keys[i].second.size() + 1);
            EXPECT_EQ(s.value, Wide(keys[i].second));
        }
    }

    const VersionNode& vars = root.children[1];
    EXPECT_EQ(vars.key, "VarFileInfo");
    ASSERT_EQ(vars.children.size(), 1u);
    EXPECT_EQ(vars.children[0].key, "Translation");
    EXPECT_EQ(vars.children[0].type, 0u);
    // Read as two little-endian 16-bit words, these bytes give 0x0409 and 0x04B0, the two halves
    // of the string table's key.
    EXPECT_EQ(vars.children[0].value, (std::vector<unsigned char>{0x09, 0x04, 0xB0, 0x04}));
}

}  // namespace
