#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// The catalogue readers read files; each fuzz input is written to one scratch file first.
QString WriteFuzzInput(const std::uint8_t* data, std::size_t size);

// Stops the fuzzer with a message when an expectation fails.
void Expect(bool condition, const char* what);
