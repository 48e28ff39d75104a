// The test host's private pieces, shared by its source files.
#pragma once

#include "TestHost.h"

namespace testhost {

// A master-pointer handle: the Handle the plug-in sees is the address of
// `master`, which the host re-points when it moves the block.
struct TestHost::HostHandle {
    Ptr master = nullptr;
    std::int32_t size = 0;
    bool locked = false;
};

struct TestHost::Reader {
    Descriptor items;
    std::size_t next = 0;
    const DescriptorItem* current = nullptr;
    std::vector<DescriptorKeyID> keys;
};

struct TestHost::Writer {
    Descriptor items;
};

// The host's callbacks; static because the protocol passes no context.
struct TestHost::Callbacks {
    static Handle NewHandle(std::int32_t size);
    static void DisposeHandle(Handle h);
    static std::int32_t GetHandleSize(Handle h);
    static OSErr SetHandleSize(Handle h, std::int32_t size);
    static Ptr LockHandle(Handle h, Boolean moveHigh);
    static void UnlockHandle(Handle h);

    static SPErr RequestSuite(const char* name, std::int32_t version, const void** suite);
    static SPErr ReleaseSuite(const char* name, std::int32_t version);
    static OSErr AllocateBuffer(std::int32_t size, BufferID* buffer);
    static void DisposeBuffer(BufferID* buffer);
    static SPErr CountLevels(void* port, std::int32_t* levels);

    static OSErr FetchBuffers();

    static PIReadDescriptor OpenReader(Handle descriptor, DescriptorKeyID* keys);
    static OSErr CloseReader(PIReadDescriptor reader);
    static Boolean NextKey(PIReadDescriptor reader, DescriptorKeyID* key, DescType* type,
                           std::int32_t* flags);
    static OSErr ReadInteger(PIReadDescriptor reader, std::int32_t* value);
    static OSErr ReadFloat(PIReadDescriptor reader, double* value);
    static OSErr ReadBoolean(PIReadDescriptor reader, Boolean* value);

    static PIWriteDescriptor OpenWriter();
    static OSErr CloseWriter(PIWriteDescriptor writer, Handle* descriptor);
    static OSErr WriteInteger(PIWriteDescriptor writer, DescriptorKeyID key, std::int32_t value);
    static OSErr WriteFloat(PIWriteDescriptor writer, DescriptorKeyID key, const double* value);
    static OSErr WriteBoolean(PIWriteDescriptor writer, DescriptorKeyID key, Boolean value);
};

}  // namespace testhost
