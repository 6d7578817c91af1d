#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

// Writes a country file of about the given size: runs of seven years (1939 to 1945) per
// fighter, each fighter a name of its own, CR LF line ends, and one last record that nothing
// before it matches. Every fighter and year is told apart, as in a large real catalogue.
inline void WriteCountryFile(const QString& path, std::int64_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray chunk;
    std::int64_t written = 0;
    for (int fighter = 0; written + 64 < size; ++fighter) {
        chunk.clear();
        for (int year = 1939; year <= 1945 && written + chunk.size() + 64 < size; ++year)
            chunk += "Spitfire Mk " + QByteArray::number(fighter) + "," + QByteArray::number(year) +
                     ",\"Gyro Mk II, late\"\r\n";
        if (file.write(chunk) != chunk.size())
            qFatal("cannot write %s", qPrintable(path));
        written += chunk.size();
    }
    if (file.write("Last Fighter,1945,Last Sight\r\n") < 0 || !file.flush())
        qFatal("cannot write %s", qPrintable(path));
}
