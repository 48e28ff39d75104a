// The module as a host reads it: loaded with LoadLibrary under Wine, its
// resources found through the system's own calls, its headers walked by hand.
#include "ByteCompare.h"
#include "ExpectedResources.h"

#ifndef UNICODE
#define UNICODE  // RT_* names as wide strings
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The language of every resource lookup; MAKELANGID gives 1033 here, the "#1033" that every leaf
// in the resource directory test carries.
constexpr WORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// The fixture loads the module once for the whole suite and keeps the handle in a static that all
// tests share. Each test reads the mapped image through Base, Headers and Directory, and finds
// resources through Resource.
class Module : public ::testing::Test {
protected:
    // A failed load leaves the handle null; the suite still runs, and each test's SetUp reports
    // the failure.
    static void SetUpTestSuite() { handle_ = LoadLibraryA(DRAVOLIMEX_MODULE_PATH); }
    static void TearDownTestSuite()
    {
        // Only a loaded module is freed. Resetting the handle keeps a later suite from using a
        // freed one.
        if (handle_) FreeLibrary(handle_);
        handle_ = nullptr;
    }
    // An assertion in SetUp stops the test before its body runs, so no test walks a null image.
    void SetUp() override { ASSERT_NE(handle_, nullptr) << "LoadLibrary error " << GetLastError(); }

    // The handle is the address the image is mapped at, so every RVA from the headers is added to
    // this base.
    const unsigned char* Base() const { return reinterpret_cast<const unsigned char*>(handle_); }
    // e_lfanew is the offset of the NT headers from the start of the image. They are read with the
    // 64-bit layout, so the data directories are found where a PE32+ image keeps them.
    const IMAGE_NT_HEADERS64* Headers() const
    {
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(Base());
        return reinterpret_cast<const IMAGE_NT_HEADERS64*>(Base() + dos->e_lfanew);
    }
    // The entry is one of the IMAGE_DIRECTORY_ENTRY_* indices. The result refers into the mapped
    // image, not a copy.
    const IMAGE_DATA_DIRECTORY& Directory(int entry) const
    {
        return Headers()->OptionalHeader.DataDirectory[entry];
    }
    // Only the US English resource is looked up. A missing one gives the text "<missing>" instead
    // of a null pointer, so a byte or template check then fails on a readable value. The bytes are
    // copied out of the image into the returned string.
    std::string Resource(LPCWSTR type, LPCWSTR name) const
    {
        HRSRC info = FindResourceExW(handle_, type, name, kUsEnglish);
        if (!info) return "<missing>";
        HGLOBAL loaded = LoadResource(handle_, info);
        const void* data = LockResource(loaded);
        return std::string(static_cast<const char*>(data), SizeofResource(handle_, info));
    }

    // Shared by every test of the suite; set and cleared only by the two suite hooks.
    static HMODULE handle_;
};

HMODULE Module::handle_ = nullptr;

// ---- resource directory -------------------------------------------------

// "#n" for an id, the stored characters for a name.
std::string EntryName(const unsigned char* root, const IMAGE_RESOURCE_DIRECTORY_ENTRY& entry)
{
    // Ids print as "#n", which is how the expected set writes them.
    if (!entry.NameIsString) return "#" + std::to_string(entry.Id);
    // NameOffset counts from the resource root. The name is Length UTF-16 units with no
    // terminator, and each unit is narrowed to one char.
    const auto* name = reinterpret_cast<const IMAGE_RESOURCE_DIR_STRING_U*>(root + entry.NameOffset);
    std::string out;
    for (WORD i = 0; i < name->Length; ++i) out += static_cast<char>(name->NameString[i]);
    return out;
}

// A directory header is followed at once by its named entries and then its id entries, so dir + 1
// is the first entry. Each offset is relative to the resource root.
std::vector<IMAGE_RESOURCE_DIRECTORY_ENTRY> Entries(const unsigned char* root, DWORD offset)
{
    const auto* dir = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(root + offset);
    const auto* first = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(dir + 1);
    return {first, first + dir->NumberOfNamedEntries + dir->NumberOfIdEntries};
}

