#include "SettingsKeys.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace testhost {

namespace {

struct KeyType {
    const char* name;
    DescType type;
};

// The host knows the filter's keys and their types from its terminology.
const KeyType kKeys[] = {
    {"LmMo", typeBoolean}, {"ScV1", typeFloat}, {"ScV2", typeFloat},   {"ScV3", typeFloat},
    {"ScV4", typeFloat},   {"ScV5", typeFloat}, {"KERN", typeInteger}, {"Half", typeBoolean},
    {"LPFF", typeFloat},   {"Ints", typeFloat},
};

DescriptorKeyID KeyCode(const char* name) {
    return (DescriptorKeyID(static_cast<unsigned char>(name[0])) << 24) |
           (DescriptorKeyID(static_cast<unsigned char>(name[1])) << 16) |
           (DescriptorKeyID(static_cast<unsigned char>(name[2])) << 8) |
           DescriptorKeyID(static_cast<unsigned char>(name[3]));
}

std::string KeyName(DescriptorKeyID key) {
    return std::string{char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
}

// Whether a float holds `v` exactly, as it holds every number the plug-in
// records: it keeps them in single precision.
bool HeldByAFloat(double v) {
    return std::isinf(v) || (std::fabs(v) <= std::numeric_limits<float>::max() && double(float(v)) == v);
}

[[noreturn]] void Bad(std::string const& text, std::string const& why) {
    throw std::invalid_argument("bad setting '" + text + "': " + why);
}

}  // namespace

DescriptorItem ParseSetting(std::string const& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) Bad(text, "expected KEY=VALUE");
    const std::string name = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);

    const KeyType* known = nullptr;
    for (KeyType const& k : kKeys)
        if (name == k.name) known = &k;
    if (known == nullptr) Bad(text, "unknown key '" + name + "'");
    if (value.empty()) Bad(text, "no value");
    const DescriptorKeyID key = KeyCode(known->name);

    if (known->type == typeBoolean) {
        if (value == "true" || value == "1") return DescriptorItem::OfBoolean(key, true);
        if (value == "false" || value == "0") return DescriptorItem::OfBoolean(key, false);
        Bad(text, "expected true or false");
    }
    // Integers and floats are spelled alike: no spaces, no '+', digits in
    // the C locale; the filter keeps its floats in single precision, so a
    // value beyond that range, infinite or not a number is refused here.
    const char* last = value.data() + value.size();
    if (known->type == typeInteger) {
        std::int32_t v = 0;
        const auto parsed = std::from_chars(value.data(), last, v);
        if (parsed.ec != std::errc() || parsed.ptr != last) Bad(text, "expected a 32-bit integer");
        return DescriptorItem::OfInteger(key, v);
    }
    double v = 0.0;
    const auto parsed = std::from_chars(value.data(), last, v);
    if (parsed.ptr != last || (parsed.ec != std::errc() && parsed.ec != std::errc::result_out_of_range))
        Bad(text, "expected a number");
    // The range ends where rounding to single precision reaches infinity,
    // halfway from the largest float to 2^128, so that the largest float
    // printed in its shortest form (3.4028235e+38) reads back.
    if (parsed.ec != std::errc() || !std::isfinite(v) || std::fabs(v) >= 0x1.ffffffp127)
        Bad(text, "expected a finite number within the float range");
    return DescriptorItem::OfFloat(key, v);
}

std::string FormatSetting(DescriptorItem const& item) {
    std::string text = KeyName(item.key) + "=";
    if (item.type == typeBoolean) return text + (item.boolean != 0 ? "true" : "false");
    if (item.type == typeInteger) return text + std::to_string(item.integer);
    char digits[32];
    char* const end = digits + sizeof digits;
    // The shortest text that reads back as the same float; a value no float
    // holds (a record stored by another writer) as the same double.
    const auto printed = HeldByAFloat(item.real) ? std::to_chars(digits, end, static_cast<float>(item.real))
                                                 : std::to_chars(digits, end, item.real);
    return text + std::string(digits, printed.ptr);
}

}  // namespace testhost
