// A DLL that the header check must reject: two exports, neither at a fixed ordinal, and the C++
// runtime imported from its own DLL.
#include <string>

extern "C" __declspec(dllexport) const void* QueryModule() {
    static const std::string name = "wrong";
    return name.c_str();
}

extern "C" __declspec(dllexport) int ExtraExport() {
    return 1;
}
