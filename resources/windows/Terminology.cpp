#include "ModuleNames.h"
#include "ResourceData.h"

namespace resources {
namespace {

struct Parameter {
    const char* name;
    char key[5];
    char type[5];
    const char* description;
};

// Keys the host records for the event. Only "LmMo", "ScV1", "ScV2", "ScV3" and
// "KERN" are keys the filter reads; recorded actions depend on this exact list,
// so it stays as released.
const Parameter kParameters[] = {
    {"Horizontal", "Hrzn", "long", "horizontal position"},
    {"Vertical", "Vrtc", "long", "vertical position"},
    {"Intensity", "Intn", "doub", "Intensity"},
    {"inputRadius", "ScV3", "doub", "inputRadius"},
    {"scale1", "ScV1", "doub", "inputRadius"},
    {"LuminosityMode", "LmMo", "bool", "inputRadius"},
    {"scale2", "ScV2", "doub", "inputRadius"},
    {"Kernel", "KERN", "long", "inputRadius"},
};

// Terminology flags, most significant bit first.
constexpr unsigned kOptional = 1u << 15;
constexpr unsigned kEnumerated = 1u << 13;
constexpr unsigned kChangesState = 1u << 12;

}  // namespace

// The terminology format has no alignment: every field follows the previous
// one directly, so fields after a counted string may start at odd offsets.
Bytes Terminology()
{
    ResourceWriter w;
    w.Put16(1);
    w.Put8(1);  // major version
    w.Put8(0);  // minor version
    w.Put16(0);  // language
    w.Put16(0);  // script

    w.Put16(1);  // suites
    w.PutCounted(kCategory);
    w.PutCounted("Adobe example plug-ins");
    w.PutCode(kScriptingCode);
    w.Put16(1);  // level
    w.Put16(1);  // version

    w.Put16(1);  // events
    w.PutCounted(kMenuName);
    w.PutCounted("filter plug-in");
    w.PutCode(kScriptingCode);
    w.PutCode(kScriptingCode);
    w.PutCode("null");  // no reply
    w.PutCounted("");
    w.Put16(0);
    w.PutCode("#ImR");  // direct parameter: the image
    w.PutCounted("");
    w.Put16(kOptional | kEnumerated | kChangesState);

    w.Put16(sizeof kParameters / sizeof kParameters[0]);
    for (const Parameter& p : kParameters) {
        w.PutCounted(p.name);
        w.PutCode(p.key);
        w.PutCode(p.type);
        w.PutCounted(p.description);
        w.Put16(0);
    }

    w.Put16(0);  // classes
    w.Put16(0);  // comparison operators
    w.Put16(0);  // enumerations
    return w.Data();
}

}  // namespace resources