// Wine's FindResource ignores the case of type names, so the stored names and
// the complete set of resources are read from the directory itself.
TEST_F(Module, ResourceDirectoryHoldsExactlyTheModulesResources)
{
    const IMAGE_DATA_DIRECTORY& dir = Directory(IMAGE_DIRECTORY_ENTRY_RESOURCE);
    ASSERT_NE(dir.VirtualAddress, 0u);
    // All directory and name offsets below are relative to this root.
    const unsigned char* root = Base() + dir.VirtualAddress;

    // A set sorts the entries and merges duplicates, so the comparison ignores order.
    std::set<std::string> found;
    // The tree has three levels: type, then name, then language. Only the third level may hold
    // data entries, so a directory there, or data higher up, fails at once.
    for (const auto& type : Entries(root, 0)) {
        ASSERT_TRUE(type.DataIsDirectory);
        for (const auto& name : Entries(root, type.OffsetToDirectory)) {
            ASSERT_TRUE(name.DataIsDirectory);
            for (const auto& lang : Entries(root, name.OffsetToDirectory)) {
                ASSERT_FALSE(lang.DataIsDirectory);
                found.insert(EntryName(root, type) + " " + EntryName(root, name) + " " + EntryName(root, lang));
            }
        }
    }
    // Block n holds ids (n - 1) * 16 to n * 16 - 1. So block 1001 holds 16000 to 16015, block 1062
    // holds 16976 to 16991 (for 16990 and 16991), and block 1063 holds 16992 to 17007 (for 16992
    // to 16994).
    const std::set<std::string> expected = {
        "PIPL #16000 #1033",
        "AETE #16000 #1033",
        "#6 #1001 #1033",  // string blocks: id / 16 + 1
        "#6 #1062 #1033",
        "#6 #1063 #1033",
        "#5 #16000 #1033",  // dialogs
        "#5 DRAVOLIMEXPARAM #1033",
        "#4 DRAVOLIMEXMENU #1033",
        "#16 #1 #1033",  // version
    };
    // Comparing whole sets fails on a missing resource and on an extra one alike.
    EXPECT_EQ(found, expected);
}

TEST_F(Module, PropertyListAndTerminologyBytes)
{
    // Both types are named by string, and both resources have the id 16000.
    const std::string pipl = Resource(L"PIPL", MAKEINTRESOURCEW(16000));
    const std::string aete = Resource(L"AETE", MAKEINTRESOURCEW(16000));
    // SameBytes names the first differing offset, and only then a length mismatch.
    EXPECT_TRUE(SameBytes(expected::kPropertyList, pipl.data(), pipl.size()));
    EXPECT_TRUE(SameBytes(expected::kTerminology, aete.data(), aete.size()));
}

// ---- exports and imports ------------------------------------------------

TEST_F(Module, ExportsOnlyPluginMainByNameAndOrdinalOne)
{
    const IMAGE_DATA_DIRECTORY& dir = Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE(dir.VirtualAddress, 0u);
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(Base() + dir.VirtualAddress);
    EXPECT_STREQ(reinterpret_cast<const char*>(Base() + exports->Name), "Dravolimex.8bf");
    // A base of 1 with one function makes ordinal 1 the only export.
    EXPECT_EQ(exports->Base, 1u);
    EXPECT_EQ(exports->NumberOfFunctions, 1u);
    ASSERT_EQ(exports->NumberOfNames, 1u);
    // AddressOfNames is an array of RVAs, one per name, each pointing at a zero-terminated name.
    const auto* names = reinterpret_cast<const DWORD*>(Base() + exports->AddressOfNames);
    EXPECT_STREQ(reinterpret_cast<const char*>(Base() + names[0]), "PluginMain");

    FARPROC byName = GetProcAddress(handle_, "PluginMain");
    // MAKEINTRESOURCEA puts the ordinal in the low word. Getting the same address both ways shows
    // that the name maps to ordinal 1.
    FARPROC byOrdinal = GetProcAddress(handle_, MAKEINTRESOURCEA(1));
    EXPECT_NE(byName, nullptr);
    EXPECT_EQ(byName, byOrdinal);
}

