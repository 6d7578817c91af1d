#pragma once

#include <QDebug>
#include <QString>

#include <cstddef>
#include <cstdint>

// The catalogue readers read files; each fuzz input is written to one scratch file first.
QString WriteFuzzInput(const std::uint8_t* data, std::size_t size);

// Stops the fuzzer with a message when an expectation fails.
void Expect(bool condition, const char* what);

// Stops the fuzzer when what a reader read differs from what the model says, showing both.
template <typename T> void ExpectSame(const T& read, const T& model, const char* what)
{
    if (read == model)
        return;
    QString both;
    QDebug(&both) << "read" << read << "where the model says" << model;
    Expect(false, qPrintable(QString::fromUtf8(what) + QStringLiteral(": ") + both));
}
