// Whole filter sessions through the Windows module's PluginMain under Wine,
// byte for byte against the native module's output for the same session.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "ByteCompare.h"
#include "SessionCases.h"

namespace session {
// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }
}  // namespace session

namespace {

class ModuleSession : public ::testing::TestWithParam<session::SessionCase> {};

TEST_P(ModuleSession, OutputMatchesTheNativeBuild)
{
    const session::SessionCase& c = GetParam();
    const std::string path = std::string(DRAVOLIMEX_NATIVE_REFERENCE) + "/" + c.name + ".bin";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no native output " << path << " (scripts/test-windows.sh makes it)";
    const std::string native((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const std::vector<unsigned char> output = session::RunCase(c, DRAVOLIMEX_MODULE_PATH);
    EXPECT_TRUE(SameBytes(native, output.data(), output.size()));
}

INSTANTIATE_TEST_SUITE_P(BothKindsAllDepths, ModuleSession, ::testing::ValuesIn(session::Cases()),
                         [](const ::testing::TestParamInfo<session::SessionCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