TEST_F(Module, ImportsOnlyKernel32AndMsvcrt)
{
    const IMAGE_DATA_DIRECTORY& dir = Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    std::set<std::string> dlls;
    // The descriptor array ends with one whose Name is zero. The VirtualAddress test comes first
    // in the condition, so a module with no import directory never dereferences d.
    for (const auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(Base() + dir.VirtualAddress);
         dir.VirtualAddress && d->Name; ++d) {
        std::string name = reinterpret_cast<const char*>(Base() + d->Name);
        // The names are lowercased so the comparison does not depend on how the table spells them.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        dlls.insert(name);
    }
    EXPECT_EQ(dlls, (std::set<std::string>{"kernel32.dll", "msvcrt.dll"}));
}

// ---- strings ------------------------------------------------------------

const std::wstring kAboutText =
    L"Quarn Velkrion 2 PS\n"
    L"\n"
    L"Version CC 2014 Release 1 (04/28/2014)\n"
    L"Copyright (C) 2026 Dravolimex Project\n"
    L"All rights reserved.\n"
    L"\n"
    L"Quarn Velkrion 2.5.000";

struct StringCase {
    UINT id;
    std::wstring text;
};

// The six string ids and their exact texts. The "^1" style markers are ordinary characters of the
// text.
const StringCase kStrings[] = {
    {16000, kAboutText},
    {16990, L"An integer is required between ^1 and ^2."},
    {16991, L"A decimal number is required between ^1 and ^2."},
    {16992, L"This plug-in requires Adobe Photoshop\u00AE ^1 or later functionality."},
    {16993, L"This plug-in is incompatible with this version of the host program."},
    {16994, L"the required suite \\'^0\\' is unavailable"},
};

TEST_F(Module, LoadStringGivesTheSixStrings)
{
    ASSERT_EQ(kStrings[5].text.size(), 40u);  // the backslashes are characters of the text
    for (const StringCase& s : kStrings) {
        wchar_t buffer[512] = {};
        // LoadStringW returns the character count without the terminator, or 0 for a missing id,
        // so the wstring holds exactly the stored text.
        const int length = LoadStringW(handle_, s.id, buffer, 512);
        EXPECT_EQ(std::wstring(buffer, length), s.text) << "string " << s.id;
    }
}

// Every slot of the three blocks, read from the raw block: each is a count
// and that many characters, and only the six ids hold any.
TEST_F(Module, StringBlocksHoldNothingElse)
{
    for (UINT block : {1001u, 1062u, 1063u}) {
        const std::string raw = Resource(RT_STRING, MAKEINTRESOURCEW(block));
        const auto* p = reinterpret_cast<const WORD*>(raw.data());
        const auto* end = p + raw.size() / 2;
        // Each block covers 16 ids. For block 1001 this runs from 16000 to 16015.
        for (UINT id = (block - 1) * 16; id < block * 16; ++id) {
            // A block that runs out before its sixteenth slot stops the test before it reads past
            // the buffer.
            ASSERT_LT(p, end) << "block " << block << " ends before id " << id;
            // Each slot is a WORD count followed by that many UTF-16 units, with no terminator. An
            // unused slot is a lone zero count.
            const WORD count = *p++;
            const std::wstring text(p, p + count);
            p += count;
            const auto match = std::find_if(std::begin(kStrings), std::end(kStrings),
                                            [id](const StringCase& s) { return s.id == id; });
            // An id outside kStrings must have an empty slot.
            EXPECT_EQ(text, match == std::end(kStrings) ? L"" : match->text) << "string " << id;
            if (match == std::end(kStrings)) {
                wchar_t buffer[8];
                // An empty slot must also be invisible to LoadStringW, which then returns 0.
                EXPECT_EQ(LoadStringW(handle_, id, buffer, 8), 0) << "string " << id;
            }
        }
        // Landing exactly on end means the block has no data after its sixteenth slot. An odd
        // trailing byte is dropped by size / 2.
        EXPECT_EQ(p, end) << "block " << block;
    }
}

// ---- dialogs ------------------------------------------------------------

struct Control {
    WORD id;
    WORD classAtom;
    std::wstring text;
    short x, y, cx, cy;
    DWORD style;
};

struct Dialog {
    DWORD style;
    short x, y, cx, cy;
    std::wstring caption;
    std::vector<Control> controls;
};

// The predefined atoms of the button, edit, static and combo box classes in a dialog template.
constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kComboBox = 0x85;

