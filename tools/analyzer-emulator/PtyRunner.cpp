/*
 * Serves an AnalyzerEmulator on a fresh pseudo-terminal. The constructor opens the master, opens
 * the slave itself in raw 9600 mode, makes the master non-blocking and creates a pipe that signals
 * a stop. Start runs Serve on a thread that polls the master and the pipe. HandleInput feeds what
 * arrives to the emulator, writes each reply piece to the master and reports frames and replies to
 * the sinks. RequestStop writes a byte to the pipe, which wakes the poll, a delay or a blocked
 * write; Stop adds the join.
 */
#include "tools/analyzer-emulator/PtyRunner.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace Emulator {

namespace {

[[noreturn]] void ThrowErrno(const char *what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Resets fd to -1 so that closing twice does nothing; the catch block and the destructor both rely
// on this.
void CloseFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

PtyRunner::PtyRunner(AnalyzerEmulator &Emulator, LogSink Log, EventSink Events)
    : FEmulator(Emulator), FLog(std::move(Log)), FEvents(std::move(Events))
{
    // Any failure closes what was opened so far and rethrows, since no destructor runs for a
    // constructor that throws.
    try {
        FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (FMaster < 0)
            ThrowErrno("posix_openpt");
        if (::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
            ThrowErrno("grantpt/unlockpt");
        char name[256];
        if (::ptsname_r(FMaster, name, sizeof name) != 0)
            ThrowErrno("ptsname");
        FSlavePath = name;
        FSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (FSlave < 0)
            ThrowErrno("open pty slave");
        termios tio{};
        if (::tcgetattr(FSlave, &tio) != 0)
            ThrowErrno("tcgetattr");
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B9600);
        ::cfsetospeed(&tio, B9600);
        if (::tcsetattr(FSlave, TCSANOW, &tio) != 0)
            ThrowErrno("tcsetattr");
        // A reply must never block the loop when nobody reads the slave.
        if (::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK) != 0)
            ThrowErrno("fcntl");
        // Non-blocking, so RequestStop never blocks and Serve can drain the pipe in a loop.
        if (::pipe2(FStopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            ThrowErrno("pipe");
    } catch (...) {
        CloseLine();
        CloseFd(FStopPipe[0]);
        CloseFd(FStopPipe[1]);
        throw;
    }
}

PtyRunner::~PtyRunner()
{
    Stop();
    CloseLine();
    CloseFd(FStopPipe[0]);
    CloseFd(FStopPipe[1]);
}

// Does nothing while already serving, or once the vanishing fault has closed the line.
void PtyRunner::Start()
{
    if (FThread.joinable() || FMaster < 0)
        return;
    FThread = std::thread([this] { Serve(); });
}

// The write result goes unchecked because a full non-blocking pipe already holds a byte, and one
// byte is all a stop needs.
void PtyRunner::RequestStop() noexcept
{
    const char one = 1;
    [[maybe_unused]] ssize_t n = ::write(FStopPipe[1], &one, 1);
}

void PtyRunner::Stop()
{
    if (FThread.joinable()) {
        RequestStop();
        FThread.join();
    }
}

// Joins without asking for a stop, so it returns only once the thread ends on its own, such as
// after the vanishing fault or a failed poll.
void PtyRunner::Wait()
{
    if (FThread.joinable())
        FThread.join();
}

void PtyRunner::CloseLine()
{
    CloseFd(FSlave);
    CloseFd(FMaster);
}

void PtyRunner::Log(const std::string &Text)
{
    if (FLog)
        FLog(Text);
}

void PtyRunner::Report(TLineEvent::TKind Kind, Clock::time_point Time, Bytes Data)
{
    if (FEvents)
        FEvents({Kind, Time, std::move(Data)});
}

// Waits on the stop pipe, so a stop ends the wait at once, and the byte stays in the pipe for
// Serve to see. Rounding up to whole milliseconds keeps a 0.3 ms remainder from becoming a poll of
// 0 that would spin. Returns true when the whole delay passed.
bool PtyRunner::SleepUnlessStopped(std::chrono::milliseconds Delay)
{
    const auto until = Clock::now() + Delay;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return true;
        pollfd p{FStopPipe[0], POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r > 0)
            return false;
        // Any poll error other than EINTR ends the wait as if stopped.
        if (r < 0 && errno != EINTR)
            return false;
    }
}

// Loops until every byte is written. On EAGAIN it waits up to 1 s for room or a stop and then
// tries again, so a slave nobody reads holds the thread here until a stop.
bool PtyRunner::WriteAll(const uint8_t *Data, size_t Count)
{
    while (Count > 0) {
        const ssize_t n = ::write(FMaster, Data, Count);
        if (n > 0) {
            Data += n;
            Count -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p[2] = {{FMaster, POLLOUT, 0}, {FStopPipe[0], POLLIN, 0}};
            if (::poll(p, 2, 1000) < 0 && errno != EINTR)
                return false;
            if (p[1].revents & POLLIN)
                return false;
            continue;
        }
        Log(std::string("write failed: ") + std::strerror(errno));
        return false;
    }
    return true;
}

// Reads up to 256 bytes and lets the emulator find the frames in them; one read may complete
// several frames or none.
void PtyRunner::HandleInput()
{
    uint8_t buffer[256];
    const ssize_t n = ::read(FMaster, buffer, sizeof buffer);
    if (n <= 0)
        return; // EAGAIN or EIO while the slave side is in flux
    const auto now = Clock::now();
    for (TFrameEvent &ev : FEmulator.Feed(std::span<const uint8_t>(buffer, static_cast<size_t>(n)), now)) {
        Log("RX " + HexBytes(ev.Frame) + "  " + ev.Action);
        Report(FrameKind(ev.Frame), now, Bytes(ev.Frame.begin(), ev.Frame.end()));
        // The vanishing fault closes both ends, so the slave path stops working, and Serve's loop,
        // which tests FMaster, ends once this returns.
        if (ev.Vanish) {
            FVanished = true;
            CloseLine();
            return;
        }
        for (const TReplyPiece &piece : ev.Reply) {
            // A stop during a delay or a blocked write abandons the rest of this read's replies;
            // Serve then sees the stop byte and returns.
            if (piece.DelayBefore.count() > 0 && !SleepUnlessStopped(piece.DelayBefore))
                return;
            if (!WriteAll(piece.Data.data(), piece.Data.size()))
                return;
            Report(TLineEvent::TKind::Reply, Clock::now(), piece.Data);
        }
    }
}

// poll waits with no time-out, so the thread sleeps until input, a stop byte or an error arrives.
void PtyRunner::Serve()
{
    while (FMaster >= 0) {
        pollfd p[2] = {{FMaster, POLLIN, 0}, {FStopPipe[0], POLLIN, 0}};
        const int r = ::poll(p, 2, -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            Log(std::string("poll failed: ") + std::strerror(errno));
            return;
        }
        // The stop is checked before input, so a pending stop wins. Draining the pipe lets a later
        // Start serve instead of exiting at once.
        if (p[1].revents & POLLIN) {
            char drain[16];
            while (::read(FStopPipe[0], drain, sizeof drain) > 0) {
            }
            return;
        }
        if (p[0].revents & POLLIN)
            HandleInput();
        else if (p[0].revents & (POLLHUP | POLLERR))
            SleepUnlessStopped(std::chrono::milliseconds(20)); // cannot happen while we hold the slave
    }
}

} // namespace Emulator
