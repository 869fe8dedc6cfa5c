#include "common/FrameDriver.h"

#include "Korrin/Korrin.h"
#include "platform/os/System.h"

namespace KRN::Test {

namespace {

double fakeNow = 0.0;
bool running = false;

double fakeTime() { return fakeNow; }

} // namespace

void FrameDriver::restart()
{
    // From zero each time: the same sums, so the same ticks per frame,
    // whatever ran before in the process.
    fakeNow = 0.0;
    System::setTimeSource(&fakeTime);
    running = true;
    the<Korrin>()->startClocks();
}

void FrameDriver::frame(bool draw) { frame(FRAME_DURATION, draw); }

void FrameDriver::frame(double seconds, bool draw)
{
    if (!running)
        restart();
    fakeNow += seconds;
    the<Korrin>()->frame(draw);
}

void FrameDriver::frames(int count)
{
    for (int i = 0; i < count; ++i)
        frame();
}

void FrameDriver::stop()
{
    System::setTimeSource(nullptr);
    running = false;
}

double FrameDriver::now() { return fakeNow; }

} // namespace KRN::Test