// A classic dialog template: header, menu, class, caption, font (the style
// has DS_SETFONT), then each control on a four-byte boundary.
class TemplateReader {
public:
    // Only a reference is kept, so the string must outlive the reader. In the tests, the temporary
    // returned by Resource lives until the end of the full expression, which includes Read.
    explicit TemplateReader(const std::string& raw) : raw_(raw) {}

    // The fields are read in template order: style, extended style, control count, geometry, menu,
    // class, caption, then the point size and face. The font fields are read without checking for
    // DS_SETFONT, so every template here must carry them.
    Dialog Read()
    {
        Dialog d;
        d.style = Dword();
        EXPECT_EQ(Dword(), 0u) << "extended style";
        const WORD count = Word();
        d.x = Word(), d.y = Word(), d.cx = Word(), d.cy = Word();
        EXPECT_EQ(Word(), 0u) << "menu";
        EXPECT_EQ(Word(), 0u) << "class";
        d.caption = Text();
        EXPECT_EQ(Word(), 8u) << "font size";
        EXPECT_EQ(Text(), L"MS Sans Serif");
        for (WORD i = 0; i < count; ++i) {
            // Rounds up to a multiple of four before each control; for example, 46 becomes 48 and
            // 48 stays 48.
            at_ = (at_ + 3) & ~std::size_t{3};
            Control c;
            c.style = Dword();
            EXPECT_EQ(Dword(), 0u) << "extended style of control " << i;
            c.x = Word(), c.y = Word(), c.cx = Word(), c.cy = Word();
            c.id = Word();
            // 0xFFFF means the next word is a class atom, not a class name string.
            EXPECT_EQ(Word(), 0xFFFFu) << "class of control " << c.id << " is an atom";
            c.classAtom = Word();
            c.text = Text();
            EXPECT_EQ(Word(), 0u) << "creation data of control " << c.id;
            d.controls.push_back(c);
        }
        // Bytes after the last control are allowed.
        EXPECT_LE(at_, raw_.size());
        return d;
    }

private:
    WORD Word()
    {
        // Throwing ends the read, so a short template fails the test instead of reading past the
        // string.
        if (at_ + 2 > raw_.size()) throw std::out_of_range("template too short");
        // Assembled byte by byte, least significant first, so the result does not depend on
        // alignment or host byte order.
        const WORD w = static_cast<unsigned char>(raw_[at_]) | static_cast<unsigned char>(raw_[at_ + 1]) << 8;
        at_ += 2;
        return w;
    }
    DWORD Dword()
    {
        // Two statements fix the order of the reads. In a single expression, the order in which
        // the two Word calls run would be unspecified.
        const DWORD low = Word();
        return low | DWORD{Word()} << 16;
    }
    std::wstring Text()
    {
        std::wstring s;
        // Reads units up to and including the zero terminator, which is not stored.
        for (WORD c; (c = Word()) != 0;) s += static_cast<wchar_t>(c);
        return s;
    }

    const std::string& raw_;
    std::size_t at_ = 0;
};

// Fields are compared one by one, so a failure names the field. The ASSERT on the control count
// stops the loop from indexing past the shorter vector, and SCOPED_TRACE tags each message with
// the control's id.
void ExpectDialog(const Dialog& actual, const Dialog& want)
{
    EXPECT_EQ(actual.style, want.style);
    EXPECT_EQ(actual.x, want.x);
    EXPECT_EQ(actual.y, want.y);
    EXPECT_EQ(actual.cx, want.cx);
    EXPECT_EQ(actual.cy, want.cy);
    EXPECT_EQ(actual.caption, want.caption);
    ASSERT_EQ(actual.controls.size(), want.controls.size());
    for (std::size_t i = 0; i < want.controls.size(); ++i) {
        const Control& a = actual.controls[i];
        const Control& w = want.controls[i];
        SCOPED_TRACE("control " + std::to_string(w.id));
        EXPECT_EQ(a.id, w.id);
        EXPECT_EQ(a.classAtom, w.classAtom);
        EXPECT_EQ(a.text, w.text);
        EXPECT_EQ(a.x, w.x);
        EXPECT_EQ(a.y, w.y);
        EXPECT_EQ(a.cx, w.cx);
        EXPECT_EQ(a.cy, w.cy);
        EXPECT_EQ(a.style, w.style) << std::hex << "0x" << a.style << " instead of 0x" << w.style;
    }
}

