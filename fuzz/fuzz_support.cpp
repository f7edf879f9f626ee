#include "fuzz_support.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace vantrel::fuzz {

void StartApplication(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's warnings about broken pictures would flood the fuzzer's output.
    setenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false", 1);
    static QApplication application(*argc, *argv);  // lives until the process ends
}

void Expect(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

}  // namespace vantrel::fuzz
