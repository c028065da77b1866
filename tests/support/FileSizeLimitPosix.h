#pragma once
// A disk that fills up, for the POSIX tests: the file size limit of the
// process (setrlimit), which holds for root too. Windows has no such limit
// of a process; a full disk is not made there.

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>

// While it lives, a write beyond Bytes into any file fails with EFBIG
// (instead of ending the process with SIGXFSZ); a file already longer keeps
// its bytes but takes none behind the limit.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &FOld) != 0)
            throw std::runtime_error("getrlimit");
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        Set(Bytes);
    }
    ~TFileSizeLimit() { Lift(); }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

    // The disk fills further (or gets room again), within the limit it had.
    void Set(rlim_t Bytes)
    {
        struct rlimit small = FOld;
        small.rlim_cur = Bytes;
        if (setrlimit(RLIMIT_FSIZE, &small) != 0)
            throw std::runtime_error("setrlimit");
    }
    // Space again, as before.
    void Lift()
    {
        if (FLifted)
            return;
        FLifted = true;
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    struct rlimit FOld {};
    void (*FOldHandler)(int) = SIG_DFL;
    bool FLifted = false;
};

// Runs fn with the file size limit at bytes.
template <typename Fn>
void WithFileSizeLimit(rlim_t bytes, Fn fn)
{
    TFileSizeLimit limit(bytes);
    fn();
}