// Popup, caption, modal frame, own font.
constexpr DWORD kDialogStyle = 0x80C000C0;

TEST_F(Module, AboutDialogTemplate)
{
    const Dialog want{kDialogStyle, 0, 0, 200, 120, L"", {
        {1, kButton, L"OK", 171, 7, 11, 14, 0x48010001},
        {2, kButton, L"Cancel", 172, 24, 10, 14, 0x48010000},
        {3, kStatic, L"Static", 10, 7, 200, 90, 0x50020000},
        {4, kButton, L"www.adobe.com", 10, 80, 67, 20, 0x50010000},
        {5, kButton, L"partners.adobe.com", 90, 80, 76, 20, 0x50010000},
    }};
    // The temporary string returned by Resource stays alive until Read has finished with it.
    ExpectDialog(TemplateReader(Resource(RT_DIALOG, MAKEINTRESOURCEW(16000))).Read(), want);
}

TEST_F(Module, ParameterDialogTemplate)
{
    const Dialog want{kDialogStyle, 34, 40, 305, 161, L"Dravolimex", {
        {1, kButton, L"&OK", 255, 3, 34, 14, 0x50014001},
        {2, kButton, L"&Cancel", 255, 22, 34, 14, 0x50014000},
        {3, kStatic, L"&Vertical:", 209, 45, 38, 8, 0x50000000},
        {4, kEdit, L"", 255, 45, 20, 12, 0x50810000},
        {5, kStatic, L"&Horizontal:", 209, 63, 38, 8, 0x50000000},
        {6, kEdit, L"", 255, 63, 20, 12, 0x50810000},
        {7, kStatic, L"&Size: ", 209, 82, 16, 8, 0x50000000},
        {8, kComboBox, L"", 255, 82, 35, 68, 0x50210103},
        {9, kButton, L"&Gaussian Blur", 163, 103, 62, 8, 0x50014002},
        {10, kButton, L"Show &All Layers", 238, 103, 66, 8, 0x50014002},
        {11, kStatic, L"", 3, 3, 148, 150, 0x40020001},
        {12, kStatic, L"Warning! Preview may be incorrect. You can only write to the targets.", 163, 124, 135, 18,
         0x50000000},
        {13, kComboBox, L"", 163, 3, 74, 68, 0x50210003},
        {14, kComboBox, L"", 163, 23, 74, 68, 0x50210003},
    }};
    // This dialog is named by string rather than by an id.
    ExpectDialog(TemplateReader(Resource(RT_DIALOG, L"DRAVOLIMEXPARAM")).Read(), want);
}

// ---- menu ---------------------------------------------------------------

