// Text to value and back, for every value type id: the text a value is
// written as must read back as that value, so a second round changes nothing.
// Input: the first byte picks the type id, the rest (to its first zero) is the text.
#include "harnesses/Engine.h"
#include "harnesses/Harness.h"

#include "base/Symbol.h"
#include "core/PropertyText.h"
#include "core/PropertyTypes.h"
#include "utils/StringUtils.h"

namespace KRN::Fuzz {

namespace {

std::string runValues(const uint8_t* data, size_t size)
{
    startEngine();
    if (!size)
        return {};
    const int32_t typeId = data[0] % PropertyType::Count;
    if (!hasTextForm(typeId))
        return {};
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string failure;
    withStorageType(typeId, [&]<typename T>() {
        T first{}, second{};
        std::string once, twice;
        StringUtils::toType(&first, typeId, text.c_str());
        StringUtils::fromType(once, &first, typeId);
        StringUtils::toType(&second, typeId, once.c_str());
        StringUtils::fromType(twice, &second, typeId);
        if (once != twice)
            failure = "type " + std::to_string(typeId) + ": \"" + once + "\" reads back as \"" + twice + "\"";
    });
    ClearSymbols();
    return failure;
}

RegisterHarness values("values", runValues);

} // namespace

} // namespace KRN::Fuzz
