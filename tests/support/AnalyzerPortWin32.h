#pragma once

// The Windows side of AnalyzerPort.h: the emulator on a null-modem pair of
// COM ports (tools/analyzer-emulator/ComAnalyzer.h). A COM port cannot be
// unplugged from the far end, and the station's port is always one of the
// pairs: the tests of a lost port, of a port held by another program and of
// links to a port are POSIX ones.

#include "tools/analyzer-emulator/ComAnalyzer.h"
#include "tools/analyzer-emulator/FakeClock.h"

#include <QString>

using TTestAnalyzer = Emulator::TComAnalyzer;

// The port name the station opens to reach the emulated analyzer.
inline QString PortName(const Emulator::TComAnalyzer &Analyzer)
{
    return QString::fromStdString(Analyzer.Path());
}
