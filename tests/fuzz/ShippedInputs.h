#pragma once
// What of a checkout's data/ a fuzz target must start from, found on disk,
// not from a list of names: the scene harness every level of every package
// and every environment (templates, objects and configuration in its three
// parts), the unique-objects harness every sync file, the options harness
// every configuration file.
#include <string>
#include <vector>

namespace KRN::Fuzz::Test {

struct ShippedInput {
    std::string what; // the level, environment or file, for messages
    std::string bytes;
    bool missingFiles = false; // a level a package lists without its description
};

std::vector<ShippedInput> shippedInputs(const std::string& root, const std::string& target);

// The shipped inputs of the target below root whose bytes no file of the
// corpus folder holds, and the levels a package lists without files.
std::vector<std::string> uncoveredInputs(const std::string& root, const std::string& target,
                                         const std::string& corpus);

} // namespace KRN::Fuzz::Test
