#pragma once
// The fuzz harnesses: each runs one input through one of the engine's file
// loaders the way the game does, under the sanitizers. A harness returns an
// empty text, or what went wrong when a promise of the loader did not hold
// (a save that does not read back, a failed archive that left a partial
// package, ...). The fuzzers stop on such a text; the test suite replays the
// kept inputs through the same functions.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TiXmlElement;

namespace KRN::Fuzz {

using HarnessFunction = std::string (*)(const uint8_t* data, size_t size);

struct Harness {
    const char* name;
    HarnessFunction run;
};

// Every harness, in registration order.
std::vector<Harness>& harnesses();
const Harness* findHarness(std::string_view name);

struct RegisterHarness {
    RegisterHarness(const char* name, HarnessFunction run) { harnesses().push_back({name, run}); }
};

// A folder of this process's own (below $TMPDIR, else in memory below
// /dev/shm where there is one, else below /tmp), removed at a clean exit.
// Inside a test process it lies below the test's temporary folder.
const std::string& workFolder();

// Removes a save file and what its loads may have left beside it: the
// copies set aside as damaged ("<path>.damaged", "<path>.damaged.2", ...)
// and the backup copy. Resetting only these, rather than emptying the
// folder, spares a listing and a dozen system calls per input. Only files
// below the work folder are touched.
void removeSaveFile(const std::string& path);

// Splits an input into parts at lines "====" (for harnesses that read
// several files); at most `count` parts, the last one takes the rest.
std::vector<std::string> splitParts(const uint8_t* data, size_t size, size_t count);

// The text of an element "root" that `fill` wrote into: what a save writes.
std::string printedRoot(const std::function<void(TiXmlElement* root)>& fill);

} // namespace KRN::Fuzz
