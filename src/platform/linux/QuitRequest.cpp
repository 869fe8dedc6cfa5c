/*
 * Latches SIGINT, SIGTERM and direct requests into one shared flag, so several arriving before
 * take() count as one.
 */
#include "platform/linux/QuitRequest.h"

#include <csignal>

namespace KRN::QuitRequest {

namespace {

volatile std::sig_atomic_t g_pending = 0;

void onSignal(int) { g_pending = 1; }

} // namespace

void installSignalHandlers()
{
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // Lets many system calls resume after the handler returns instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void request() { g_pending = 1; }

bool pending() { return g_pending != 0; }

bool take()
{
    bool was = g_pending != 0;
    g_pending = 0;
    return was;
}

} // namespace KRN::QuitRequest
