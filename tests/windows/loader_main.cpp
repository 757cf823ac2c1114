// The loader: a Windows program that uses inkband.dll the way a driver core
// does. It loads the DLL from the folder of its own executable, resolves each
// of the fourteen exported names both by name and by ordinal, checks that the
// two agree and that nothing else answers to an ordinal, and runs the loader
// jobs through the resolved entry points.
//   inkband_loader FOLDER
// Writes each job's stream and call list into FOLDER; exits 1 on any failure.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>

#include "kit/entry_points.h"
#include "windows/loader_jobs.h"

namespace {

using inkband::kit::kExportNames;

// The folder holding this executable, with a trailing backslash.
std::wstring OwnFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return L"";
    std::wstring folder(path, length);
    const std::size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"" : folder.substr(0, slash + 1);
}

// A resolved address as the typed entry point. The detour through
// void (*)(void) is the portable way between function pointer types.
template <typename Function>
Function As(FARPROC address) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)(void)>(address));
}

FARPROC ByName(HMODULE module, const char* name) { return GetProcAddress(module, name); }

FARPROC ByOrdinal(HMODULE module, int ordinal) {
    return GetProcAddress(module, MAKEINTRESOURCEA(static_cast<WORD>(ordinal)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::wstring dllPath = OwnFolder() + L"inkband.dll";
    HMODULE module = LoadLibraryW(dllPath.c_str());
    if (module == nullptr) {
        std::printf("FAILED LoadLibrary of inkband.dll next to the loader: error %lu\n",
                    static_cast<unsigned long>(GetLastError()));
        return 1;
    }

    int failures = 0;
    FARPROC resolved[14] = {};
    for (int i = 0; i < 14; ++i) {
        const FARPROC named = ByName(module, kExportNames[i].name);
        const FARPROC numbered = ByOrdinal(module, kExportNames[i].ordinal);
        if (named == nullptr || numbered == nullptr || named != numbered) {
            std::printf("FAILED %s: by name %p, by ordinal %d %p\n", kExportNames[i].name,
                        reinterpret_cast<void*>(named), kExportNames[i].ordinal, reinterpret_cast<void*>(numbered));
            ++failures;
        }
        for (int j = 0; j < i; ++j) {
            if (named != nullptr && named == resolved[j]) {
                std::printf("FAILED %s and %s resolve to the same address\n", kExportNames[i].name,
                            kExportNames[j].name);
                ++failures;
            }
        }
        resolved[i] = named;
    }
    // No ordinal past the fourteen answers.
    for (int ordinal : {15, 16, 100}) {
        if (ByOrdinal(module, ordinal) != nullptr) {
            std::printf("FAILED ordinal %d resolves\n", ordinal);
            ++failures;
        }
    }
    if (failures != 0) {
        FreeLibrary(module);
        return 1;
    }
    std::printf("ok     fourteen names resolve by name and by ordinal alike\n");

    inkband::kit::EntryPoints entryPoints{};
    if (!inkband::kit::ResolveEntryPoints([&](const char* name) { return As<void (*)(void)>(ByName(module, name)); },
                                          entryPoints)) {
        std::printf("FAILED the fourteen names do not all resolve\n");
        FreeLibrary(module);
        return 1;
    }

    const int failedJobs = inkband::loader::RunAllJobs(entryPoints, argv[1]);
    if (!FreeLibrary(module)) {
        std::printf("FAILED FreeLibrary: error %lu\n", static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    return failedJobs == 0 ? 0 : 1;
}
