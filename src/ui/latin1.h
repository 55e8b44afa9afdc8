#pragma once
// The window shows 8-bit texts as Latin-1, so every byte survives file -> page -> file.

#include <QString>

#include <string>

namespace nodaria {

inline QString ToQString(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string FromQString(const QString& s) {
    const QByteArray b = s.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

} // namespace nodaria
