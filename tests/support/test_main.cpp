/*
 * Each test file's static MainRegistration appends a program name and a main function to one list,
 * and the single real main runs the entry whose name equals the base name of argv[0]. With no
 * match it prints every registered name, sorted, to stderr and exits with 2.
 */
#include "support/test_main.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct RegisteredMain
{
    std::string program;
    zorvu::test::MainFunction main;
};

// Filled by the registrations' static initialisers, before main.
std::vector<RegisteredMain>& registeredMains()
{
    // A function-local static is built on first use, so registrations in other translation units
    // can append to it whatever order their static initialisers run in.
    static std::vector<RegisteredMain> mains;
    return mains;
}

std::string baseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

zorvu::test::MainRegistration::MainRegistration(const char* area, const char* sourceFile,
                                                MainFunction main)
{
    std::string name = baseName(sourceFile);
    // A starts-with check. Example: area "net" and source ".../tst_api_client.cpp" lose the "tst_"
    // prefix and the ".cpp" to give the program name tst_net_api_client.
    if (name.rfind("tst_", 0) == 0)
        name.erase(0, 4);
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    registeredMains().push_back({"tst_" + std::string(area) + "_" + name, main});
}

// The build links the program under each test's name (tst_<area>_<name>): a test that starts
// itself again through QCoreApplication::applicationFilePath() reaches its own main too.
int main(int argc, char** argv)
{
    // With argc zero argv[0] is not read, and the empty name matches no registration.
    const std::string program = argc > 0 ? baseName(argv[0]) : std::string();
    for (const RegisteredMain& registered : registeredMains()) {
        if (registered.program == program)
            return registered.main(argc, argv);
    }
    std::fprintf(stderr, "%s holds these tests; start it under one of their names, found next to it:\n",
                 program.c_str());
    std::vector<std::string> names;
    for (const RegisteredMain& registered : registeredMains())
        names.push_back(registered.program);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
}