TEST_F(Module, TestMenuLoadsByName)
{
    HMENU menu = LoadMenuW(handle_, L"DRAVOLIMEXMENU");
    ASSERT_NE(menu, nullptr) << "LoadMenu error " << GetLastError();
    // DestroyMenu runs on every exit, including a failed ASSERT below.
    std::unique_ptr<std::remove_pointer_t<HMENU>, decltype(&DestroyMenu)> owner(menu, &DestroyMenu);

    ASSERT_EQ(GetMenuItemCount(menu), 1);
    wchar_t text[64];
    GetMenuStringW(menu, 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Test Menu");
    HMENU popup = GetSubMenu(menu, 0);
    ASSERT_NE(popup, nullptr);

    const wchar_t* items[] = {L"    1", L"    2", L"    4", L"    8", L"   16", L"   32", L"   64"};
    ASSERT_EQ(GetMenuItemCount(popup), 7);
    for (int i = 0; i < 7; ++i) {
        // The items carry ids 1 to 7 in order.
        EXPECT_EQ(GetMenuItemID(popup, i), static_cast<UINT>(i + 1));
        GetMenuStringW(popup, i, text, 64, MF_BYPOSITION);
        EXPECT_STREQ(text, items[i]);
    }
}

// The raw template: version 0, header size 0, the pop-up as the last top-level
// item and item 7 as the last of the pop-up.
TEST_F(Module, TestMenuTemplate)
{
    const std::string raw = Resource(RT_MENU, L"DRAVOLIMEXMENU");
    // The template is rebuilt as little-endian 16-bit words, so it compares unit by unit.
    std::wstring words(raw.size() / 2, 0);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<unsigned char>(raw[2 * i]) | static_cast<unsigned char>(raw[2 * i + 1]) << 8;

    // Two zero header words come first. A pop-up item has no id in the template, only its flags
    // and text.
    std::wstring want = {0, 0, MF_POPUP | MF_END};
    want += L"Test Menu";
    want += L'\0';
    const wchar_t* items[] = {L"    1", L"    2", L"    4", L"    8", L"   16", L"   32", L"   64"};
    for (int i = 0; i < 7; ++i) {
        // MF_END marks the last item; ordinary items carry flags, then id, then text.
        want += static_cast<wchar_t>(i == 6 ? MF_END : 0);
        want += static_cast<wchar_t>(i + 1);
        want += items[i];
        want += L'\0';
    }
    EXPECT_EQ(words, want);
}

// ---- version --------------------------------------------------------------

class Version : public ::testing::Test {
protected:
    // The version data is read from the file on disk by path, apart from the loaded image. The
    // first call sizes the buffer that the second one fills.
    void SetUp() override
    {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(DRAVOLIMEX_MODULE_PATH, &ignored);
        ASSERT_GT(size, 0u) << "GetFileVersionInfoSize error " << GetLastError();
        data_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(DRAVOLIMEX_MODULE_PATH, 0, size, data_.data()));
    }

    // Values returned point into data_, so they stay valid only while the fixture lives.
    bool Query(const std::wstring& path, void** value, UINT* length)
    {
        return VerQueryValueW(data_.data(), path.c_str(), value, length) != FALSE;
    }

    std::vector<unsigned char> data_;
};

TEST_F(Version, FixedPart)
{
    void* value = nullptr;
    UINT length = 0;
    // The root path "\\" gives the fixed VS_FIXEDFILEINFO block.
    ASSERT_TRUE(Query(L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwStrucVersion, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x000F0000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x000F0000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, 0x00040004u);
    EXPECT_EQ(fixed->dwFileType, 2u);
    EXPECT_EQ(fixed->dwFileSubtype, 0u);
    EXPECT_EQ(fixed->dwFileDateMS, 0u);
    EXPECT_EQ(fixed->dwFileDateLS, 0u);
}

TEST_F(Version, EveryStringKey)
{
    struct Key {
        const wchar_t* name;
        std::wstring value;
    };
    const std::wstring company = L"Dravolimex Project";
    const Key keys[] = {
        {L"Comments", L""},
        {L"CompanyName", company},
        {L"FileDescription", L"Dravolimex"},
        {L"FileVersion", L"15.0"},
        {L"InternalName", L"Dravolimex"},
        {L"LegalCopyright", L"Copyright (C) 2026 Dravolimex Project. All rights reserved."},
        {L"LegalTrademarks", L""},
        {L"OriginalFilename", L"Dravolimex"},
        {L"PrivateBuild", L""},
        {L"ProductName", company + L" Dravolimex"},
        {L"ProductVersion", L"15.0"},
        {L"SpecialBuild", L""},
    };
    for (const Key& key : keys) {
        void* value = nullptr;
        // Starting at 99 means an empty value passes only if the query writes a length of zero.
        UINT length = 99;
        // The block name joins the language and code page that the Translation test reads: 0409
        // and 04b0.
        const bool found = Query(std::wstring(L"\\StringFileInfo\\040904b0\\") + key.name, &value, &length);
        SCOPED_TRACE(std::string(key.name, key.name + wcslen(key.name)));
        // An empty value has length 0; a non-empty one counts its terminator.
        if (key.value.empty()) {
            EXPECT_EQ(length, 0u);
        } else {
            ASSERT_TRUE(found);
            EXPECT_EQ(length, key.value.size() + 1);
            EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), key.value);
        }
    }
}

TEST_F(Version, Translation)
{
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(Query(L"\\VarFileInfo\\Translation", &value, &length));
    // Translation is a list of WORD pairs, language then code page. Four bytes is exactly one
    // pair.
    ASSERT_EQ(length, 4u);
    const auto* pair = static_cast<const WORD*>(value);
    EXPECT_EQ(pair[0], 0x0409);
    EXPECT_EQ(pair[1], 0x04B0);
}

}  // namespace
