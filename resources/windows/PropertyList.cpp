#include "ModuleNames.h"
#include "ResourceData.h"

#include <stdexcept>

namespace resources {
namespace {

// Deep documents are admitted by the enable condition below, which a host
// evaluates in place of these flags.
const unsigned char kModeFlags[4] = {
    0x5F,  // grayscale, RGB, CMYK, HSL, HSB, multichannel (not bitmap, not indexed)
    0xC0,  // duotone, Lab
    0x00,
    0x00,
};

const char kEnableCondition[] =
    "in (PSHOP_ImageMode, RGBMode) ||PSHOP_ImageDepth == 16 ||PSHOP_ImageDepth == 32";

// Filter cases in the format's order: flat without and with selection,
// floating selection, editable transparency without and with selection,
// protected transparency without and with selection.
constexpr unsigned kWhiteMatte = 4;
constexpr unsigned kDontCopySource = 1u << 0;
constexpr unsigned kWorksWithBlankData = 1u << 1;
constexpr unsigned kFiltersLayerMasks = 1u << 2;
constexpr unsigned kWritesOutsideSelection = 1u << 3;
constexpr unsigned kWithoutSelection = kDontCopySource | kWorksWithBlankData | kFiltersLayerMasks;
constexpr unsigned kWithSelection = kWithoutSelection | kWritesOutsideSelection;
const unsigned kCaseFlags[7] = {kWithoutSelection, kWithSelection,    kWithSelection, kWithoutSelection,
                                kWithSelection,    kWithoutSelection, kWithSelection};

class PropertyListWriter {
public:
    explicit PropertyListWriter(unsigned count) : count_(count)
    {
        out_.Put16(1);
        out_.Put32(0);
        out_.Put32(count);
    }

    // Each property's data ends on a multiple of four bytes.
    void Add(const char (&key)[5], ResourceWriter data)
    {
        data.PadTo4();
        out_.PutCode("8BIM");
        out_.PutCode(key);
        out_.Put32(0);
        out_.Put32(static_cast<std::uint32_t>(data.Size()));
        out_.Append(data.Data());
        ++written_;
    }

    // The header's count must match what follows or the host stops reading.
    Bytes Finish() const
    {
        if (written_ != count_) throw std::logic_error("property count does not match the properties");
        return out_.Data();
    }

private:
    ResourceWriter out_;
    unsigned count_;
    unsigned written_ = 0;
};

ResourceWriter Code(const char (&code)[5])
{
    ResourceWriter w;
    w.PutCode(code);
    return w;
}

ResourceWriter Word32(std::uint32_t value)
{
    ResourceWriter w;
    w.Put32(value);
    return w;
}

ResourceWriter TerminologyLink()
{
    ResourceWriter w;
    w.Put32(0);
    w.PutCode(kScriptingCode);
    w.PutCode(kScriptingCode);
    w.Put16(kTerminologyId);
    w.PutPaddedTerminated(kTerminologyScope);
    return w;
}

ResourceWriter Modes()
{
    ResourceWriter w;
    for (unsigned char flags : kModeFlags) w.Put8(flags);
    return w;
}

ResourceWriter FilterCases()
{
    ResourceWriter w;
    for (unsigned flags : kCaseFlags) {
        w.Put8(kWhiteMatte);  // input
        w.Put8(kWhiteMatte);  // output
        w.Put8(flags);
        w.Put8(0);
    }
    return w;
}

}  // namespace

Bytes PropertyList()
{
    PropertyListWriter pipl(10);
    ResourceWriter text;

    pipl.Add("kind", Code("8BFM"));
    text = {};
    text.PutPaddedCounted(kMenuName);
    pipl.Add("name", text);
    text = {};
    text.PutPaddedCounted(kCategory);
    pipl.Add("catg", text);
    pipl.Add("vers", Word32(0x00040000));  // interface 4.0: major in the high half
    text = {};
    text.PutPaddedTerminated(kEntryPoint);
    pipl.Add("8664", text);
    pipl.Add("hstm", TerminologyLink());
    pipl.Add("mode", Modes());
    text = {};
    text.PutPaddedTerminated(kEnableCondition);
    pipl.Add("enbl", text);
    pipl.Add("wnsc", Word32(1));
    pipl.Add("fici", FilterCases());
    return pipl.Finish();
}

}  // namespace resources
