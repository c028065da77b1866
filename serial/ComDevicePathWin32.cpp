// Port names on Windows: the device path is "\\.\" and the name, which also
// reaches COM10 and above; the debug line goes to the debugger's output, in
// the ANSI code page that OutputDebugStringA's readers expect.

#include "serial/ComDevice.h"

#include <windows.h>

std::string ComDevicePath(const std::string &Port)
{
    return "\\\\.\\" + Port;
}

std::string ComDebugBytes(const std::string &Line)
{
    if (Line.empty())
        return Line;
    const int units = MultiByteToWideChar(CP_UTF8, 0, Line.data(), static_cast<int>(Line.size()), nullptr, 0);
    if (units <= 0)
        return Line;
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Line.data(), static_cast<int>(Line.size()), wide.data(), units);
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return Line;
    std::string ansi(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), units, ansi.data(), bytes, nullptr, nullptr);
    return ansi;
}

void ComDebugOutput(const std::string &Line)
{
    OutputDebugStringA((ComDebugBytes(Line) + "\n").c_str());
}
