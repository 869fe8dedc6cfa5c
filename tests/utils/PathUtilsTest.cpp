/*
 * Sends texts through plainName, checks the exact name that comes back and that isPlainName
 * accepts it.
 */
#include "utils/PathUtils.h"

#include <gtest/gtest.h>

using namespace KRN;

TEST(PathUtils, PlainNamesOfAnyTextStayInsideTheirFolder)
{
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"alice", "alice"},        {"Dr. Who", "Dr. Who"}, {"../x", "___x"},     {"..", "__"}, {".", "_"},
        {"a/b\\c", "a_b_c"},       {"/etc/passwd", "_etc_passwd"},           {".hidden", "_hidden"},
        {"a..b", "a._b"},          {"", "_"},              {nullptr, "_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // Characters are replaced one for one: "../x" becomes "___x", while "a..b" keeps its first
        // dot and gives "a._b".
        const std::string name = PathUtils::plainName(c.text);
        EXPECT_EQ(name, c.name);
        EXPECT_TRUE(PathUtils::isPlainName(name.c_str()));
    }
}
