#pragma once

// Waiting for libpq's socket while a connection is made, so that the link's
// own time limit holds and each step of the connection can be watched.

// Whether the socket became ready (to read, or to write) within TimeoutMs;
// false when the time ran out.
bool WaitForCentralSocket(int Socket, bool ForWrite, int TimeoutMs);
