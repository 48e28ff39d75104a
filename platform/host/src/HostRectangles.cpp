/*
 * Reads the filter rectangle and sets the in and out rectangles through gFilterRecord, which must
 * be set before any call. Each call chooses between the big-document block's 32-bit fields and the
 * record's 16-bit fields.
 */
#include "HostUtilities.h"

namespace {

// Null when the host gave no big-document block or the flag is zero; callers then use the 16-bit
// fields.
BigDocumentBlock* Using32BitCoordinates() {
    BigDocumentBlock* big = gFilterRecord->bigDocument;
    return big != nullptr && big->pluginUsing32BitCoordinates != 0 ? big : nullptr;
}

// Used only when the document fits the 16-bit fields.
Rect16 Narrow(VRect r) {
    return Rect16{static_cast<std::int16_t>(r.top), static_cast<std::int16_t>(r.left),
                  static_cast<std::int16_t>(r.bottom), static_cast<std::int16_t>(r.right)};
}

}  // namespace

VRect GetFilterRect() {
    if (BigDocumentBlock* big = Using32BitCoordinates()) return big->filterRect32;
    const Rect16& r = gFilterRecord->filterRect;
    // Widening is exact, so a right edge of 640 stays 640.
    return VRect{r.top, r.left, r.bottom, r.right};
}

void SetInRect(VRect rect) {
    if (BigDocumentBlock* big = Using32BitCoordinates())
        big->inRect32 = rect;
    else
        gFilterRecord->inRect = Narrow(rect);
}

void SetOutRect(VRect rect) {
    if (BigDocumentBlock* big = Using32BitCoordinates())
        big->outRect32 = rect;
    else
        gFilterRecord->outRect = Narrow(rect);
}
