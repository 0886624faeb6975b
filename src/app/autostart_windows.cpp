#ifdef _WIN32

// Plain Win32 on purpose: the Run key must only be opened, never created, which QSettings
// would do.
#include "app/autostart.h"

#include <windows.h>

#include <string>

namespace {

const wchar_t RUN_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t VALUE_NAME[] = L"Veltrino";
const DWORD LONGEST_PATH = 32768;

// The running executable's full path, empty when it cannot be read whole.
std::wstring running_executable_path()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A result that fills the buffer was truncated.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= LONGEST_PATH)
            return {};
        path.resize(path.size() * 2);
    }
}

void update_run_value(bool enable, const std::wstring& exe_path)
{
    if (enable && exe_path.empty())
        return;
    // Built before the key is opened, so nothing can throw while it is open.
    const std::wstring data = L"\"" + exe_path + L"\"";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    if (enable) {
        const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
        RegSetValueExW(key, VALUE_NAME, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes);
    } else {
        RegDeleteValueW(key, VALUE_NAME); // ERROR_FILE_NOT_FOUND for a missing value is fine
    }
    RegCloseKey(key);
}

} // namespace

void update_autostart_registry(bool enable)
{
    if (!VELTRINO_PACKAGED)
        return;
    try {
        update_run_value(enable, enable ? running_executable_path() : std::wstring());
    } catch (...) {
        // Only an allocation can throw here; the registry stays as it was.
    }
}

#endif
