#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace vantrel::fuzz {

// Creates the one QApplication of a fuzz process on the offscreen platform; widgets, fonts and
// painting need it. Call from LLVMFuzzerInitialize.
void StartApplication(int* argc, char*** argv);

// The fuzzer's input as bytes, without a copy.
inline QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Stops the process with a message when a property of the code under test does not hold, so the
// fuzzer records the input as a crash.
void Expect(bool condition, const char* what);

}  // namespace vantrel::fuzz
