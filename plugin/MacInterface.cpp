/*
 * Every routine here is a stub that hands a fixed literal to DebugStr through Debug, which
 * converts it once into the length-prefixed form DebugStr takes. DoAbout reaches the debugger only
 * by way of ShowAbout, while DoUI reports false and ShowVersionAlert returns 0.
 */
#include "MacInterface.h"

#include <cstddef>

#include "DebugStr.h"

namespace {

// Builds the length-prefixed form of a literal at compile time.
template <std::size_t N>
struct PascalString {
    unsigned char bytes[N];
    constexpr explicit PascalString(const char (&text)[N]) : bytes{} {
        static_assert(N - 1 <= 255, "a length-prefixed string holds at most 255 characters");
        // N counts the literal's terminator, so the length byte is N - 1: "abc" has N = 4 and
        // becomes {3, 'a', 'b', 'c'}.
        bytes[0] = static_cast<unsigned char>(N - 1);
        for (std::size_t i = 0; i + 1 < N; ++i) bytes[i + 1] = static_cast<unsigned char>(text[i]);
    }
};

template <std::size_t N>
void Debug(const char (&text)[N]) {
    static const PascalString<N> message(text);
    DebugStr(message.bytes);
}

}  // namespace

void DoAbout(AboutRecord*) {
    ShowAbout(kAboutDialogID);
}

bool DoUI(Globals*) {
    Debug("NOT IMPLEMENTED Boolean DoUI (GPtr globals)");
    return false;
}

std::int16_t ShowVersionAlert(void*, void*, std::int32_t, std::int32_t, const unsigned char*,
                              const unsigned char*) {
    Debug("NOT IMPLEMENTED ShowVersionAlert");
    return 0;
}

void ShowAbout(short) {
    Debug("NOT IMPLEMENTED void ShowAbout (short dialogID)");
}
