/*
 * Answers package questions through a pair of replaceable function pointers, each with its own
 * fallback when null.
 */
#include "core/ActivePackage.h"

#include "platform/os/System.h"

#include <utility>

namespace KRN {

namespace {

// Constant-initialised: the package manager installs from a static initialiser.
constinit ActivePackage::Answers g_activePackageAnswers{};

} // namespace

FixedSymbol ActivePackage::dataFolder()
{
    return g_activePackageAnswers.dataFolder ? g_activePackageAnswers.dataFolder() : System::projectResourcePath();
}

bool ActivePackage::core() { return g_activePackageAnswers.core ? g_activePackageAnswers.core() : true; }

ActivePackage::Answers ActivePackage::setAnswers(Answers answers)
{
    // The previous pair goes back to the caller, who can install it again later.
    return std::exchange(g_activePackageAnswers, answers);
}

} // namespace KRN
