// Texts from data formatted with the caller's arguments, checked first.
#include "utils/SafeFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace KRN;

namespace {

template <typename... Args>
bool formats(std::string& out, const char* text, const Args&... args)
{
    // The extra FormatArg() keeps the array from being empty when no arguments are given; the
    // count passed on leaves it out.
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return SafeFormat::format(out, text, list, sizeof...(Args));
}

template <typename... Args>
std::string formatted(const char* text, const Args&... args)
{
    std::string out;
    EXPECT_TRUE(formats(out, text, args...)) << text;
    return out;
}

template <typename... Args>
void refused(const char* text, const Args&... args)
{
    // Starts with text in it, so that a partly written result or a cleared string would show.
    std::string out = "kept";
    EXPECT_FALSE(formats(out, text, args...)) << text;
    EXPECT_EQ(out, "kept") << "a refused text writes nothing";
    EXPECT_EQ(SafeFormat::formatOrLiteral(text, args...), text);
}

} // namespace

TEST(SafeFormat, ConversionsThatFitTheirArgumentsArePrinted)
{
    EXPECT_EQ(formatted("%d apples", 3), "3 apples");
    EXPECT_EQ(formatted("%s has %u orbs", "Kes", 7u), "Kes has 7 orbs");
    EXPECT_EQ(formatted("%+05d|%-4d|%x|%X|%o", 42, -7, 255u, 255, 8), "+0042|-7  |ff|FF|10");
    EXPECT_EQ(formatted("%5.1f%%", 12.345), " 12.3%");
    EXPECT_EQ(formatted("%.2f %e %g", 1.0f, 1500.0, 0.5), "1.00 1.500000e+03 0.5");
    // A star takes its number from the argument before the value: 4 is the width for 7, 3 the
    // width for 1, and 2 the precision for 3.14159.
    EXPECT_EQ(formatted("%*d|%-*d|%.*f", 4, 7, 3, 1, 2, 3.14159), "   7|1  |3.14");
    EXPECT_EQ(formatted("%ld %lld %zu %lu", int64_t(-5), 6ll, size_t(7), uint64_t(1) << 40),
              "-5 6 7 1099511627776");
    // The length cuts the value: 70000 - 65536 = 4464 for the short, 300 - 256 = 44 for the
    // unsigned char.
    EXPECT_EQ(formatted("%hd %hhu", 70000, 300), "4464 44");
    EXPECT_EQ(formatted("%c%c", 'o', 'k'), "ok");
    EXPECT_EQ(formatted("%s %s %.3s", std::string("std"), FixedSymbolize("sym"), "truncated"), "std sym tru");
    EXPECT_EQ(formatted("%lf", 2.5), "2.500000");
    EXPECT_EQ(formatted("%d", true), "1");
    EXPECT_EQ(formatted("100%%"), "100%");
    EXPECT_EQ(formatted("%s", static_cast<const char*>(nullptr)), "(null)");
    int value = 0;
    // The text of an address differs from run to run, so the check is just that something is
    // printed.
    EXPECT_NE(formatted("%p", &value), "");
}

TEST(SafeFormat, ArgumentsTheTextDoesNotUseAreIgnored)
{
    // Spare arguments are no mismatch, whereas too few are: "%d and %d" with one argument is
    // refused below.
    EXPECT_EQ(formatted("plain", 1, "two", 3.0), "plain");
    EXPECT_EQ(formatted("%s only", "first", 2), "first only");
}

TEST(SafeFormat, TextsThatDoNotFitTheirArgumentsAreRefused)
{
    refused("%n %s %s");
    refused("%n %s %s", "a", "b");
    refused("%n", 1);
    refused("%hhn", 1);
    refused("%s wins", 42);
    refused("%d apples", "many");
    refused("%d and %d", 1);
    refused("%f", 1);
    refused("%d", 1.5);
    // Width has to match in both directions: an int is refused for %ld, and a 64-bit integer for
    // %d.
    refused("%ld", 5);
    refused("%d", int64_t(5));
    refused("%1$s", "a");
    refused("%ls", "wide");
    refused("%lc", 'w');
    refused("%Lf", 1.0);
    refused("%m", 1);
    refused("%q", 1);
    refused("100%");
    refused("%*d", 1.0, 2);
    refused("%99999d", 1);
    refused("%.99999f", 1.0);
    // The limit on widths also holds for a width that arrives as an argument, not just for digits
    // in the text.
    refused("%*d", 100000, 1);
    refused("%s", 3.0);
    refused("%p", 1);
    std::string out;
    EXPECT_FALSE(SafeFormat::format(out, nullptr, nullptr, 0));
}
