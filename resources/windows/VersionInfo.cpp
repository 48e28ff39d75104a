#include "ModuleNames.h"
#include "ResourceData.h"

#include <string>
#include <utility>

namespace resources {
namespace {

// One node of the version resource: length, value length, type, key,
// padding, value, then the children, each starting on a four-byte boundary.
struct VersionBlock {
    std::string key;
    bool isText = false;
    unsigned valueLength = 0;  // in characters for text, in bytes otherwise
    Bytes value;
    std::vector<VersionBlock> children;
};

Bytes Serialize(const VersionBlock& block)
{
    ResourceWriter w;
    w.Put16(0);  // length, patched below
    w.Put16(block.valueLength);
    w.Put16(block.isText ? 1 : 0);
    w.PutWide(block.key);
    w.PadTo4();
    w.Append(block.value);
    for (const VersionBlock& child : block.children) {
        w.PadTo4();
        w.Append(Serialize(child));
    }
    w.Patch16(0, static_cast<unsigned>(w.Size()));
    return w.Data();
}

// An empty value is stored as nothing at all, with length 0, so that a
// query for it reports length 0 rather than a lone terminator.
VersionBlock Text(std::string key, const std::string& value)
{
    VersionBlock block{std::move(key), true, 0, {}, {}};
    if (!value.empty()) {
        ResourceWriter w;
        w.PutWide(value);
        block.value = w.Data();
        block.valueLength = static_cast<unsigned>(value.size() + 1);
    }
    return block;
}

Bytes FixedInfo()
{
    ResourceWriter w;
    w.Put32(0xFEEF04BD);  // signature
    w.Put32(0x00010000);  // structure version
    w.Put32(0x000F0000);  // file version 15.0
    w.Put32(0x00000000);  //              .0.0
    w.Put32(0x000F0000);  // product version 15.0
    w.Put32(0x00000000);  //                 .0.0
    w.Put32(0x3F);        // flags mask
    w.Put32(0);           // flags
    w.Put32(0x00040004);  // Windows NT, 32-bit Windows interface
    w.Put32(2);           // dynamic-link library
    w.Put32(0);           // subtype
    w.Put32(0);           // date, high
    w.Put32(0);           // date, low
    return w.Data();
}

}  // namespace

Bytes VersionInfo()
{
    const std::string product = std::string(kCompanyName) + " Dravolimex";
    VersionBlock table{"040904b0", true, 0, {}, {
        Text("Comments", ""),
        Text("CompanyName", kCompanyName),
        Text("FileDescription", "Dravolimex"),
        Text("FileVersion", "15.0"),
        Text("InternalName", "Dravolimex"),
        Text("LegalCopyright", std::string(kCopyright) + ". " + kRightsReserved),
        Text("LegalTrademarks", ""),
        Text("OriginalFilename", "Dravolimex"),
        Text("PrivateBuild", ""),
        Text("ProductName", product),
        Text("ProductVersion", "15.0"),
        Text("SpecialBuild", ""),
    }};

    ResourceWriter translation;
    translation.Put16(0x0409);  // US English
    translation.Put16(0x04B0);  // Unicode
    VersionBlock var{"Translation", false, 4, translation.Data(), {}};

    const Bytes fixed = FixedInfo();
    VersionBlock root{"VS_VERSION_INFO", false, static_cast<unsigned>(fixed.size()), fixed, {
        VersionBlock{"StringFileInfo", true, 0, {}, {table}},
        VersionBlock{"VarFileInfo", true, 0, {}, {var}},
    }};
    return Serialize(root);
}

}  // namespace resources
