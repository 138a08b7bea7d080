// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a settings file: reading never fails, a written key reads back (also after the
// file's bytes are parsed again), and every other key keeps the value it had.

#include "FuzzSupport.h"
#include "rules/Profile.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <QStringEncoder>

using namespace zorelik;
using zorelik::fuzz::Check;

namespace {

// The names the program itself reads and writes.
const QStringList& KnownNames() {
    static const QStringList names = {
        u"Main/RingOnEvent"_qs, u"Main/ScreenSaverOff"_qs,    u"TVConfig/TVPath"_qs,
        u"TVConfig/TVTitle"_qs, u"Scheduler/RightsAmount"_qs, u"Scheduler/Right1"_qs,
        u"Scheduler/Right2"_qs, u"Scheduler/Right21"_qs,      u"MainTVCtl/InitCh"_qs,
        u"main/ringonevent"_qs, u"SCHEDULER/RIGHT1"_qs,
    };
    return names;
}

// What reading gives for a value that was written: line breaks became blanks, at most 1023
// characters come back.
QString AsRead(QString value) {
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    return value.left(1023);
}

// Whether a text survives the file's code page unchanged.
bool Encodable(const QString& s) {
    static QStringEncoder encode("windows-1251");
    static QStringDecoder decode("windows-1251");
    return decode(QByteArray(encode(s))) == s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const QString name = KnownNames()[in.ConsumeIntegralInRange<int>(0, KnownNames().size() - 1)];
    const QString section = name.section(u'/', 0, 0), key = name.section(u'/', 1);
    const QString value = fuzz::FromTypedBytes(
        QByteArray::fromStdString(in.ConsumeRandomLengthString(in.ConsumeBool() ? 2000 : 64)));
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray bytes = QByteArray::fromStdString(rest);

    ProfileFile file(bytes);
    const QString def = u"<default>"_qs;
    QStringList before;
    for (const QString& n : KnownNames()) {
        const QString v = file.read(n.section(u'/', 0, 0), n.section(u'/', 1), def);
        Check(v.size() <= 1023 || v == def, "at most 1023 characters come back", n);
        before << v;
    }

    // What the file tells of a save (no line it would lose, the values it would cut) is so:
    // with no line to lose every value comes back from its bytes, and a cut value is one that
    // reads as 1023 characters.
    {
        const ProfileFile through(file.bytes());
        const bool nothingLost = file.unsavable().isEmpty();
        for (int i = 0; i < KnownNames().size(); ++i) {
            const QString& n = KnownNames()[i];
            const QString s = n.section(u'/', 0, 0), k = n.section(u'/', 1);
            if (nothingLost)
                Check(through.read(s, k, def) == before[i], "nothing lost keeps every value", n);
            if (file.readCuts(s, k)) Check(before[i].size() == 1023, "a cut value reads 1023", n);
        }
    }

    file.write(section, key, value);
    Check(file.read(section, key, def) == AsRead(value), "a written key reads back",
          name + QStringLiteral(" = ") + value);

    const ProfileFile again(file.bytes());
    const bool survives = Encodable(value);
    if (survives)
        Check(again.read(section, key, def) == AsRead(value), "a written key reads back from bytes",
              name + QStringLiteral(" = ") + value);

    // Every other key reads as before; names that differ only in Latin case are one key.
    for (int i = 0; i < KnownNames().size(); ++i) {
        const QString& n = KnownNames()[i];
        if (n.compare(name, Qt::CaseInsensitive) == 0) continue;
        const QString s = n.section(u'/', 0, 0), k = n.section(u'/', 1);
        Check(file.read(s, k, def) == before[i], "other keys keep their value", n);
        if (Encodable(before[i]))
            Check(again.read(s, k, def) == before[i], "other keys keep their value in bytes", n);
    }

    // A file written from parsed bytes parses to the same bytes.
    Check(ProfileFile(again.bytes()).bytes() == again.bytes(), "bytes are stable");
    return 0;
}
