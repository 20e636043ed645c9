#pragma once
// Included ahead of every test file (the build passes it with -include). The tests of one
// folder form one program, each test file a main of its own: QTEST_MAIN and its kin register
// that main under the file's name, and the program runs the one its own name asks for
// (tests/support/test_main.cpp). A file whose main does more than run its test class writes
// ZORVU_TEST_MAIN(argc, argv) { ... } instead of int main(int argc, char** argv) { ... }.
#include <QTest>

namespace zorvu::test {

using MainFunction = int (*)(int argc, char** argv);

// Registers the main of the test file `sourceFile` (tst_<name>.cpp) of the folder `area`: the
// program runs it when started as tst_<area>_<name>.
struct MainRegistration
{
    MainRegistration(const char* area, const char* sourceFile, MainFunction main);
};

} // namespace zorvu::test

#define ZORVU_TEST_MAIN(argc, argv) ZORVU_TEST_MAIN_NUMBERED(__COUNTER__, argc, argv)
#define ZORVU_TEST_MAIN_NUMBERED(n, argc, argv) ZORVU_TEST_MAIN_NUMBERED_(n, argc, argv)
#define ZORVU_TEST_MAIN_NUMBERED_(n, argc, argv)                                              \
    static int zorvuTestMain##n(int argc, char** argv);                                       \
    static const ::zorvu::test::MainRegistration zorvuTestMainRegistration##n(                \
        ZORVU_TEST_AREA, __FILE__, &zorvuTestMain##n);                                        \
    static int zorvuTestMain##n(int argc, char** argv)

// Qt's own macros, with the same application object each asks for: a guiless test must not
// need a display because a widget test shares its program.
#define ZORVU_QTEST_MAIN_BODY(TestObject, ...)                                                \
    ZORVU_TEST_MAIN(argc, argv)                                                               \
    {                                                                                         \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                               \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                    \
        __VA_ARGS__                                                                           \
        TestObject tc;                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                            \
        return QTest::qExec(&tc, argc, argv);                                                 \
    }

#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#undef QTEST_APPLESS_MAIN
#define QTEST_MAIN(TestObject) ZORVU_QTEST_MAIN_BODY(TestObject, QTEST_MAIN_SETUP())
#define QTEST_GUILESS_MAIN(TestObject) \
    ZORVU_QTEST_MAIN_BODY(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#define QTEST_APPLESS_MAIN(TestObject) ZORVU_QTEST_MAIN_BODY(TestObject)
