# Sourced by the Windows scripts: MINGW_RUNTIME_DIRS, the folders that hold the MinGW-w64 runtime
# DLLs (libgcc_s_seh-1, libstdc++-6 beside the compiler's libgcc; libwinpthread-1 in the target
# library folder), taken from the compiler so a newer GCC is found too.
MINGW_RUNTIME_DIRS=(
    "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")"
    /usr/x86_64-w64-mingw32/lib
)
