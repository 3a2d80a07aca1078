// Every Windows suite's main. Under Wine the user's locale is the one LANG and LC_ALL name, as
// the test script sets them.
#include <gtest/gtest.h>
#include <windows.h>

int main(int argc, char** argv) {
    // A missing medium or a failed load is an error code for the test, never a dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
