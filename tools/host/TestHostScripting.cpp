// The host's scripting descriptors: a descriptor is a handle holding a list
// of items; readers walk it, writers build a new one and log what they wrote.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "TestHostInternals.h"

namespace testhost {

// Descriptor handles and readers move items with memcpy, which needs the items to be trivially
// copyable.
static_assert(std::is_trivially_copyable<DescriptorItem>::value, "items are stored as bytes");

namespace {

constexpr OSErr kParamErr = -50;
// What a failing read scribbles into the plug-in's variable.
constexpr std::int32_t kJunkInteger = 0x2BADBEEF;
constexpr double kJunkFloat = -12345.678;
constexpr Boolean kJunkBoolean = 0xCC;

}  // namespace

// The boolean field holds 1 or 0 whatever nonzero value came in; WriteBoolean overwrites it
// afterwards.
DescriptorItem DescriptorItem::OfBoolean(DescriptorKeyID key, bool value) {
    DescriptorItem item;
    item.key = key;
    item.type = typeBoolean;
    item.boolean = value ? 1 : 0;
    return item;
}

DescriptorItem DescriptorItem::OfInteger(DescriptorKeyID key, std::int32_t value) {
    DescriptorItem item;
    item.key = key;
    item.type = typeInteger;
    item.integer = value;
    return item;
}

DescriptorItem DescriptorItem::OfFloat(DescriptorKeyID key, double value) {
    DescriptorItem item;
    item.key = key;
    item.type = typeFloat;
    item.real = value;
    return item;
}

// The handle holds the items as raw bytes, items.size() times sizeof(DescriptorItem). An empty
// list yields a handle whose recorded size is 0, with nothing copied.
Handle TestHost::MakeDescriptorHandle(TestHost& host, Descriptor const& items) {
    const std::size_t bytes = items.size() * sizeof(DescriptorItem);
    Handle h = host.newHandle(static_cast<std::int32_t>(bytes));
    if (bytes != 0) std::memcpy(*h, items.data(), bytes);
    return h;
}

// Disposes of any earlier descriptor first, so the host holds at most one.
void TestHost::setDescriptor(Descriptor const& items) {
    clearDescriptor();
    scripting_.descriptor = MakeDescriptorHandle(*this, items);
}

void TestHost::clearDescriptor() {
    if (scripting_.descriptor != nullptr) disposeHandle(scripting_.descriptor);
    scripting_.descriptor = nullptr;
}

Descriptor TestHost::descriptorItems() const {
    Descriptor items;
    if (scripting_.descriptor == nullptr) return items;
    HostHandle* h = const_cast<TestHost*>(this)->find(scripting_.descriptor);
    if (h == nullptr) return items;
    // The count is the byte size divided by sizeof(DescriptorItem), rounded down, so a handle
    // resized to hold a partial item yields only its whole items.
    items.resize(static_cast<std::size_t>(h->size) / sizeof(DescriptorItem));
    if (!items.empty()) std::memcpy(items.data(), h->master, items.size() * sizeof(DescriptorItem));
    return items;
}

PIReadDescriptor TestHost::Callbacks::OpenReader(Handle descriptor, DescriptorKeyID* keys) {
    TestHost& host = Active();
    host.noteCallback("openParamReader");
    // The key list is recorded before any failure check, terminator included: for keys {A, B, 0},
    // keyListSeen_ becomes {A, B, 0}.
    host.keyListSeen_.clear();
    for (const DescriptorKeyID* k = keys;; ++k) {
        host.keyListSeen_.push_back(*k);
        if (*k == 0) break;
    }
    // An injected failure or a null descriptor returns null without a violation; only a non-null
    // handle the host does not know counts as one.
    if (host.failures.readerOpenFails || descriptor == nullptr) return nullptr;
    HostHandle* h = host.find(descriptor);
    if (h == nullptr) {
        host.violation("opened a reader on a handle the host does not know");
        return nullptr;
    }

    auto reader = std::make_unique<Reader>();
    // The reader takes a snapshot of the descriptor's items, so changes made to the handle after
    // opening do not reach it.
    reader->items.resize(static_cast<std::size_t>(h->size) / sizeof(DescriptorItem));
    if (!reader->items.empty())
        std::memcpy(reader->items.data(), h->master, reader->items.size() * sizeof(DescriptorItem));
    // Drops the terminator: {A, B, 0} leaves keys {A, B}, which are the keys CloseReader checks.
    reader->keys.assign(host.keyListSeen_.begin(), host.keyListSeen_.end() - 1);
    host.readers_.push_back(std::move(reader));
    return reinterpret_cast<PIReadDescriptor>(host.readers_.back().get());
}

OSErr TestHost::Callbacks::CloseReader(PIReadDescriptor r) {
    TestHost& host = Active();
    host.noteCallback("closeParamReader");
    Reader* reader = reinterpret_cast<Reader*>(r);
    auto owned = std::find_if(host.readers_.begin(), host.readers_.end(),
                              [reader](auto const& p) { return p.get() == reader; });
    if (owned == host.readers_.end()) {
        host.violation("closed a reader the host did not open");
        return kParamErr;
    }

    // Each requested key that is absent from the items sets errMissingParameter: with keys {A, B}
    // and items holding only A, that is the status. An enabled override replaces whatever was
    // found.
    OSErr status = noErr;
    for (DescriptorKeyID key : reader->keys) {
        const bool delivered = std::any_of(reader->items.begin(), reader->items.end(),
                                           [key](DescriptorItem const& i) { return i.key == key; });
        if (!delivered) status = errMissingParameter;
    }
    if (host.failures.overrideReaderClose) status = host.failures.readerCloseStatus;
    // Erasing destroys the reader, so the plug-in's PIReadDescriptor is dead after this call.
    host.readers_.erase(owned);
    return status;
}

Boolean TestHost::Callbacks::NextKey(PIReadDescriptor r, DescriptorKeyID* key, DescType* type,
                                     std::int32_t* flags) {
    TestHost& host = Active();
    host.noteCallback("nextParamKey");
    Reader* reader = reinterpret_cast<Reader*>(r);
    // Past the last item, current is cleared, so any read after NextKey has returned 0 fails with
    // junk.
    if (reader->next >= reader->items.size()) {
        reader->current = nullptr;
        return 0;
    }
    // Items are walked in stored order, one per call; flags are always reported as 0.
    reader->current = &reader->items[reader->next++];
    *key = reader->current->key;
    *type = reader->current->type;
    *flags = 0;
    return 1;
}

namespace {

// The item a read of `type` may deliver, or null when the read must fail.
template <typename ReaderT>
const DescriptorItem* Deliverable(ReaderT* reader, DescType type) {
    // A read fails when NextKey has produced no current item, when the item's type differs from
    // the requested one, or when the item is marked readFails.
    const DescriptorItem* item = reader->current;
    if (item == nullptr || item->type != type || item->readFails) return nullptr;
    return item;
}

}  // namespace

// On failure the plug-in's variable receives kJunkInteger rather than being left alone, so code
// that uses the value despite kParamErr shows a visibly wrong result.
OSErr TestHost::Callbacks::ReadInteger(PIReadDescriptor r, std::int32_t* value) {
    Active().noteCallback("readParamInteger");
    const DescriptorItem* item = Deliverable(reinterpret_cast<Reader*>(r), typeInteger);
    *value = item != nullptr ? item->integer : kJunkInteger;
    return item != nullptr ? OSErr(noErr) : kParamErr;
}

OSErr TestHost::Callbacks::ReadFloat(PIReadDescriptor r, double* value) {
    Active().noteCallback("readParamFloat");
    const DescriptorItem* item = Deliverable(reinterpret_cast<Reader*>(r), typeFloat);
    *value = item != nullptr ? item->real : kJunkFloat;
    return item != nullptr ? OSErr(noErr) : kParamErr;
}

OSErr TestHost::Callbacks::ReadBoolean(PIReadDescriptor r, Boolean* value) {
    Active().noteCallback("readParamBoolean");
    const DescriptorItem* item = Deliverable(reinterpret_cast<Reader*>(r), typeBoolean);
    *value = item != nullptr ? item->boolean : kJunkBoolean;
    return item != nullptr ? OSErr(noErr) : kParamErr;
}

PIWriteDescriptor TestHost::Callbacks::OpenWriter() {
    TestHost& host = Active();
    host.noteCallback("openParamWriter");
    // Returns before the log is cleared, so written_ keeps what the previous writer recorded.
    if (host.failures.writerOpenFails) return nullptr;
    // Opening a writer clears the log and the closed flag, so written_ holds only the items of the
    // most recent writer.
    host.written_.clear();
    host.writerClosed_ = false;
    host.writers_.push_back(std::make_unique<Writer>());
    return reinterpret_cast<PIWriteDescriptor>(host.writers_.back().get());
}

namespace {

template <typename WritersT>
bool Owns(WritersT const& writers, const void* writer) {
    return std::any_of(writers.begin(), writers.end(),
                       [writer](auto const& p) { return p.get() == writer; });
}

}  // namespace

// The items become a new registered host handle stored in *descriptor, even when writerCloseStatus
// reports an error.
OSErr TestHost::Callbacks::CloseWriter(PIWriteDescriptor w, Handle* descriptor) {
    TestHost& host = Active();
    host.noteCallback("closeParamWriter");
    Writer* writer = reinterpret_cast<Writer*>(w);
    // A writer the host does not know returns kParamErr and leaves *descriptor unset.
    if (!Owns(host.writers_, writer)) {
        host.violation("closed a writer the host did not open");
        return kParamErr;
    }
    *descriptor = MakeDescriptorHandle(host, writer->items);
    // Erasing destroys the Writer, so its PIWriteDescriptor is dead after this call.
    host.writerClosed_ = true;
    host.writers_.erase(std::find_if(host.writers_.begin(), host.writers_.end(),
                                     [writer](auto const& p) { return p.get() == writer; }));
    return host.failures.writerCloseStatus;
}

namespace {

// Each item goes both to the writer, for the handle made at close, and to the host's log; writes
// never fail.
template <typename WriterT>
OSErr Write(WriterT* writer, Descriptor& log, DescriptorItem const& item) {
    writer->items.push_back(item);
    log.push_back(item);
    return noErr;
}

}  // namespace

OSErr TestHost::Callbacks::WriteInteger(PIWriteDescriptor w, DescriptorKeyID key, std::int32_t value) {
    TestHost& host = Active();
    host.noteCallback("writeParamInteger");
    return Write(reinterpret_cast<Writer*>(w), host.written_, DescriptorItem::OfInteger(key, value));
}

OSErr TestHost::Callbacks::WriteFloat(PIWriteDescriptor w, DescriptorKeyID key, const double* value) {
    TestHost& host = Active();
    host.noteCallback("writeParamFloat");
    return Write(reinterpret_cast<Writer*>(w), host.written_, DescriptorItem::OfFloat(key, *value));
}

OSErr TestHost::Callbacks::WriteBoolean(PIWriteDescriptor w, DescriptorKeyID key, Boolean value) {
    TestHost& host = Active();
    host.noteCallback("writeParamBoolean");
    // The key and type come from OfBoolean, and the next line restores the raw byte, so a written
    // 2 is stored and logged as 2 rather than 1.
    DescriptorItem item = DescriptorItem::OfBoolean(key, value != 0);
    item.boolean = value;  // kept as the plug-in wrote it
    return Write(reinterpret_cast<Writer*>(w), host.written_, item);
}

}  // namespace testhost
