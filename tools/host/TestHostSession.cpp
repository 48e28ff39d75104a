// A filter session: the calls in the host's order, and the pixel buffers
// served for the rectangles and planes the plug-in asks for.
#include <cstring>
#include <new>
#include <string>

#include "TestHostInternals.h"

namespace testhost {

namespace {

bool Empty(VRect r) {
    return r.bottom <= r.top || r.right <= r.left;
}

// Copies `count` pixels of `bytes` bytes each between rows whose pixels lie
// `dstStride` and `srcStride` bytes apart: one copy when both are packed.
void CopyPixels(unsigned char* dst, std::size_t dstStride, const unsigned char* src, std::size_t srcStride,
                std::int32_t count, std::size_t bytes) {
    if (dstStride == bytes && srcStride == bytes) {
        std::memcpy(dst, src, bytes * static_cast<std::size_t>(count));
        return;
    }
    for (std::int32_t x = 0; x < count; ++x)
        std::memcpy(dst + static_cast<std::size_t>(x) * dstStride, src + static_cast<std::size_t>(x) * srcStride,
                    bytes);
}

std::string Describe(VRect r) {
    return "(" + std::to_string(r.top) + ", " + std::to_string(r.left) + ", " +
           std::to_string(r.bottom) + ", " + std::to_string(r.right) + ")";
}

}  // namespace

void TestHost::prepareCall() {
    makeActive();
    // Between calls the host is free to move every unlocked block.
    relocateUnlockedHandles();
    record_.basicSuite = failures.noBasicSuite ? nullptr : &basicSuite_;
    scripting_.readProcs = failures.noScripting ? nullptr : &readProcs_;
    scripting_.writeProcs = failures.noScripting ? nullptr : &writeProcs_;
}

std::int16_t TestHost::call(std::int16_t selector, std::int16_t untouchedResult) {
    prepareCall();
    std::int16_t result = untouchedResult;
    void* record = selector == filterSelectorAbout ? static_cast<void*>(&about_) : &record_;
    entry_(selector, record, &data_, &result);
    return result;
}

void TestHost::callWithoutResultCell(std::int16_t selector) {
    prepareCall();
    void* record = selector == filterSelectorAbout ? static_cast<void*>(&about_) : &record_;
    entry_(selector, record, &data_, nullptr);
}

void TestHost::callAbout() {
    call(filterSelectorAbout);
}

std::int16_t TestHost::runSession() {
    return runSession(true);
}

std::int16_t TestHost::runSession(bool withParameters) {
    std::int16_t result = noErr;
    if (withParameters && (result = call(filterSelectorParameters)) != noErr) return result;
    if ((result = call(filterSelectorPrepare)) != noErr) return result;

    result = call(filterSelectorStart);
    commitOutput();
    if (result != noErr) return result;

    for (int round = 0; !rectanglesEmpty(); ++round) {
        if (round == 1000) {
            violation("the plug-in never emptied its rectangles");
            return filterBadParameters;
        }
        if (const OSErr status = serveBuffers()) return status;
        result = call(filterSelectorContinue);
        commitOutput();
        if (result != noErr) return result;
    }
    return call(filterSelectorFinish);
}

bool TestHost::rectanglesEmpty() const {
    return Empty(inRect()) && Empty(outRect());
}

OSErr TestHost::Callbacks::FetchBuffers() {
    TestHost& host = Active();
    host.noteCallback("fetchBuffers");
    ++host.fetchCount_;
    if (host.failures.fetchStatus != noErr) return host.failures.fetchStatus;

    host.commitOutput();
    // A host short of memory says so by the status, as a real one does:
    // nothing the host throws may cross into the plug-in.
    OSErr status = noErr;
    try {
        status = host.serveBuffers();
    } catch (std::bad_alloc const&) {
        status = memFullErr;
    }
    if (status != noErr) return status;
    if (host.failures.fetchDeliversNull) {
        host.record_.inData = nullptr;
        host.record_.outData = nullptr;
    }
    return noErr;
}

// Serves fresh copies of the document for the requested rectangles and
// planes, both buffers holding the document's current pixels.
OSErr TestHost::serveBuffers() {
    const VRect in = inRect();
    const VRect out = outRect();
    const std::int16_t lo = record_.inLoPlane;
    const std::int16_t hi = record_.inHiPlane;

    auto inside = [this](VRect r) {
        return Empty(r) || (r.top >= 0 && r.left >= 0 && r.bottom <= image_.height &&
                            r.right <= image_.width);
    };
    if (!inside(in) || !inside(out)) {
        violation("asked for a rectangle outside the document: in " + Describe(in) + ", out " +
                  Describe(out));
        return filterBadParameters;
    }
    if (lo < 0 || hi < lo || hi >= image_.planes || record_.outLoPlane != lo ||
        record_.outHiPlane != hi) {
        violation("asked for planes " + std::to_string(lo) + " to " + std::to_string(hi));
        return filterBadParameters;
    }

    const std::size_t sample = image_.sampleBytes();
    const std::size_t pixel = sample * static_cast<std::size_t>(hi - lo + 1);
    auto serve = [&](VRect r, std::unique_ptr<GuardedBuffer>& buffer, std::unique_ptr<GuardedBuffer>& spare,
                     void*& data, std::int32_t& rowBytes) {
        buffer.reset();
        data = nullptr;
        rowBytes = 0;
        if (Empty(r)) return;
        const std::int32_t width = r.right - r.left;
        const std::size_t payload = pixel * static_cast<std::size_t>(width);
        if (spare && spare->shaped(payload, r.bottom - r.top, rowPadding, guardBytes)) {
            buffer = std::move(spare);
        } else {
            spare.reset();
            buffer = std::make_unique<GuardedBuffer>(payload, r.bottom - r.top, rowPadding, guardBytes);
        }
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            CopyPixels(buffer->row(y - r.top), pixel, image_.sample(r.left, y, lo), image_.pixelBytes(),
                       width, pixel);
        data = buffer->data();
        rowBytes = buffer->rowBytes();
    };
    if (!copyInput && pixel == image_.pixelBytes() && !Empty(in)) {
        // The document's own rows; the plug-in only reads them.
        inBuffer_.reset();
        record_.inData = image_.sample(in.left, in.top, lo);
        record_.inRowBytes = static_cast<std::int32_t>(image_.rowBytes());
    } else {
        serve(in, inBuffer_, spareIn_, record_.inData, record_.inRowBytes);
    }
    serve(out, outBuffer_, spareOut_, record_.outData, record_.outRowBytes);
    servedOut_ = out;
    servedOutLo_ = lo;
    servedOutPixel_ = pixel;
    return noErr;
}

// Takes the output buffer's pixels into the document and retires both
// buffers, noting any write outside their pixels.
void TestHost::commitOutput() {
    const bool inIntact = !inBuffer_ || inBuffer_->intact();
    const bool outIntact = !outBuffer_ || outBuffer_->intact();
    if (!inIntact) violation("wrote outside the input buffer's pixels");
    if (outBuffer_) {
        if (!outIntact) violation("wrote outside the output buffer's pixels");
        const std::size_t pixel = servedOutPixel_;
        const std::int32_t width = servedOut_.right - servedOut_.left;
        for (std::int32_t y = servedOut_.top; y < servedOut_.bottom; ++y)
            CopyPixels(image_.sample(servedOut_.left, y, servedOutLo_), image_.pixelBytes(),
                       outBuffer_->row(y - servedOut_.top), pixel, width, pixel);
    }
    retire(inBuffer_, spareIn_, inIntact);
    retire(outBuffer_, spareOut_, outIntact);
    record_.inData = nullptr;
    record_.outData = nullptr;
}

// A buffer written outside its pixels is never served again.
void TestHost::retire(std::unique_ptr<GuardedBuffer>& buffer, std::unique_ptr<GuardedBuffer>& spare, bool intact) {
    if (!freshBuffers && buffer && intact) spare = std::move(buffer);
    buffer.reset();
}

}  // namespace testhost
