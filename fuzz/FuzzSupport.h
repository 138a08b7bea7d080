// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <cstdio>
#include <cstdlib>

namespace zorelik::fuzz {

// A broken property is a finding: say which, and abort so that libFuzzer keeps the input.
inline void Check(bool ok, const char* what, const QString& detail = {}) {
    if (ok) return;
    std::fprintf(stderr, "property failed: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

// Text as it arrives from the settings file: windows-1251 bytes.
inline QString FromFileBytes(const QByteArray& bytes) {
    QStringDecoder decode("windows-1251");
    return decode(bytes);
}

// Text as a user can type it: any UTF-8, invalid sequences replaced.
inline QString FromTypedBytes(const QByteArray& bytes) {
    return QString::fromUtf8(bytes);
}

// The first byte picks where the rest came from, so that both kinds of text get explored.
inline QString TextFrom(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    return (data[0] & 1) ? FromTypedBytes(rest) : FromFileBytes(rest);
}

}  // namespace zorelik::fuzz
