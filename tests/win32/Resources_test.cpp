// layercopier.exe's resources as Windows reads them: the icon group IDR_MAINFRAME with one 32 x 32
// image of 256 colours, version 1.0.0.1 and its manifest. The executable lies beside the test.
#include "base/win32/Win32Api.h"

#include <gtest/gtest.h>

#include <string>

#include "base/win32/Win32Text.h"
#include "res/resource.h"

namespace {

std::string ExecutableBesideTest() {
    const std::string self = ModuleFileName();
    // With no separator in the path, find_last_of gives npos, and npos + 1 wraps to 0, so the bare
    // file name is left. For "C:\t\a.exe" the last separator is at 4, and the first 5 characters,
    // "C:\t\", are kept.
    return self.substr(0, self.find_last_of("\\/") + 1) + "layercopier.exe";
}

// Maps the executable as data, so none of its code runs, and unmaps it at the end of the scope.
// Pointers from LockResource lead into this mapping and must not outlive it. The handle is null
// when loading fails, so each test asserts it first.
struct Module {
    HMODULE handle;
    explicit Module(const std::string& path)
        : handle(LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~Module() {
        if (handle != nullptr) {
            FreeLibrary(handle);
        }
    }
};

#pragma pack(push, 2)
// Two-byte packing makes an entry 14 bytes, as stored; default alignment would pad it to 16 and
// move the entries from offset 6 to 8.
struct IconGroupEntry { // GRPICONDIRENTRY
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
// The array stands for count entries, so count is checked before entries[0] is read.
struct IconGroup { // GRPICONDIR
    WORD reserved, type, count;
    IconGroupEntry entries[1];
};
#pragma pack(pop)

TEST(Resources, TheExecutableCarriesItsIconAndVersion) {
    const std::string path = ExecutableBesideTest();
    const Module module(path);
    ASSERT_NE(module.handle, nullptr) << path << ": " << LastErrorReason("LoadLibraryEx");

    const HRSRC group = FindResourceA(module.handle, MAKEINTRESOURCEA(IDR_MAINFRAME),
                                      reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
    ASSERT_NE(group, nullptr);
    const auto* icons =
        static_cast<const IconGroup*>(LockResource(LoadResource(module.handle, group)));
    ASSERT_NE(icons, nullptr);
    ASSERT_EQ(icons->count, 1);
    EXPECT_EQ(icons->entries[0].width, 32);
    EXPECT_EQ(icons->entries[0].height, 32);
    EXPECT_EQ(icons->entries[0].bitCount, 8);
    EXPECT_EQ(icons->entries[0].colours, 0); // 256

    // VS_FIXEDFILEINFO inside VS_VERSIONINFO starts with its signature.
    const HRSRC versionInfo =
        FindResourceA(module.handle, MAKEINTRESOURCEA(1), reinterpret_cast<LPCSTR>(RT_VERSION));
    ASSERT_NE(versionInfo, nullptr);
    const auto* bytes =
        static_cast<const char*>(LockResource(LoadResource(module.handle, versionInfo)));
    const DWORD size = SizeofResource(module.handle, versionInfo);
    ASSERT_NE(bytes, nullptr);
    const VS_FIXEDFILEINFO* fixed = nullptr;
    // The structure is DWORD-aligned behind a header and a UTF-16 key, hence steps of 4. The bound
    // keeps a whole structure inside the resource.
    for (DWORD at = 0; at + sizeof(VS_FIXEDFILEINFO) <= size; at += 4) {
        const auto* candidate = reinterpret_cast<const VS_FIXEDFILEINFO*>(bytes + at);
        if (candidate->dwSignature == 0xFEEF04BD) {
            fixed = candidate;
            break;
        }
    }
    ASSERT_NE(fixed, nullptr);
    // MAKELONG takes the low word first: 1.0 is MAKELONG(0, 1), and the trailing 0.1 is
    // MAKELONG(1, 0).
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(1, 0));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(1, 0));
}

// The manifest Windows reads at the start: per-monitor DPI aware (v2), so that coordinates and
// grabs are physical pixels on a scaled display.
TEST(Resources, TheManifestDeclaresPerMonitorDpiAwareness) {
    const std::string path = ExecutableBesideTest();
    const Module module(path);
    ASSERT_NE(module.handle, nullptr) << path << ": " << LastErrorReason("LoadLibraryEx");
    const HRSRC found =
        FindResourceA(module.handle, MAKEINTRESOURCEA(1), reinterpret_cast<LPCSTR>(RT_MANIFEST));
    ASSERT_NE(found, nullptr) << "no manifest";
    const char* text = static_cast<const char*>(LockResource(LoadResource(module.handle, found)));
    ASSERT_NE(text, nullptr);
    // Resource data need not end in a NUL, so the length comes from the resource's size.
    const std::string manifest(text, SizeofResource(module.handle, found));
    EXPECT_NE(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/"
                            "WindowsSettings\">PerMonitorV2"),
              std::string::npos)
        << manifest;
    // Windows versions that don't know dpiAwareness read this older element instead.
    EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos) << manifest;
}

} // namespace
