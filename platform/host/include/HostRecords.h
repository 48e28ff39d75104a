// The host's records, suites and callbacks as the plug-in sees them.
//
// Both sides of the plug-in protocol build against these declarations: the
// module and our test host. Fields that cross the boundary have fixed widths
// (Windows keeps `long` at 32 bits), and every callback uses the platform's
// default C calling convention.
#pragma once

#include <cstdint>

// Host memory blocks are master-pointer handles: the host may move the block
// while it is unlocked and keeps its address in the master pointer.
typedef char* Ptr;
typedef char** Handle;

typedef std::int16_t OSErr;
typedef std::int32_t SPErr;
typedef std::uint8_t Boolean;
typedef std::uint32_t DescriptorKeyID;
typedef std::uint32_t DescType;

enum FilterSelector : std::int16_t {
    filterSelectorAbout = 0,
    filterSelectorParameters = 1,
    filterSelectorPrepare = 2,
    filterSelectorStart = 3,
    filterSelectorContinue = 4,
    filterSelectorFinish = 5,
};

// Result codes the host understands.
enum HostResultCode : std::int16_t {
    noErr = 0,
    memFullErr = -108,
    nilHandleErr = -109,
    errMissingParameter = -1715,
    filterBadParameters = -30100,
    filterBadMode = -30101,
    errPlugInHostInsufficient = -30900,
};

// Descriptor value types, four-character codes.
constexpr DescType typeBoolean = 0x626F6F6C;  // 'bool'
constexpr DescType typeInteger = 0x6C6F6E67;  // 'long'
constexpr DescType typeFloat = 0x646F7562;    // 'doub'

struct Point16 {
    std::int16_t v;
    std::int16_t h;
};

struct Rect16 {
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
};

struct VPoint {
    std::int32_t v;
    std::int32_t h;
};

struct VRect {
    std::int32_t top;
    std::int32_t left;
    std::int32_t bottom;
    std::int32_t right;
};

struct HandleProcs {
    Handle (*newProc)(std::int32_t size);
    void (*disposeProc)(Handle h);
    std::int32_t (*getSizeProc)(Handle h);
    OSErr (*setSizeProc)(Handle h, std::int32_t newSize);
    Ptr (*lockProc)(Handle h, Boolean moveHigh);
    void (*unlockProc)(Handle h);
};

// Coordinates of documents too large for the 16-bit fields. The plug-in
// reads and sets the 32-bit rectangles only when the flag says so.
struct BigDocumentBlock {
    std::int32_t pluginUsing32BitCoordinates;
    VPoint imageSize32;
    VRect filterRect32;
    VRect inRect32;
    VRect outRect32;
};

struct SPBasicSuite {
    SPErr (*requestSuite)(const char* name, std::int32_t version, const void** suite);
    SPErr (*releaseSuite)(const char* name, std::int32_t version);
};

typedef struct HostBuffer* BufferID;

struct BufferSuite {
    OSErr (*allocateBuffer)(std::int32_t size, BufferID* buffer);
    void (*disposeBuffer)(BufferID* buffer);
};

// Only its presence matters to this plug-in.
struct ChannelPortsSuite {
    SPErr (*countLevels)(void* port, std::int32_t* levels);
};

constexpr const char* kChannelPortsSuiteName = "Photoshop ChannelPorts Suite for Plug-ins";
constexpr std::int32_t kChannelPortsSuiteVersion = 3;
constexpr const char* kBufferSuiteName = "Photoshop Buffer Suite for Plug-ins";
constexpr std::int32_t kBufferSuiteVersion = 2;

typedef struct HostDescriptorReader* PIReadDescriptor;
typedef struct HostDescriptorWriter* PIWriteDescriptor;

struct ReadDescriptorProcs {
    PIReadDescriptor (*openParamReader)(Handle descriptor, DescriptorKeyID* keys);
    OSErr (*closeParamReader)(PIReadDescriptor reader);
    Boolean (*nextParamKey)(PIReadDescriptor reader, DescriptorKeyID* key, DescType* type,
                            std::int32_t* flags);
    OSErr (*readParamInteger)(PIReadDescriptor reader, std::int32_t* value);
    OSErr (*readParamFloat)(PIReadDescriptor reader, double* value);
    OSErr (*readParamBoolean)(PIReadDescriptor reader, Boolean* value);
};

struct WriteDescriptorProcs {
    PIWriteDescriptor (*openParamWriter)();
    OSErr (*closeParamWriter)(PIWriteDescriptor writer, Handle* descriptor);
    OSErr (*writeParamInteger)(PIWriteDescriptor writer, DescriptorKeyID key, std::int32_t value);
    OSErr (*writeParamFloat)(PIWriteDescriptor writer, DescriptorKeyID key, const double* value);
    OSErr (*writeParamBoolean)(PIWriteDescriptor writer, DescriptorKeyID key, Boolean value);
};

// Play mode 1 asks the plug-in to show its dialog.
constexpr std::int16_t kPlayDisplayDialog = 1;

struct ScriptingBlock {
    std::int16_t playMode;
    std::int16_t recordMode;
    Handle descriptor;
    WriteDescriptorProcs* writeProcs;
    ReadDescriptorProcs* readProcs;
};

// The host's filter record.
struct FilterBlock {
    Handle parameters;
    Point16 imageSize;
    std::int16_t planes;
    Rect16 filterRect;
    Rect16 inRect;
    std::int16_t inLoPlane;
    std::int16_t inHiPlane;
    Rect16 outRect;
    std::int16_t outLoPlane;
    std::int16_t outHiPlane;
    void* inData;
    std::int32_t inRowBytes;
    void* outData;
    std::int32_t outRowBytes;
    std::int32_t depth;
    HandleProcs* handleProcs;
    OSErr (*fetchBuffers)();
    ScriptingBlock* scriptingBlock;
    void* documentInfo;
    SPBasicSuite* basicSuite;
    BigDocumentBlock* bigDocument;
};

// The record of the about request; only the basic suite is read.
struct AboutRecord {
    void* platformData;
    SPBasicSuite* basicSuite;
};

// The plug-in's entry point.
typedef void (*PluginEntry)(std::int16_t selector, void* record, std::intptr_t* data,
                            std::int16_t* result);
