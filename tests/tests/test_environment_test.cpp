// The variables a module names in brindle_tests(... ENV ...) reach every
// test of the module, all of them and unchanged, beside the headless
// platform that every test gets (tests/CMakeLists.txt names these).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "<unset>";
}
} // namespace

TEST(TestEnvironment, EveryNamedVariableArrives)
{
    const struct
    {
        const char* name;
        const char* value;
    } cases[] = {
        {"QT_QPA_PLATFORM", "offscreen"},
        {"BRINDLE_TEST_ENV_FIRST", "1"},
        {"BRINDLE_TEST_ENV_SECOND", "two words"},
        {"BRINDLE_TEST_ENV_QUOTED", "a \"quoted\" $HOME \\ text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Env(c.name), c.value) << c.name;
}
