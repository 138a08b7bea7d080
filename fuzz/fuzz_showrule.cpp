// SPDX-License-Identifier: GPL-3.0-or-later
// A rule text read whole for showing: it either is refused with one of the program's own
// errors, or gives fields that, written back into a text, read and write that text unchanged.

#include "FuzzSupport.h"
#include "rules/AppError.h"
#include "rules/RuleFields.h"

#include <optional>

using namespace zorelik;
using zorelik::fuzz::Check;

namespace {

bool OwnMessage(const QString& m) {
    return m.endsWith(QStringLiteral("' is not a valid time")) ||
           m.endsWith(QStringLiteral("' is not a valid integer value")) ||
           m.endsWith(QStringLiteral("'' - неверная дата"));
}

// The text written from the fields of `text`, or nothing when it was refused.
std::optional<QString> ReadAndWrite(const QString& text) {
    try {
        return WriteRuleFields(ReadRuleFields(text));
    } catch (const AppError& e) {
        Check(OwnMessage(e.message()), "an error of the program's own", e.message());
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::TextFrom(data, size);
    const std::optional<QString> written = ReadAndWrite(text);
    if (!written) return 0;
    const std::optional<QString> again = ReadAndWrite(*written);
    Check(again.has_value(), "a written text reads again", *written);
    Check(*again == *written, "a written text writes itself", *written);
    return 0;
}
